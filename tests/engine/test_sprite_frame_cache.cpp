// The sprite frame cache: sheets in the four formats, the parsed-sheet cache
// (a sheet file read once per run), the removals, and frames from sheets
// drawn at their places in the headless record.
#include "2d/CCSpriteFrameCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "image_fixtures.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// A property list of sheet frames: `frames` is the inside of the "frames"
// dict; `format` < 0 leaves the metadata out.
std::string sheet(const std::string& frames, int format, const std::string& textureFileName = "") {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>frames</key><dict>" + frames + "</dict>";
    // The metadata dict appears if there is a format or a texture name to put in it, so a negative
    // format with a texture name gives metadata without a format. With neither, the key is missing
    // altogether.
    if (format >= 0 || !textureFileName.empty()) {
        s += "<key>metadata</key><dict>";
        if (format >= 0) s += "<key>format</key><integer>" + std::to_string(format) + "</integer>";
        if (!textureFileName.empty()) s += "<key>textureFileName</key><string>" + textureFileName + "</string>";
        s += "</dict>";
    }
    return s + "</dict></plist>\n";
}

// One frame of format 1 or 2 at (x, 0), 4 x 4, untrimmed.
std::string simpleFrame(const std::string& name, int x) {
    // With x = 8 the rectangle reads {{8,0},{4,4}}. Formats 1 and 2 use the same keys for these
    // three values, so one text serves both.
    return "<key>" + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
           ",0},{4,4}}</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{4,4}</string>"
           "</dict>";
}

// Gives each test a temporary folder as the only search path, with two white sheets images in ui/,
// and resets the shared singletons afterwards. Tests write their own sheet files, so what a sheet
// holds can be read next to the check.
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X characters.
        char tmpl[] = "/tmp/dorv-frames-XXXXXX";
        dir_ = mkdtemp(tmpl);
        dir_ += "/";
        mkdir((dir_ + "ui").c_str(), 0755);
        imagefixtures::PngLayout png;
        png.width = 64;
        png.height = 32;
        png.colorType = PNG_COLOR_TYPE_RGBA;
        png.rows.assign(32, std::vector<uint8_t>(64 * 4, 255));
        write("ui/sheet.png", imagefixtures::encodePng(png));
        // The same pixels under a second name: it lets a test tell two textures apart, and it sits
        // beside a plain.plist that names no texture of its own.
        write("ui/plain.png", imagefixtures::encodePng(png));
        savedPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir_});
        cache_ = SpriteFrameCache::getInstance();
    }
    void TearDown() override {
        // The frames go first, then the cached textures, then what the pool still holds. The next
        // test starts with a new cache instance and so with no frames, parsed sheets or added
        // files from this one.
        SpriteFrameCache::destroyInstance();
        Director::getInstance()->getTextureCache()->removeAllTextures();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::getInstance()->setSearchPaths(savedPaths_);
        // FileUtils remembers where names were found. Without the purge, a later test asking for
        // ui/sheet.png could be sent to this folder, which is about to be deleted.
        FileUtils::getInstance()->purgeCachedEntries();
        ASSERT_EQ(0, system(("rm -rf '" + dir_ + "'").c_str()));
    }
    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the next call reads them.
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    // This is a real lookup and shares its side effects: asking for an alias whose frame is gone
    // writes a log line, which matters where a test counts lines.
    bool has(const std::string& name) { return cache_->getSpriteFrameByName(name) != nullptr; }

    std::string dir_;
    std::vector<std::string> savedPaths_;
    // Points at the singleton without owning it. A test that destroys the instance has to fetch
    // the new one before using this again.
    SpriteFrameCache* cache_ = nullptr;
};

TEST_F(SpriteFrameCacheTest, ASheetFileIsParsedOncePerNameUntilTheParsedSheetsAreCleared) {
    write("ui/a.plist", sheet(simpleFrame("one", 0) + simpleFrame("two", 4), 2, "sheet.png"));
    cache_->addSpriteFramesWithFile("ui/a.plist");
    ASSERT_TRUE(has("one"));
    ASSERT_TRUE(has("two"));
    // The texture cache files the image under its full path, although the sheet names it just
    // sheet.png.
    EXPECT_EQ(cache_->getSpriteFrameByName("one")->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(dir_ + "ui/sheet.png"));

    // The file changes on disk; the run keeps seeing what it parsed.
    write("ui/a.plist", sheet(simpleFrame("three", 8), 2, "sheet.png"));
    // Removing all frames also forgets which sheets were added, so the next add does its work
    // again. It does not drop the parsed contents, so that add brings back one and two instead of
    // the file's new three.
    cache_->removeSpriteFrames();
    EXPECT_FALSE(has("one"));
    cache_->addSpriteFramesWithFile("ui/a.plist");
    EXPECT_TRUE(has("one"));
    EXPECT_TRUE(has("two"));
    EXPECT_FALSE(has("three"));
    EXPECT_EQ(cache_->getCachedPlistValueMap("ui/a.plist")["frames"].asValueMap().size(), 2u);

    // The same file under its full path is an entry of its own, read now.
    const std::string full = dir_ + "ui/a.plist";
    // The parsed sheets are filed under the name exactly as given. The full path is therefore a
    // new entry and sees the new file, while the short name keeps its old contents with two
    // frames.
    cache_->addSpriteFramesWithFile(full);
    EXPECT_TRUE(has("three"));
    EXPECT_EQ(cache_->getCachedPlistValueMap(full)["frames"].asValueMap().size(), 1u);
    EXPECT_EQ(cache_->getCachedPlistValueMap("ui/a.plist")["frames"].asValueMap().size(), 2u);

    // Once the parsed sheets are cleared, the next add reads the file again.
    cache_->clearPlistValueMap();
    // Clearing the parsed sheets alone leaves the sheet marked as added. Removing a single frame
    // lifts that mark, and only then does the add below get as far as reading the file.
    cache_->removeSpriteFrameByName("one");  // forgets the added sheets
    cache_->addSpriteFramesWithFile("ui/a.plist");
    // The file now holds just three, so one has no source left to come back from, while two was
    // never removed.
    EXPECT_FALSE(has("one"));
    EXPECT_TRUE(has("two"));  // kept: a registered frame stays
    EXPECT_EQ(cache_->getCachedPlistValueMap("ui/a.plist")["frames"].asValueMap().count("three"), 1u);

    // The reference stays valid while other sheets join the cache.
    ValueMap& kept = cache_->getCachedPlistValueMap(full);
    // Each missing name adds an empty entry. Twenty of them are enough to make a growing container
    // rearrange itself, so reading through the old reference afterwards checks that entries do not
    // move.
    for (int i = 0; i < 20; ++i) cache_->getCachedPlistValueMap("ui/missing" + std::to_string(i) + ".plist");
    EXPECT_EQ(kept["frames"].asValueMap().count("three"), 1u);
}

TEST_F(SpriteFrameCacheTest, AMissingSheetIsCachedEmptyAndLogsOnEveryRemoval) {
    LogCapture capture;
    // The failed read is stored as an empty map. That is why the file written next is still not
    // seen: the name already has an entry, and an empty one counts.
    EXPECT_TRUE(cache_->getCachedPlistValueMap("ui/late.plist").empty());
    write("ui/late.plist", sheet(simpleFrame("late", 0), 1, "sheet.png"));
    EXPECT_TRUE(cache_->getCachedPlistValueMap("ui/late.plist").empty());  // not read again

    write("ui/b.plist", sheet(simpleFrame("kept", 0), 1, "sheet.png"));
    cache_->addSpriteFramesWithFile("ui/b.plist");
    // Removal by a sheet that parsed as empty removes nothing, but it logs each time and not just
    // the first. The frame from the other sheet has to survive both calls.
    for (int i = 0; i < 2; ++i) cache_->removeSpriteFramesFromFile("ui/late.plist");
    const std::string fail = "cocos2d:SpriteFrameCache:removeSpriteFramesFromFile: create dict by ui/late.plist fail.";
    size_t count = 0;
    // Searching again from one past the last hit counts every occurrence, and the loop ends when
    // find reports none.
    for (size_t at = capture.text().find(fail); at != std::string::npos; at = capture.text().find(fail, at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(has("kept"));

    // Adding it loads the texture and registers nothing.
    cache_->addSpriteFramesWithFile("ui/late.plist");
    EXPECT_FALSE(has("late"));
    EXPECT_NE(capture.text().find("cocos2d: SpriteFrameCache: Trying to use file ui/late.png as texture"),
              std::string::npos);
    EXPECT_NE(capture.text().find("cocos2d: SpriteFrameCache: Couldn't load texture"), std::string::npos);

    // Clearing the parsed sheets also drops the remembered failure, so the file written earlier is
    // finally read.
    cache_->clearPlistValueMap();
    EXPECT_FALSE(cache_->getCachedPlistValueMap("ui/late.plist").empty());
}

TEST_F(SpriteFrameCacheTest, TheFourFormatsGiveTheSameFrameAndOthersAreRefused) {
    // 10 x 6 at (2, 4), trimmed from 20 x 12 with its centre 3 right of and
    // 1 above the picture's centre; formats 2 and 3 store it turned.
    struct Case {
        int format;
        std::string frame;
        bool rotated;
    };
    // Each row writes the same frame with its format's own keys. Format 0 gives a negative
    // original width that must come out as 20. Format 1 carries a rotated key that must be
    // ignored. Format 2 has spaces inside the braces, and format 3 adds an alias.
    const Case cases[] = {
        {0,
         "<key>x</key><integer>2</integer><key>y</key><integer>4</integer><key>width</key><integer>10</integer>"
         "<key>height</key><integer>6</integer><key>offsetX</key><real>3</real><key>offsetY</key><real>1</real>"
         "<key>originalWidth</key><integer>-20</integer><key>originalHeight</key><integer>12</integer>",
         false},
        {1,
         "<key>frame</key><string>{{2,4},{10,6}}</string><key>offset</key><string>{3,1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{20,12}</string>",
         false},  // format 1 has no rotation
        {2,
         "<key>frame</key><string>{{2, 4}, {10, 6}}</string><key>offset</key><string>{3, 1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{20, 12}</string>",
         true},
        {3,
         "<key>textureRect</key><string>{{2,4},{10,6}}</string><key>spriteOffset</key><string>{3,1}</string>"
         "<key>textureRotated</key><true/><key>spriteSourceSize</key><string>{20,12}</string>"
         "<key>aliases</key><array><string>f3 alias</string></array>",
         true},
    };
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("ui/sheet.png");
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The names differ by format because a sheet does not replace a frame already registered.
        // With one shared name the later rows would only check the first row's frame again.
        const std::string name = "f" + std::to_string(c.format);
        const std::string file = "ui/format" + std::to_string(c.format) + ".plist";
        write(file, sheet("<key>" + name + "</key><dict>" + c.frame + "</dict>", c.format));
        // The caller supplies the texture, so these sheets need no texture name and no image
        // beside them.
        cache_->addSpriteFramesWithFile(file, texture);
        SpriteFrame* f = cache_->getSpriteFrameByName(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getRect().origin, Vec2(2, 4));
        EXPECT_EQ(f->getRect().size, Size(10, 6));
        EXPECT_EQ(f->getOffset(), Vec2(3, 1));
        EXPECT_EQ(f->getOriginalSize(), Size(20, 12));
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_EQ(f->getTexture(), texture);
    }
    // Format 3's aliases name the same frame.
    EXPECT_EQ(cache_->getSpriteFrameByName("f3 alias"), cache_->getSpriteFrameByName("f3"));
    // An alias leads to the frame itself, so removing by alias takes the frame away under its real
    // name too.
    cache_->removeSpriteFrameByName("f3 alias");
    EXPECT_FALSE(has("f3"));
    EXPECT_FALSE(has("f3 alias"));

    // A sheet without metadata is read as format 0.
    write("ui/bare.plist", sheet("<key>bare</key><dict>" + cases[0].frame + "</dict>", -1));
    cache_->addSpriteFramesWithFile("ui/bare.plist", texture);
    ASSERT_TRUE(has("bare"));
    EXPECT_EQ(cache_->getSpriteFrameByName("bare")->getOriginalSize(), Size(20, 12));

    LogCapture capture;
    // The sheet text is put together by hand here because sheet() takes a negative format to mean
    // no metadata, and -1 has to stand in the file to be refused.
    for (int format : {4, -1}) {
        const std::string file = "ui/bad" + std::to_string(format) + ".plist";
        write(file, "<plist><dict><key>frames</key><dict>" + simpleFrame("bad", 0) +
                        "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
                        "</integer></dict></dict></plist>");
        cache_->addSpriteFramesWithFile(file, texture);
        EXPECT_NE(capture.text().find("format " + std::to_string(format) + " is not supported"), std::string::npos);
    }
    EXPECT_FALSE(has("bad"));

    // An alias that another frame takes says so; the same sheet added again
    // after its frames went does not.
    auto aliased = [](const std::string& name, const std::string& alias) {
        return "<key>" + name + "</key><dict><key>textureRect</key><string>{{0,0},{1,1}}</string>"
               "<key>aliases</key><array><string>" + alias + "</string></array></dict>";
    };
    auto count = [&](const std::string& line) {
        size_t n = 0;
        // A copy of the whole log so far, so the counts are totals since the capture began and not
        // per step.
        const std::string text = capture.text();
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    // Both frames claim the alias dup. Whichever is read second causes the warning, so the count
    // is one in either order.
    write("ui/dup.plist", sheet(aliased("d1", "dup") + aliased("d2", "dup"), 3));
    cache_->addSpriteFramesWithFile("ui/dup.plist", texture);
    EXPECT_EQ(count("cocos2d: WARNING: an alias with name dup already exists"), 1u);
    write("ui/once.plist", sheet(aliased("o", "o alias"), 3));
    cache_->addSpriteFramesWithFile("ui/once.plist", texture);
    // Removing by file takes the frame o but leaves its alias pointing at a name that no longer
    // exists. The lookup below then returns null and logs, while a name that was never known
    // returns null quietly.
    cache_->removeSpriteFramesFromFile("ui/once.plist");
    // The alias outlives its frame; a plain unknown name is no news.
    EXPECT_EQ(cache_->getSpriteFrameByName("o alias"), nullptr);
    EXPECT_EQ(cache_->getSpriteFrameByName("nobody"), nullptr);
    EXPECT_EQ(count("cocos2d: SpriteFrameCache: Frame 'o alias' not found"), 1u);
    EXPECT_EQ(count("Frame 'nobody'"), 0u);
    // The leftover alias already points at o, the very frame being added, so this is no clash and
    // there is no warning. The alias then works again without being removed first.
    cache_->addSpriteFramesWithFile("ui/once.plist", texture);
    EXPECT_EQ(count("an alias with name o alias"), 0u);
    EXPECT_NE(cache_->getSpriteFrameByName("o alias"), nullptr);

    // Unreadable geometry gives zeros and names the frame.
    write("ui/junk.plist", sheet("<key>junk</key><dict><key>frame</key><string>{{2,x},{1,1}}</string>"
                                 "<key>offset</key><string>{1,2,3}</string></dict>",
                                 1));
    cache_->addSpriteFramesWithFile("ui/junk.plist", texture);
    ASSERT_TRUE(has("junk"));
    // One bad number, the x in {{2,x}, spoils the whole rectangle, so the size is zero even though
    // {1,1} could be read by itself. The offset fails for having three numbers instead of two. The
    // frame is registered all the same.
    EXPECT_EQ(cache_->getSpriteFrameByName("junk")->getRect().size, Size(0, 0));
    EXPECT_NE(capture.text().find("frame junk has no readable offset: '{1,2,3}'"), std::string::npos);
}

TEST_F(SpriteFrameCacheTest, TexturesComeFromTheMetadataTheSheetsNameOrTheCaller) {
    LogCapture capture;
    TextureCache* textures = Director::getInstance()->getTextureCache();
    // textureFileName is relative to the sheet's folder.
    write("ui/meta.plist", sheet(simpleFrame("meta", 0), 2, "sheet.png"));
    // Without it, the sheet's own name with ".png"; a dot in a folder name
    // is no extension.
    write("ui/plain.plist", sheet(simpleFrame("plain", 0), 2));
    // The only dot in ui.v2/noext is in the folder's name. Cutting at the last dot would give
    // ui.png; the right answer is to append, giving ui.v2/noext.png.
    mkdir((dir_ + "ui.v2").c_str(), 0755);
    write("ui.v2/noext", sheet(simpleFrame("noext", 0), 2));
    write("ui.v2/noext.png", imagefixtures::readFile(dir_ + "ui/sheet.png"));
    cache_->addSpriteFramesWithFile("ui/meta.plist");
    cache_->addSpriteFramesWithFile("ui/plain.plist");
    cache_->addSpriteFramesWithFile("ui.v2/noext");
    // The three lookups use full paths as keys, so they prove which image file was chosen and not
    // merely that some texture was found.
    EXPECT_EQ(cache_->getSpriteFrameByName("meta")->getTexture(), textures->getTextureForKey(dir_ + "ui/sheet.png"));
    EXPECT_EQ(cache_->getSpriteFrameByName("plain")->getTexture(), textures->getTextureForKey(dir_ + "ui/plain.png"));
    EXPECT_EQ(cache_->getSpriteFrameByName("noext")->getTexture(),
              textures->getTextureForKey(dir_ + "ui.v2/noext.png"));
    EXPECT_NE(capture.text().find("Trying to use file ui/plain.png as texture"), std::string::npos);

    // A texture file named by the caller.
    write("ui/named.plist", sheet(simpleFrame("named", 0), 2));
    // A name given by the caller is looked up through the search path, not in the sheet's folder,
    // which is why it includes ui/ where the metadata above did not.
    cache_->addSpriteFramesWithFile("ui/named.plist", "ui/sheet.png");
    EXPECT_EQ(cache_->getSpriteFrameByName("named")->getTexture(), textures->getTextureForKey(dir_ + "ui/sheet.png"));

    struct Bad {
        std::function<void()> call;
        const char* line;
    };
    // The explicit std::string() and the cast null pointer choose between the overloads that take
    // a texture name and a texture. The named.plist row uses a sheet that was already added, so
    // the empty texture name must be reported even then.
    const Bad bad[] = {
        {[&] { cache_->addSpriteFramesWithFile(""); }, "plist filename should not be nullptr"},
        {[&] { cache_->addSpriteFramesWithFile("", textures->addImage("ui/sheet.png")); },
         "plist filename should not be nullptr"},
        {[&] { cache_->addSpriteFramesWithFile("ui/named.plist", std::string()); }, "texture name should not be null"},
        {[&] { cache_->addSpriteFramesWithFile("ui/other.plist", "ui/none.png"); },
         "cocos2d: SpriteFrameCache: couldn't load texture file. File not found ui/none.png"},
        {[&] { cache_->addSpriteFramesWithFile("ui/other.plist", static_cast<Texture2D*>(nullptr)); },
         "cocos2d: SpriteFrameCache: no texture for ui/other.plist"},
        {[&] { cache_->addSpriteFrame(nullptr, "x"); }, "cocos2d: SpriteFrameCache: addSpriteFrame x frame == null"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        // The first two rows expect the same message, so the search has to begin after the text
        // that was there before this call.
        const size_t before = capture.text().size();
        b.call();
        EXPECT_NE(capture.text().find(b.line, before), std::string::npos);
    }
}

TEST_F(SpriteFrameCacheTest, AddingReplacesAndEachRemovalTakesItsFrames) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("ui/sheet.png");
    Texture2D* other = Director::getInstance()->getTextureCache()->addImage("ui/plain.png");
    SpriteFrame* first = SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1));
    SpriteFrame* second = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    // This extra reference keeps first alive after the pool is cleared, so its count can be read
    // through the whole test. It is given back near the end.
    first->retain();
    cache_->addSpriteFrame(first, "hero");
    cache_->addSpriteFrame(first, "hero");  // the same frame again is harmless
    // Three holders after two adds: the second add of the same frame under the same name leaves
    // the cache with one reference, not two. Replacing it with second drops that one, hence 2
    // further down.
    EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's, the cache's
    cache_->addSpriteFrame(second, "hero");
    EXPECT_EQ(cache_->getSpriteFrameByName("hero"), second);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    PoolManager::getInstance()->getCurrentPool()->clear();

    // A sheet's frames do not replace registered ones.
    write("ui/s.plist", sheet(simpleFrame("hero", 0) + simpleFrame("a", 0) + simpleFrame("b", 4), 2));
    cache_->addSpriteFramesWithFile("ui/s.plist", texture);
    // The two ways of adding differ: addSpriteFrame puts the new frame in place of the old one,
    // while a sheet skips names that are taken.
    EXPECT_EQ(cache_->getSpriteFrameByName("hero"), second);

    // removeSpriteFramesFromFile takes the sheet's names, and the sheet may be added again.
    cache_->removeSpriteFramesFromFile("ui/s.plist");
    EXPECT_FALSE(has("a"));
    EXPECT_FALSE(has("hero"));
    cache_->addSpriteFramesWithFile("ui/s.plist", texture);
    EXPECT_TRUE(has("a"));

    // Unused frames: those held by the cache alone, once the frame is over.
    PoolManager::getInstance()->getCurrentPool()->clear();
    SpriteFrame* held = cache_->getSpriteFrameByName("a");
    // With this reference a has two holders and survives, while b has one and is removed with a
    // log line.
    held->retain();
    {
        LogCapture capture;
        cache_->removeUnusedSpriteFrames();
        EXPECT_NE(capture.text().find("cocos2d: SpriteFrameCache: removing unused frame: b"), std::string::npos);
    }
    EXPECT_TRUE(has("a"));
    EXPECT_FALSE(has("b"));
    held->release();
    // This add works because the removal of unused frames also forgot the added sheets. It brings
    // back b and leaves the surviving a as it is.
    cache_->addSpriteFramesWithFile("ui/s.plist", texture);  // registers what went
    EXPECT_TRUE(has("b"));

    // By texture: only frames on it; the sheet may be added again.
    cache_->addSpriteFrame(SpriteFrame::createWithTexture(other, Rect(0, 0, 1, 1)), "elsewhere");
    cache_->removeSpriteFramesFromTexture(texture);
    EXPECT_FALSE(has("a"));
    EXPECT_TRUE(has("elsewhere"));
    cache_->addSpriteFramesWithFile("ui/s.plist", texture);
    EXPECT_TRUE(has("a"));

    // destroyInstance lets go of every frame; the next instance is empty.
    cache_->addSpriteFrame(first, "first");
    SpriteFrameCache::destroyInstance();
    // The pool was cleared long before and the cache has just let go, so the one reference left is
    // the test's own, which the next line returns.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    // The old pointer is dead after destroyInstance, so the member is renewed. TearDown then
    // destroys this new instance as usual.
    cache_ = SpriteFrameCache::getInstance();
    EXPECT_FALSE(has("elsewhere"));
}

// Joins the sheet files of the cache fixture with a headless view, so a frame can be followed from
// its property list to the quad in the record.
class SpriteFrameDrawing : public SpriteFrameCacheTest, public testsupport::FrameView {
protected:
    void SetUp() override {
        SpriteFrameCacheTest::SetUp();
        openFrame("frames", Rect(0, 0, 960, 640));
    }
    void TearDown() override {
        // The reverse of SetUp: the view and its nodes go before the base class removes the
        // textures and frames they use.
        closeFrame();
        SpriteFrameCacheTest::TearDown();
    }
    // Renders one frame and returns its single command, or null if there was none. A second
    // command is reported as a failure without stopping the loop. The pointer leads into the
    // frame's record, so it must be used before the next frame().
    const GLRecord* onlyCommand() {
        const GLRecord* found = nullptr;
        for (const GLRecord& e : frame())
            if (e.type == GLRecord::Type::Command) {
                EXPECT_EQ(found, nullptr);
                found = &e;
            }
        return found;
    }
    testsupport::ScopedHeadless headless_;
};

TEST_F(SpriteFrameDrawing, RotatedAndTrimmedFramesOfASheetDrawAtTheirPlaces) {
    // In a 64 x 32 sheet: "trim" is 10 x 6 at (2, 4) of a 20 x 12 picture,
    // offset (3, 1); "turned" shows the same but is stored turned a quarter,
    // 6 wide and 10 high at (40, 2).
    write("ui/draw.plist",
          sheet("<key>trim</key><dict><key>frame</key><string>{{2,4},{10,6}}</string><key>offset</key>"
                "<string>{3,1}</string><key>sourceSize</key><string>{20,12}</string></dict>"
                "<key>turned</key><dict><key>frame</key><string>{{40,2},{10,6}}</string><key>offset</key>"
                "<string>{3,1}</string><key>rotated</key><true/><key>sourceSize</key><string>{20,12}</string></dict>",
                2, "sheet.png"));
    cache_->addSpriteFramesWithFile("ui/draw.plist");
    struct Case {
        const char* frame;
        bool flipX;
        Vec2 bl, tr;  // world corners of the quad
        Tex2F tbl, ttr;
    };
    // The sprite stands at (100, 100) with its middle there, so its
    // untrimmed picture spans (90, 94)-(110, 106); the trimmed rectangle
    // sits 5 + 3 right and 3 + 1 up of that corner.
    const Case cases[] = {
        {"trim", false, Vec2(98, 98), Vec2(108, 104), Tex2F(2 / 64.f, 10 / 32.f), Tex2F(12 / 64.f, 4 / 32.f)},
        {"trim", true, Vec2(92, 98), Vec2(102, 104), Tex2F(12 / 64.f, 10 / 32.f), Tex2F(2 / 64.f, 4 / 32.f)},
        {"turned", false, Vec2(98, 98), Vec2(108, 104), Tex2F(40 / 64.f, 2 / 32.f), Tex2F(46 / 64.f, 12 / 32.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + (c.flipX ? " flipped" : ""));
        // Takes away the previous case's sprite; otherwise the next frame would hold two commands
        // and onlyCommand would fail.
        root_->removeAllChildren();
        Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(s, nullptr);
        s->setFlippedX(c.flipX);
        s->setPosition(100, 100);
        root_->addChild(s);
        const GLRecord* cmd = onlyCommand();
        ASSERT_NE(cmd, nullptr);
        const V3F_C4B_T2F_Quad& q = cmd->quads[0];
        EXPECT_FLOAT_EQ(q.bl.vertices.x, c.bl.x);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, c.bl.y);
        EXPECT_FLOAT_EQ(q.tr.vertices.x, c.tr.x);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, c.tr.y);
        EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.tbl.u);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.tbl.v);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.ttr.u);
        EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.ttr.v);
        EXPECT_EQ(cmd->textureKey, dir_ + "ui/sheet.png");
    }

    // Switching frames by name keeps the sprite; an unknown name leaves it.
    Sprite* s = Sprite::createWithSpriteFrameName("trim");
    // Of the two frames only turned is stored rotated, so the rotation flag shows which one the
    // sprite has now, and after the unknown name below it shows that nothing changed.
    s->setSpriteFrame("turned");
    EXPECT_TRUE(s->isTextureRectRotated());
    LogCapture capture;
    s->setSpriteFrame("nobody");
    EXPECT_TRUE(s->isTextureRectRotated());
    EXPECT_NE(capture.text().find("[ERROR] Sprite::setSpriteFrame() spriteFrame NULL."), std::string::npos);
    EXPECT_EQ(Sprite::createWithSpriteFrameName(""), nullptr);
    EXPECT_NE(capture.text().find("Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) "
                                  "spriteFrameName empty"),
              std::string::npos);
    // Both messages are already in the log by now, so the checks that follow look only at what
    // comes after this point. An unknown name must report the missing frame and must not be
    // mistaken for an empty name.
    const size_t before = capture.text().size();
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nobody"), nullptr);
    EXPECT_NE(capture.text().find("[ERROR] Sprite::initWithSpriteFrame() spriteFrame NULL.", before),
              std::string::npos);
    EXPECT_EQ(capture.text().find("spriteFrameName empty", before), std::string::npos);
}

}  // namespace

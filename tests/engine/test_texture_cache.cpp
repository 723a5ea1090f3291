// The texture cache: keys, pixel formats, byte totals, unloading, ageing and
// the report on the main thread, and the loader threads' protocol driven
// frame by frame through the director.
#include "renderer/CCTextureCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccGameClock.h"
#include "image_fixtures.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "renderer/CCGL.h"
#include "renderer/CCTexture2D.h"
#include "support/LogCapture.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// The name under which a cache schedules its collector, with the cache itself as target. It has to
// match the cache's own string, or isScheduled() would answer false at any time. The ASSERT_TRUE
// in the test that frees a busy cache shows that the two agree.
const char* const kCollectKey = "TextureCache::collectLoadedImage";

// Reads the queues the loaders share, under their own locks.
class ProbeCache : public TextureCache {
public:
    // Counts the results that no frame has collected yet, failed loads included. The queue pointer
    // can be null, as after waitForQuit(), and then the count is 0.
    size_t loaded() {
        std::lock_guard<std::mutex> lock(loadedMutex);
        return loadedQueue ? loadedQueue->size() : 0;
    }
    std::vector<std::string> loadedNames() {
        std::lock_guard<std::mutex> lock(loadedMutex);
        std::vector<std::string> out;
        if (loadedQueue)
            for (_ImageInfo* info : *loadedQueue) out.push_back(info->asyncStruct->filename);
        return out;
    }
    // While held, no loader takes a request.
    std::unique_lock<std::mutex> holdRequests() { return std::unique_lock<std::mutex>(requestMutex); }
    // Call with holdRequests() held.
    std::vector<std::string> queuedNamesLocked() {
        // Takes no lock itself, because one thread must not lock a std::mutex twice. A std::queue
        // cannot be walked, so a copy is emptied instead; only pointers are copied, and the
        // requests stay with the cache.
        std::vector<std::string> out;
        if (!requestQueue) return out;
        std::queue<AsyncStruct*> copy = *requestQueue;
        for (; !copy.empty(); copy.pop()) out.push_back(copy.front()->filename);
        return out;
    }
    int pending() const { return asyncRefCount; }
    size_t size() const { return textures.size(); }
    void collectNow() { collectLoadedImage(0); }
};

// Builds h rows of interleaved channel bytes. The values follow from the position and wrap at 256:
// the pixel at x 3, y 2 is 23, 1, 200, and at x 255, y 0 the first byte is 1785, stored as 249.
// Alpha is added only for four channels, so a row has w times channels bytes.
std::vector<std::vector<uint8_t>> rowsOf(int w, int h, int channels, uint8_t alpha) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>(x * 7 + y));
            rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>(x ^ y));
            rows[static_cast<size_t>(y)].push_back(static_cast<uint8_t>(200));
            if (channels == 4) rows[static_cast<size_t>(y)].push_back(alpha);
        }
    }
    return rows;
}

imagefixtures::Bytes pngBytes(int w, int h, bool alpha) {
    imagefixtures::PngLayout s;
    s.width = w;
    s.height = h;
    s.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    // The number of channels has to follow the colour type set above: three-byte pixels under an
    // RGBA type would make the rows too short.
    s.rows = rowsOf(w, h, alpha ? 4 : 3, 128);
    return imagefixtures::encodePng(s);
}

imagefixtures::Bytes jpegBytes(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 90);
    return imagefixtures::encodeJpeg(px, w, h, 3, 90);
}

// A search path of its own with the fixture pictures; the process-wide
// state the tests change (search paths, clock, default format, director
// frames) is given back.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name over the X characters, so it needs a writable array,
        // not a string literal. The slash added to dir_ matters too: the tests form full-path keys
        // as dir_ plus the relative name and compare them exactly.
        char tmpl[] = "/tmp/dorv-texcache-XXXXXX";
        dir_ = mkdtemp(tmpl);
        dir_ += "/";
        mkdir((dir_ + "ui").c_str(), 0755);
        write("ui/a.png", pngBytes(4, 4, true));
        write("ui/rgb.png", pngBytes(8, 8, false));
        write("ui/b.jpg", jpegBytes(256, 256));
        write("big.png", pngBytes(256, 256, true));
        write("huge.png", pngBytes(512, 512, true));
        // Starts with the PNG signature but holds no image data, so the file is found and only its
        // decoding fails. missing.png, which is not written at all, covers the other failure.
        write("corrupt.png", "\x89PNG\r\n\x1a\nnot a picture");
        savedPaths_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({dir_});
        savedClock_ = gameClock;
        Director::getInstance();  // made before any count of live objects is taken
        mainThread_ = std::this_thread::get_id();
    }
    void TearDown() override {
        delete cache_;  // the loaders are joined and the textures released
        PoolManager::getInstance()->getCurrentPool()->clear();
        // TearDown also runs after a failed ASSERT has ended a test early, so the shared state is
        // restored here and not in the tests. The directory goes last, when the fixture's loaders
        // can no longer read from it.
        FileUtils::getInstance()->setSearchPaths(savedPaths_);
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
        gameClock = savedClock_;
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a loader is asked for it. Directories are not made here: mkdir() has to come before
    // the first write into a new one.
    void write(const std::string& rel, const std::string& bytes) {
        std::ofstream(dir_ + rel, std::ios::binary) << bytes;
    }
    ProbeCache* cache() {
        if (!cache_) cache_ = new ProbeCache();
        return cache_;
    }
    // One frame of the director: scheduler tick, then the autorelease drain.
    static void frame() { Director::getInstance()->mainLoop(); }
    static void nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // Frames until every asynchronous request is answered; the loaders work
    // meanwhile, so a frame may answer nothing.
    void framesUntilAnswered() {
        // A frame answers at most one request, so n requests need at least n frames. Requests made
        // inside a callback count as pending too and are waited for as well.
        while (cache()->pending() > 0) {
            frame();
            nap();
        }
    }
    // Runs no frame, so nothing is collected and the count can only grow. n must not exceed the
    // number of requests made, or the loop does not end.
    void waitUntilDecoded(size_t n) {
        while (cache()->loaded() < n) nap();
    }
    // A texture made from raw pixels under `key`, held only by the cache.
    Texture2D* rawTexture(const std::string& key, int w, int h) {
        std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0x40);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(px.data(), static_cast<ssize_t>(px.size()), w, h, 8));
        Texture2D* t = cache()->addImage(image, key);
        image->release();
        // addImage() with an image leaves a second reference in the autorelease pool. Clearing the
        // pool brings the count to 1, and as the pool releases through Ref, the texture's last use
        // time stays 0.
        PoolManager::getInstance()->getCurrentPool()->clear();
        return t;
    }

    std::string dir_;
    std::vector<std::string> savedPaths_;
    double savedClock_ = 0;
    std::thread::id mainThread_;
    ProbeCache* cache_ = nullptr;
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

// ---- keys -------------------------------------------------------------------

TEST_F(TextureCacheTest, ExactKeysAndFullPathKeysAreSeparateEntries) {
    LogCapture capture;
    TextureCache* c = cache();
    const std::string full = dir_ + "ui/a.png";
    // addImageEx() files the texture under the name exactly as given, addImage() under the full
    // path found for it. One file can therefore be cached twice, as two textures.
    Texture2D* ex = c->addImageEx("ui/a.png");
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(c->addImageEx("ui/a.png"), ex);
    EXPECT_EQ(ex->getReferenceCount(), 1u);  // the cache's only
    EXPECT_EQ(ex->getCacheKey(), "ui/a.png");
    EXPECT_EQ(c->getTextureForKeyEx("ui/a.png"), ex);
    EXPECT_EQ(c->getTextureForKeyEx(full), nullptr);
    EXPECT_EQ(c->getTextureForKey("ui/a.png"), ex);

    Texture2D* byPath = c->addImage("ui/a.png");
    ASSERT_NE(byPath, nullptr);
    EXPECT_NE(byPath, ex);
    EXPECT_EQ(byPath->getCacheKey(), full);
    EXPECT_EQ(c->addImage(full), byPath);
    EXPECT_EQ(c->getTextureForKeyEx(full), byPath);
    EXPECT_EQ(c->getTextureForKey("ui/a.png"), ex) << "the key as given is tried first";
    EXPECT_EQ(c->getDescription(), "<TextureCache | Number of textures = 2>");

    // Removal by key: the key as given, then its full path.
    byPath->retain();
    // The name as given matches ex, which only the cache held, so it is freed here. The next
    // lookup of that name falls through to the full path and finds byPath, and the second removal
    // takes that one out. The extra reference keeps byPath alive so that its count and key can
    // still be read.
    c->removeTextureForKey("ui/a.png");
    EXPECT_EQ(c->getTextureForKeyEx("ui/a.png"), nullptr);
    EXPECT_EQ(c->getTextureForKey("ui/a.png"), byPath);
    c->removeTextureForKey("ui/a.png");
    EXPECT_EQ(c->getTextureForKey("ui/a.png"), nullptr);
    EXPECT_EQ(byPath->getReferenceCount(), 1u);
    EXPECT_EQ(byPath->getCacheKey(), "") << "out of the cache, the texture names no key";
    byPath->release();

    // Missing, corrupt: null or false, nothing cached, no crash.
    EXPECT_EQ(c->addImage("missing.png"), nullptr);
    EXPECT_EQ(c->addImageEx("missing.png"), nullptr);
    EXPECT_EQ(c->addImage("corrupt.png"), nullptr);
    EXPECT_EQ(c->addImageEx("corrupt.png"), nullptr);
    EXPECT_FALSE(c->reloadTexture("missing.png"));
    EXPECT_FALSE(c->reloadTexture("corrupt.png"));
    EXPECT_EQ(c->addImage(nullptr, "k"), nullptr);
    EXPECT_NE(capture.text().find("TextureCache: image MUST not be nil"), std::string::npos);
    // An image without pixels makes no texture: nothing is cached under its key.
    auto* empty = new Image();
    EXPECT_EQ(c->addImage(empty, "empty"), nullptr);
    empty->release();
    EXPECT_EQ(c->getTextureForKeyEx("empty"), nullptr);
    EXPECT_NE(capture.text().find("cocos2d: Couldn't add UIImage in TextureCache"), std::string::npos);
    // Both good textures were removed above, so a count of 0 shows that no failed call left an
    // entry.
    EXPECT_EQ(c->getDescription(), "<TextureCache | Number of textures = 0>");

    // Not cached yet: reloading adds the file under its full path.
    EXPECT_TRUE(c->reloadTexture("ui/a.png"));
    EXPECT_NE(c->getTextureForKeyEx(full), nullptr);
}

TEST_F(TextureCacheTest, OpaquePicturesKeepRGB888InEveryAddingForm) {
    struct Case {
        const char* file;
        bool opaque;
    };
    const Case files[] = {{"ui/a.png", false}, {"ui/rgb.png", true}, {"ui/b.jpg", true}};
    // With the default at RGBA4444, ui/a.png becomes RGBA4444 while ui/rgb.png and ui/b.jpg stay
    // RGB888: the default reaches only pictures with alpha. The three ways of adding must agree on
    // this.
    for (PixelFormat alphaFormat : {PixelFormat::RGBA8888, PixelFormat::RGBA4444}) {
        Texture2D::setDefaultAlphaPixelFormat(alphaFormat);
        for (const Case& f : files) {
            SCOPED_TRACE(std::string(f.file) + " default " + std::to_string(static_cast<int>(alphaFormat)));
            const PixelFormat want = f.opaque ? PixelFormat::RGB888 : alphaFormat;
            // A new cache for each file and format, so that no texture of an earlier round answers
            // in its old format.
            auto* c = new TextureCache();
            Texture2D* byFile = c->addImage(f.file);
            Texture2D* byName = c->addImageEx(f.file);
            auto* image = new Image();
            ASSERT_TRUE(image->initWithImageFile(f.file));
            Texture2D* byImage = c->addImage(image, "image");
            image->release();
            ASSERT_TRUE(byFile && byName && byImage);
            EXPECT_EQ(byFile->getPixelFormat(), want);
            EXPECT_EQ(byName->getPixelFormat(), want);
            EXPECT_EQ(byImage->getPixelFormat(), want);
            EXPECT_EQ(byImage->getReferenceCount(), 2u) << "the cache's and the frame's";
            PoolManager::getInstance()->getCurrentPool()->clear();
            EXPECT_EQ(byImage->getReferenceCount(), 1u);

            // Reloading keeps the texture's format whatever the default is now.
            Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGB565);
            // The default is now RGB565, which none of the textures has. If reloading followed the
            // default, byFile would change to it.
            EXPECT_TRUE(c->reloadTexture(f.file));
            EXPECT_EQ(byFile->getPixelFormat(), want);
            EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGB565) << "restored after the call";
            Texture2D::setDefaultAlphaPixelFormat(alphaFormat);
            c->release();
        }
    }
}

// ---- byte total, unloading ----------------------------------------------------

TEST_F(TextureCacheTest, ByteTotalIsRecomputedOnlyAfterACacheChange) {
    TextureCache* c = cache();
    EXPECT_EQ(c->getTotalBytes(), 0u);
    Texture2D* rgba = c->addImage("big.png");
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(c->getTotalBytes(), 262144u);
    Texture2D* jpeg = c->addImage("ui/b.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->getPixelFormat(), PixelFormat::RGB888);
    EXPECT_EQ(c->getTotalBytes(), 262144u + 196608u);

    // Pixels changed behind the cache's back are not seen until the cache changes.
    const unsigned char px[16] = {};
    // This goes straight to the texture, so the cache is not told and still returns its stored
    // sum. Removing the JPEG makes it add up again, and only then does the 2 x 2 count with its 16
    // bytes.
    ASSERT_TRUE(rgba->initWithData(px, sizeof(px), PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(c->getTotalBytes(), 262144u + 196608u);
    c->removeTexture(jpeg);
    EXPECT_EQ(c->getTotalBytes(), 16u);
    c->removeTexture(nullptr);
    c->removeTexture(jpeg);  // no longer cached (and freed): nothing to find
    EXPECT_EQ(c->getTotalBytes(), 16u);
}

TEST_F(TextureCacheTest, UnloadingLeavesAWhiteTwoByTwoAndReloadingBringsThePictureBack) {
    TextureCache* c = cache();
    Texture2D* t = c->addImage("ui/b.jpg");
    ASSERT_NE(t, nullptr);
    t->retain();  // a sprite's hold
    const uint32_t id = t->getName();
    ASSERT_EQ(c->getTotalBytes(), 196608u);

    // With a new record, the TextureCreate found below can only come from unloading. It carries
    // the old id: the white pixels go into the same GL texture, and a holder of t keeps a valid
    // pointer.
    GL::beginFrame();
    c->unloadTextureImage("ui/b.jpg");
    EXPECT_EQ(c->getTextureForKey("ui/b.jpg"), t);
    EXPECT_EQ(t->getName(), id);
    EXPECT_EQ(t->getReferenceCount(), 2u);
    EXPECT_EQ(t->getPixelsWide(), 2);
    EXPECT_EQ(t->getPixelsHigh(), 2);
    EXPECT_EQ(t->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    EXPECT_EQ(c->getTotalBytes(), 16u);
    const GLRecord* upload = nullptr;
    for (const GLRecord& e : GL::getRecord())
        if (e.type == GLRecord::Type::TextureCreate) upload = &e;
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->id, id);
    EXPECT_EQ(upload->bytes, 16u);

    c->unloadTextureImage("missing.png");  // nothing happens
    c->unloadTextureImage("big.png");      // not cached: nothing happens
    EXPECT_EQ(c->getTextureForKey("big.png"), nullptr);

    ASSERT_TRUE(c->reloadTexture("ui/b.jpg"));
    EXPECT_EQ(t->getName(), id);
    EXPECT_EQ(t->getPixelsWide(), 256);
    EXPECT_EQ(t->getPixelsHigh(), 256);
    // Reloading keeps the current format, which the white picture set.
    EXPECT_EQ(t->getPixelFormat(), PixelFormat::RGBA8888);
    // 256 x 256 at four bytes per pixel, against the 196608 bytes the same JPEG took as RGB888
    // before it was unloaded.
    EXPECT_EQ(c->getTotalBytes(), 262144u);
    t->release();
}

// ---- releases, ageing -----------------------------------------------------------

TEST_F(TextureCacheTest, EveryRemovalReleasesThroughTheTextureAndStampsIt) {
    TextureCache* c = cache();
    struct Case {
        const char* name;
        void (*remove)(TextureCache*, Texture2D*);
    };
    const Case cases[] = {
        {"removeTexture", [](TextureCache* cc, Texture2D* t) { cc->removeTexture(t); }},
        {"removeTextureForKey", [](TextureCache* cc, Texture2D*) { cc->removeTextureForKey("k"); }},
        {"removeAllTextures", [](TextureCache* cc, Texture2D*) { cc->removeAllTextures(); }},
    };
    double clock = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Texture2D* t = rawTexture("k", 2, 2);
        t->retain();
        // The clock reads 11.5, 13 and 14.5 in turn, so a stamp from an earlier case cannot pass.
        // The reference taken above keeps t readable after the cache has let go.
        gameClock = clock += 1.5;
        k.remove(c, t);
        EXPECT_EQ(t->getLastUseTime(), clock);
        EXPECT_EQ(t->getReferenceCount(), 1u);
        EXPECT_EQ(c->getTextureForKeyEx("k"), nullptr);
        EXPECT_EQ(c->getTotalBytes(), 0u);
        t->release();
    }
}

TEST_F(TextureCacheTest, UnusedRemovalsLeaveTexturesOthersHold) {
    TextureCache* c = cache();
    Texture2D* held = rawTexture("held", 2, 2);
    rawTexture("alone", 2, 2);
    held->retain();
    // held has two references, so the cache is not its only holder and it stays. alone has one and
    // goes.
    c->removeUnusedTextureForKeyEx("held");
    c->removeUnusedTextureForKeyEx("nope");
    EXPECT_EQ(c->getTextureForKeyEx("held"), held);
    c->removeUnusedTextureForKeyEx("alone");
    EXPECT_EQ(c->getTextureForKeyEx("alone"), nullptr);

    rawTexture("alone", 2, 2);
    rawTexture("alone2", 4, 4);
    EXPECT_EQ(c->getTotalBytes(), 16u + 16u + 64u);
    c->removeUnusedTextures();
    EXPECT_EQ(c->getDescription(), "<TextureCache | Number of textures = 1>");
    EXPECT_EQ(c->getTextureForKeyEx("held"), held);
    EXPECT_EQ(c->getTotalBytes(), 16u);
    held->release();
}

TEST_F(TextureCacheTest, ClearDatedDropsOnlyIdleTexturesTheCacheAloneHolds) {
    TextureCache* c = cache();
    struct Case {
        const char* key;
        double lastUse;  // < 0: never released through the texture
        bool heldElsewhere;
        bool dropped;
    };
    // With a delay of 60 and the clock at 100, an idle time of 100 - 40.0 = 60 drops the texture
    // and 100 - 40.1 = 59.9 keeps it. A texture never released through Texture2D still has last
    // use time 0 and counts as idle for 100.
    const Case cases[] = {
        {"at 39.9", 39.9, false, true},
        {"at 40.0", 40.0, false, true},  // exactly the delay ago
        {"at 40.1", 40.1, false, false},
        {"never", -1, false, true},
        {"held, old", 1.0, true, false},
        {"held, never", -1, true, false},
    };
    std::map<std::string, Texture2D*> made;
    for (const Case& k : cases) {
        Texture2D* t = rawTexture(k.key, 2, 2);
        if (k.lastUse >= 0) {
            gameClock = k.lastUse;
            // The pair leaves the count at 1 and stamps the texture with k.lastUse.
            t->retain();
            t->release();
        }
        if (k.heldElsewhere) t->retain();
        made[k.key] = t;
    }
    c->setDelayClearTime(60.0);
    gameClock = 100.0;
    c->clearDated();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        // The lookup goes by key because the pointers in made are dead for dropped textures. Only
        // textures held elsewhere are reached through made.
        EXPECT_EQ(c->getTextureForKeyEx(k.key) == nullptr, k.dropped);
        if (k.heldElsewhere) {
            EXPECT_EQ(made[k.key]->getReferenceCount(), 2u);
            made[k.key]->release();
        }
    }
    EXPECT_EQ(c->getTotalBytes(), 3u * 16u);
}

// ---- report -----------------------------------------------------------------

TEST_F(TextureCacheTest, ReportListsTheLargestFirstThenTheSummary) {
    TextureCache* c = cache();
    Texture2D* small = rawTexture("small", 2, 2);
    Texture2D* big = c->addImage("big.png");
    Texture2D* rgb = c->addImageEx("ui/rgb.png");
    ASSERT_TRUE(small && big && rgb);
    auto line = [](const std::string& key, Texture2D* t, const char* rest) {
        return "\"" + key + "\" rc=1 id=" + std::to_string(t->getName()) + rest;
    };
    // Sorted by bytes: 262144, then 8 x 8 x 3 = 192, then 16. KB are cut to whole numbers, so the
    // two small ones show 0 KB and the sum of 262352 bytes shows 256 KB.
    const std::string expected = line(dir_ + "big.png", big, " 256 x 256 @ 32 bpp => 256 KB\n") +
                                 line("ui/rgb.png", rgb, " 8 x 8 @ 24 bpp => 0 KB\n") +
                                 line("small", small, " 2 x 2 @ 32 bpp => 0 KB\n") +
                                 "TextureCache dumpDebugInfo: 3 textures, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(c->getCachedTextureInfo(), expected);
    EXPECT_EQ(c->getDescription(), "<TextureCache | Number of textures = 3>");

    // A line is cut at 4,095 bytes, losing its line end.
    const std::string longKey(5000, 'k');
    // A 1 x 1 texture takes 4 bytes, the least of the four, so its line comes last and the summary
    // follows directly. With the line end lost, the distance from the opening quote to the summary
    // is the length of the cut line.
    rawTexture(longKey, 1, 1);
    const std::string report = c->getCachedTextureInfo();
    const size_t summary = report.find("TextureCache dumpDebugInfo: 4 textures");
    ASSERT_NE(summary, std::string::npos);
    const size_t start = report.find("\"kkkk");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(summary - start, 4095u);
}

// ---- asynchronous loading ---------------------------------------------------------

TEST_F(TextureCacheTest, TwoRequestsForOneFileGetTheOneTextureOnSeparateFrames) {
    ProbeCache* c = cache();
    std::vector<std::pair<Texture2D*, unsigned int>> answers;
    auto cb = [&](Texture2D* t) { answers.push_back({t, Director::getInstance()->getTotalFrames()}); };
    c->addImageAsync("ui/a.png", cb);
    c->addImageAsync("ui/a.png", cb);
    EXPECT_TRUE(answers.empty());
    waitUntilDecoded(2);  // both decoded: loaders do not look at the cache
    framesUntilAnswered();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_NE(answers[0].first, nullptr);
    // Each request is decoded by itself. The first result makes the texture; for the second the
    // collector finds the path cached and answers with that texture.
    EXPECT_EQ(answers[0].first, answers[1].first);
    EXPECT_NE(answers[0].second, answers[1].second) << "one answer per frame";
    EXPECT_EQ(c->size(), 1u);
    EXPECT_EQ(answers[0].first->getReferenceCount(), 1u) << "the frame's reference is gone";
    EXPECT_EQ(answers[0].first->getCacheKey(), dir_ + "ui/a.png");
    // With nothing pending the collector is off the scheduler, and the next request that needs a
    // loader has to schedule it again.
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));

    // Cached now: answered at once, before the call returns.
    Texture2D* now = nullptr;
    c->addImageAsync("ui/a.png", [&](Texture2D* t) { now = t; });
    EXPECT_EQ(now, answers[0].first);
    EXPECT_EQ(c->pending(), 0);
}

TEST_F(TextureCacheTest, FailedLoadsAreAnsweredWithNullOnALaterFrame) {
    LogCapture capture;
    ProbeCache* c = cache();
    std::map<std::string, Texture2D*> got;
    unsigned int askedAt = Director::getInstance()->getTotalFrames();
    std::map<std::string, unsigned int> at;
    // f is captured by value because the callback runs frames later, when the loop variable is
    // gone.
    for (const char* f : {"missing.png", "corrupt.png"})
        c->addImageAsync(f, [&, f](Texture2D* t) {
            got[f] = t;
            at[f] = Director::getInstance()->getTotalFrames();
        });
    EXPECT_TRUE(got.empty());
    framesUntilAnswered();
    // The size has to be checked first: got[...] adds a null entry for a key it lacks, so an
    // answer that never came would look like a null one.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got["missing.png"], nullptr);
    EXPECT_EQ(got["corrupt.png"], nullptr);
    EXPECT_GE(at["missing.png"], askedAt);
    EXPECT_EQ(c->size(), 0u);
    const std::string log = capture.text();
    // A file that cannot be found has no full path and is logged as asked; one that is found but
    // does not decode is logged with its full path.
    EXPECT_EQ(count(log, "can not load missing.png"), 1u) << log;
    EXPECT_EQ(count(log, "can not load " + dir_ + "corrupt.png"), 1u) << log;
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
}

TEST_F(TextureCacheTest, HundredRequestsOnThreeLoadersAreAllAnsweredOnTheMainThreadOnePerFrame) {
    LogCapture capture;
    ProbeCache* c = cache();
    mkdir((dir_ + "many").c_str(), 0755);
    const imagefixtures::Bytes png = pngBytes(8, 8, true);
    // Numbers ending in 3 get no file, so 10 requests fail and 90 succeed, mixed together in the
    // queue.
    for (int i = 0; i < 100; ++i)
        if (i % 10 != 3) write("many/" + std::to_string(i) + ".png", png);

    std::map<int, Texture2D*> answers;
    std::map<unsigned int, int> perFrame;
    bool offMain = false;
    for (int i = 0; i < 100; ++i)
        c->addImageAsync("many/" + std::to_string(i) + ".png", [&, i](Texture2D* t) {
            offMain |= std::this_thread::get_id() != mainThread_;
            EXPECT_EQ(answers.count(i), 0u) << "answered twice: " << i;
            answers[i] = t;
            ++perFrame[Director::getInstance()->getTotalFrames()];
        });
    // No frame has run yet, so nothing can have been answered, however fast the loaders are.
    EXPECT_EQ(c->pending(), 100);
    framesUntilAnswered();

    EXPECT_FALSE(offMain);
    ASSERT_EQ(answers.size(), 100u);
    for (const auto& a : answers) EXPECT_EQ(a.second == nullptr, a.first % 10 == 3) << a.first;
    for (const auto& f : perFrame) EXPECT_EQ(f.second, 1) << "frame " << f.first;
    EXPECT_EQ(c->size(), 90u);
    EXPECT_EQ(c->getTotalBytes(), 90u * 8u * 8u * 4u);
    c->waitForQuit();  // every loader has started (and logged) once joined
    EXPECT_EQ(count(capture.text(), "TextureCache::loadImage begin"), 3u);
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
}

TEST_F(TextureCacheTest, AsynchronousResultsTakeTheDefaultAlphaFormatEvenForAJpeg) {
    ProbeCache* c = cache();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    Texture2D* got = nullptr;
    c->addImageAsync("ui/b.jpg", [&](Texture2D* t) { got = t; });
    framesUntilAnswered();
    ASSERT_NE(got, nullptr);
    // The synchronous ways keep a JPEG at RGB888. An asynchronous load follows the default, here
    // with two bytes per pixel, 131072 in all.
    EXPECT_EQ(got->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(c->getTotalBytes(), 256u * 256u * 2u);
}

TEST_F(TextureCacheTest, APathCachedMeanwhileAnswersWithTheCachedTexture) {
    ProbeCache* c = cache();
    Texture2D* got = nullptr;
    bool called = false;
    c->addImageAsync("big.png", [&](Texture2D* t) {
        called = true;
        got = t;
    });
    // No frame runs between the two calls, so this texture is in the cache before the collector
    // can look, even if a loader has finished already.
    Texture2D* sync = c->addImage("big.png");
    ASSERT_NE(sync, nullptr);
    framesUntilAnswered();
    EXPECT_TRUE(called);
    EXPECT_EQ(got, sync);
    EXPECT_EQ(c->size(), 1u);
    EXPECT_EQ(sync->getReferenceCount(), 1u) << "the decoded copy was dropped, not cached";
}

TEST_F(TextureCacheTest, UnbindingEmptiesCallbacksOfDecodedResultsOnly) {
    ProbeCache* c = cache();
    std::map<std::string, int> calls;
    // tag is captured by value, as the strings may be gone when the callback runs. An emptied
    // callback shows as a tag that is absent from calls.
    auto ask = [&](const std::string& f, const std::string& tag) {
        c->addImageAsync(f, [&, tag](Texture2D*) { ++calls[tag]; });
    };
    // One path: only its decoded result loses the callback; the texture is still made.
    ask("ui/a.png", "a");
    ask("ui/rgb.png", "rgb");
    ask("missing.png", "missing");
    // Unbinding reaches only decoded results, so all three must be in the loaded queue first. The
    // failed load of missing.png gets there as well and is matched by the name it was asked with.
    waitUntilDecoded(3);
    c->unbindImageAsync("ui/a.png");
    c->unbindImageAsync("missing.png");
    framesUntilAnswered();
    EXPECT_EQ(calls, (std::map<std::string, int>{{"rgb", 1}}));
    EXPECT_NE(c->getTextureForKey("ui/a.png"), nullptr);

    // All: requests still waiting for a loader keep their callbacks.
    calls.clear();
    mkdir((dir_ + "h").c_str(), 0755);
    const imagefixtures::Bytes huge = imagefixtures::readFile(dir_ + "huge.png");
    for (int i = 0; i < 30; ++i) write("h/" + std::to_string(i) + ".png", huge);
    // The tag is the full path because the queued requests carry it, and the names read from the
    // queues are looked up in calls below.
    for (int i = 0; i < 30; ++i) ask("h/" + std::to_string(i) + ".png", dir_ + "h/" + std::to_string(i) + ".png");
    std::vector<std::string> queued, decoded;
    {
        // While this lock is held no loader can take a request, so queued is still right when the
        // callbacks are emptied. unbindAllImageAsync() runs under the lock and so must not take it
        // itself.
        auto hold = c->holdRequests();
        queued = c->queuedNamesLocked();
        decoded = c->loadedNames();
        c->unbindAllImageAsync();
    }
    ASSERT_FALSE(queued.empty()) << "three loaders took 30 large decodes at once";
    framesUntilAnswered();
    // Of the 30 requests, those decoded at that moment stay silent and the others are answered
    // once: with 2 decoded, 28 tags are counted.
    for (const std::string& name : queued) EXPECT_EQ(calls[name], 1) << name;
    for (const std::string& name : decoded) EXPECT_EQ(calls.count(name), 0u) << name;
    // Taken by a loader but not decoded at that moment: answered with its callback.
    EXPECT_EQ(calls.size(), 30u - decoded.size());
}

TEST_F(TextureCacheTest, WaitForQuitJoinsWithRequestsPendingAndLaterRequestsStartNewLoaders) {
    LogCapture capture;
    ProbeCache* c = cache();
    // Taken after cache() has made the cache, which is counted itself. A higher total after
    // waitForQuit() would mean a decoded image that nobody freed.
    const int32_t refsBefore = Ref::getReferenceTotal();
    int calls = 0;
    for (int i = 0; i < 30; ++i) c->addImageAsync("huge.png", [&](Texture2D*) { ++calls; });
    c->addImageAsync("missing.png", [&](Texture2D*) { ++calls; });
    // Of the 31 requests some may be queued, some in a loader's hands and some decoded. All are
    // dropped without a callback, so whoever waits for an answer gets none.
    c->waitForQuit();
    EXPECT_EQ(c->pending(), 0);
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
    EXPECT_EQ(Ref::getReferenceTotal(), refsBefore) << "dropped results free their images";
    c->collectNow();  // no queue left: nothing to do, nothing touched
    c->unbindAllImageAsync();
    c->unbindImageAsync("huge.png");
    c->waitForQuit();  // twice is harmless
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(c->size(), 0u);

    Texture2D* got = nullptr;
    c->addImageAsync("ui/a.png", [&](Texture2D* t) { got = t; });
    framesUntilAnswered();
    EXPECT_NE(got, nullptr);
    c->waitForQuit();
    // Three loaders for the first batch and three for the request after the stop, all joined
    // before their log lines are counted.
    EXPECT_EQ(count(capture.text(), "TextureCache::loadImage begin"), 6u);
}

// A callback that asks for another picture gets it, also when it stopped the
// loaders first (a restart that loads its first screen).
TEST_F(TextureCacheTest, ARequestMadeInsideACallbackIsStillAnswered) {
    for (bool quitFirst : {false, true}) {
        SCOPED_TRACE(quitFirst ? "after waitForQuit" : "loaders running");
        ProbeCache* c = cache();
        // Both rounds share the fixture's cache. With the pictures still in it, the second round
        // would be answered at once, without a loader or the collector.
        c->removeAllTextures();
        Texture2D* second = nullptr;
        bool secondAnswered = false;
        c->addImageAsync("ui/a.png", [&](Texture2D*) {
            // This runs inside the collector, which called the callback. The queues it was working
            // on are gone when waitForQuit() returns, and the next request starts new loaders and
            // schedules the collector anew, which the running collector must not undo on its way
            // out.
            if (quitFirst) c->waitForQuit();
            c->addImageAsync("ui/rgb.png", [&](Texture2D* t) {
                second = t;
                secondAnswered = true;
            });
        });
        framesUntilAnswered();
        EXPECT_TRUE(secondAnswered);
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(c->pending(), 0);
        EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
    }
}

TEST_F(TextureCacheTest, ACacheFreedWithLoadersBusyJoinsThemAndUnschedulesItsCollector) {
    // Not the fixture's cache, since this one has to be freed in the middle of the test. It has
    // one reference, so release() destroys it at once.
    auto* c = new TextureCache();
    int calls = 0;
    for (int i = 0; i < 10; ++i) c->addImageAsync("huge.png", [&](Texture2D*) { ++calls; });
    ASSERT_TRUE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
    c->release();
    // c is freed by now and serves only as the address to look for. If the entry were still
    // scheduled, the next frame would call into the freed cache.
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(kCollectKey, c));
    frame();
    EXPECT_EQ(calls, 0);
}

TEST(TextureCacheDirector, TheDirectorOwnsOneCache) {
    TextureCache* c = Director::getInstance()->getTextureCache();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Director::getInstance()->getTextureCache(), c);
    // rfind() with position 0 tests for a prefix. The number is left open, as other code in the
    // process may have put textures into the director's cache.
    EXPECT_EQ(c->getDescription().rfind("<TextureCache | Number of textures = ", 0), 0u);
}

}  // namespace

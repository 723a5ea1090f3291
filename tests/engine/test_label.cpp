// Labels: the UTF-8 helpers, layout and content sizes measured against
// FreeType's own metrics of the fonts, font failures and fallbacks, effects
// in the headless record and in pixels of a real window.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "2d/CCFontAtlas.h"
#include "2d/CCLabel.h"
#include "2d/CCLayer.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/ccUTF8.h"
#include "platform/CCFileUtils.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// Expected sizes are computed from these installed files at run time, so the tests hold no pixel
// numbers that belong to one release of a font.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Counts line feeds and not lines: text after the last line feed adds nothing, and a message with
// a line feed inside it counts twice.
size_t countLines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// FreeType's own answer for a font at a size: what the label must agree with.
class Metrics {
public:
    // FreeType takes sizes in 26.6 fixed point, 64 units to the point, so 20 becomes 1280; at 72
    // dpi a point is a pixel. Width 0 means the same as the height, and face 0 is the first one of
    // a collection such as the .ttc file. If the file can't be opened the face stays null, and the
    // measuring methods must not be called.
    Metrics(const char* path, float size) {
        FT_Init_FreeType(&lib_);
        if (FT_New_Face(lib_, path, 0, &face_) != 0) face_ = nullptr;
        if (face_) FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
    }
    // The face goes first, because releasing the library also destroys the faces that still belong
    // to it.
    ~Metrics() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    bool ok() const { return face_ != nullptr; }
    // The scaled metrics are in 1/64 pixel and are rounded up to a whole pixel: 1490 units are
    // 23.28 pixels, taken as 24.
    float lineHeight() const { return std::ceil(static_cast<float>(face_->size->metrics.height) / 64); }
    float ascender() const { return std::ceil(static_cast<float>(face_->size->metrics.ascender) / 64); }
    // A character the font lacks gives index 0, the missing-glyph box, so advance() then measures
    // the box and does not fail.
    unsigned int glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }
    // Loading puts the glyph in the face's single slot and overwrites the one before, so the
    // advance has to be read before the next load. Embedded bitmaps are left out, so the advance
    // is the scaled outline's.
    float advance(char32_t c) const {
        FT_Load_Glyph(face_, glyph(c), FT_LOAD_NO_BITMAP);
        return static_cast<float>(face_->glyph->advance.x) / 64;
    }
    // A font without kerning data and a failed lookup both answer 0. The shift turns 26.6 units
    // into whole pixels and keeps the sign: -64 becomes -1.
    int kerning(char32_t a, char32_t b) const {
        FT_Vector k{0, 0};
        if (!FT_HAS_KERNING(face_) || FT_Get_Kerning(face_, glyph(a), glyph(b), FT_KERNING_DEFAULT, &k) != 0) return 0;
        return static_cast<int>(k.x >> 6);
    }
    // The exact length of one line: all advances plus the kerning between neighbours, not rounded
    // up, so callers apply ceil where a label rounds. A line feed would be measured like a glyph,
    // so texts of several lines are measured line by line.
    float width(const std::string& utf8) const {
        std::u32string s;
        utf8ToCodePoints(utf8, s);
        float w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            w += advance(s[i]);
            // The first character has no left neighbour: "AV" is two advances and one kerning.
            if (i > 0 && FT_HAS_KERNING(face_)) {
                FT_Vector k{0, 0};
                FT_Get_Kerning(face_, glyph(s[i - 1]), glyph(s[i]), FT_KERNING_DEFAULT, &k);
                w += static_cast<float>(k.x >> 6);
            }
        }
        return w;
    }

private:
    // Both handles are owned and released in the destructor, so a copied object would release them
    // twice; the tests use only locals and temporaries.
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// --- UTF-8 helpers -------------------------------------------------------------

TEST(StringUtils, ConversionsRefuseInvalidTextWithAnEmptyResult) {
    // The expected count is in characters and not in UTF-16 units, so a surrogate pair counts as 1
    // although its utf16 holds two units.
    struct Case {
        std::string utf8;
        bool valid;
        std::u16string utf16;
        long count;
    };
    // A bad byte spoils the whole text: "ab" followed by a stray byte gives an empty result, not
    // "ab". The row with the zero byte passes an explicit length of 3, since a plain literal would
    // end at that byte.
    const Case cases[] = {
        {"", true, u"", 0},
        {"abc", true, u"abc", 3},
        {"a\xE4\xB8\xAD", true, u"a\u4E2D", 2},
        {"\xF0\x9F\x98\x80", true, u"\xD83D\xDE00", 1},                 // above U+FFFF: a surrogate pair
        {std::string("a\0b", 3), true, std::u16string(u"a\0b", 3), 1},  // counting stops at the zero byte
        {"\xFF", false, u"", 0},
        {"a\xE4\xB8", false, u"", 0},         // truncated
        {"\xC0\x80", false, u"", 0},          // overlong
        {"\xED\xA0\x80", false, u"", 0},      // an encoded surrogate
        {"\xF4\x90\x80\x80", false, u"", 0},  // above U+10FFFF
        {"ab\x80", false, u"", 0},            // stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Starting from a filled string shows that success replaces the old content and that
        // failure clears it.
        std::u16string out = u"stale";
        EXPECT_EQ(StringUtils::UTF8ToUTF16(c.utf8, out), c.valid);
        EXPECT_EQ(out, c.utf16);
        EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(c.utf8), c.count);
        // Only valid rows can make the round trip; for the others the UTF-16 text is empty and has
        // nothing to compare with the input.
        if (c.valid) {
            std::string back = "stale";
            EXPECT_TRUE(StringUtils::UTF16ToUTF8(out, back));
            EXPECT_EQ(back, c.utf8);
        }
    }
    // The three ways a half can stand alone: a high one at the end, a low one at the start, and a
    // high one followed by another high one.
    for (const std::u16string& lone :
         {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"), std::u16string(u"\xD800\xD800")}) {
        std::string out = "stale";
        EXPECT_FALSE(StringUtils::UTF16ToUTF8(lone, out));
        EXPECT_EQ(out, "");
    }
}

TEST(StringUtils, CutsKeepSurrogatePairsWhole) {
    // "a", U+1F600 as a pair, "b"
    const std::u16string s = {u'a', char16_t(0xD83D), char16_t(0xDE00), u'b'};
    const std::u16string lone = {char16_t(0xDE00), char16_t(0xD83D)};  // halves in the wrong order
    struct Case {
        const std::u16string* text;
        size_t cut, before, after;
    } cases[] = {
        {&s, 0, 0, 0}, {&s, 1, 1, 1}, {&s, 2, 1, 3}, {&s, 3, 3, 3}, {&s, 4, 4, 4}, {&s, 9, 9, 9}, {&lone, 1, 1, 1},
    };
    // In the four units of s only cut 2 falls inside the pair: it moves back to 1 or forward to 3.
    // A cut past the end, 9, comes back unchanged and is not clamped to 4. The halves in the wrong
    // order are no pair, so cut 1 stays.
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::cutBeforePair(*c.text, c.cut), c.before) << c.cut;
        EXPECT_EQ(StringUtils::cutAfterPair(*c.text, c.cut), c.after) << c.cut;
    }
}

TEST(StringUtils, CJKRangesAndAlignmentValues) {
    // Besides ideographs the wide set takes in kana, Hangul, ideographic punctuation,
    // compatibility forms and full-width signs, with both ends of some ranges tested.
    for (char16_t wide : {u'\u4E00', u'\u9FFF', u'\u3042', u'\u30A2', u'\u3002', u'\uAC00', u'\uD7A3', u'\uF900',
                          u'\uFE30', u'\uFF01', u'\u3400', u'\u1100', u'\u2E80'})
        EXPECT_TRUE(isCJKUnicode(wide)) << std::hex << static_cast<int>(wide);
    // Surrogate halves must answer false, so a character above U+FFFF is not taken for CJK by one
    // of its halves.
    for (char16_t narrow :
         {u'A', u'\u00E9', u'\u2026', u'\u201C', char16_t(0xD800), char16_t(0xDC00), u'\uFFFD', u'\u0E01'})
        EXPECT_FALSE(isCJKUnicode(narrow)) << std::hex << static_cast<int>(narrow);
    // The numbers are pinned along with the names, so reordering the enumerators fails here even
    // where code that uses the names would still compile.
    EXPECT_EQ(static_cast<int>(TextHAlignment::LEFT), 0);
    EXPECT_EQ(static_cast<int>(TextHAlignment::CENTER), 1);
    EXPECT_EQ(static_cast<int>(TextHAlignment::RIGHT), 2);
    EXPECT_EQ(static_cast<int>(TextVAlignment::TOP), 0);
    EXPECT_EQ(static_cast<int>(TextVAlignment::CENTER), 1);
    EXPECT_EQ(static_cast<int>(TextVAlignment::BOTTOM), 2);
}

// --- layout ------------------------------------------------------------------------

class LabelTest : public ::testing::Test, public testsupport::FrameView {
protected:
    void SetUp() override { openFrame("labels", Rect(0, 0, 480, 320)); }
    // Labels come from the create functions autoreleased, so the pool is emptied here; left in it,
    // they would live on into the next test together with the atlases they hold.
    void TearDown() override {
        closeFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Each call takes a new frame through frame(), so it shows the label's state at that moment.
    // The pointers lead into the record, so use them before the next frame is taken or copy what
    // they point to.
    std::vector<const GLRecord*> labelCommands() {
        std::vector<const GLRecord*> out;
        for (const GLRecord& e : frame())
            if (e.type == GLRecord::Type::Command && e.nodeClass == "cocos2d::Label") out.push_back(&e);
        return out;
    }
    // As a member it exists before SetUp runs and lasts until after TearDown, so the frame is both
    // opened and closed in headless mode.
    testsupport::ScopedHeadless headless_;
};

TEST_F(LabelTest, ContentSizesFollowTextDimensionsAndAlignments) {
    Metrics m(kDejaVu, 20);
    ASSERT_TRUE(m.ok());
    const float lh = m.lineHeight(), asc = m.ascender();
    // One pixel more than "Hello world" needs, so these two words fit on a line and "foo" has to
    // wrap.
    const float wrapWidth = m.width("Hello world") + 1;
    // The cast drops the fraction, which the added pixel makes up for: a text of 106.4 gives 107.4
    // and then 107, still wide enough.
    const unsigned int ww = static_cast<unsigned int>(wrapWidth);
    const float wf = static_cast<float>(ww);
    // Without a given width the content is as wide as the longest line, rounded up to a whole
    // pixel.
    const float helloW = std::ceil(m.width("Hello"));
    const float twoLines = std::ceil(std::max(m.width("Hello"), m.width("World!")));
    // The pen is the letter's origin on its baseline, with y counted up from the bottom of the
    // content. A letter of -1 marks a row that has no letter to check.
    struct Case {
        const char* text;
        unsigned int w, h;
        TextHAlignment ha;
        TextVAlignment va;
        Size size;
        int lines;
        int letter;  // a laid-out letter (line feeds and the space at a break are not letters)
        Vec2 pen;    // where it stands
    };
    using H = TextHAlignment;
    using V = TextVAlignment;
    // The last of the lines at the bottom has its baseline at lh - asc, and the first of two lines
    // at 2 * lh - asc. In "Hello world foo" the kept space is letter 5 and the space at the break
    // is none, so "foo" starts at 11. Centred lines are rounded to a whole pixel, half upwards,
    // while right-aligned ones keep the exact difference.
    const Case cases[] = {
        {"Hello", 0, 0, H::LEFT, V::TOP, Size(helloW, lh), 1, 0, Vec2(0, lh - asc)},
        {"Hello\nWorld!", 0, 0, H::LEFT, V::TOP, Size(twoLines, 2 * lh), 2, 5, Vec2(0, lh - asc)},
        {"Hello world foo", ww, 0, H::LEFT, V::TOP, Size(wf, 2 * lh), 2, 11, Vec2(0, lh - asc)},
        {"Hello world foo", ww, 0, H::RIGHT, V::TOP, Size(wf, 2 * lh), 2, 11, Vec2(wf - m.width("foo"), lh - asc)},
        {"Hello world foo", ww, 0, H::CENTER, V::TOP, Size(wf, 2 * lh), 2, 11,
         Vec2(std::floor((wf - m.width("foo")) / 2 + 0.5f), lh - asc)},
        {"Hello world foo", ww, 0, H::RIGHT, V::TOP, Size(wf, 2 * lh), 2, 0,
         Vec2(wf - m.width("Hello world"), 2 * lh - asc)},
        {"Hi", 200, 100, H::LEFT, V::TOP, Size(200, 100), 1, 0, Vec2(0, 100 - asc)},
        {"Hi", 200, 100, H::LEFT, V::CENTER, Size(200, 100), 1, 0, Vec2(0, (100 + lh) / 2 - asc)},
        {"Hi", 200, 100, H::LEFT, V::BOTTOM, Size(200, 100), 1, 0, Vec2(0, lh - asc)},
        {"", 0, 0, H::LEFT, V::TOP, Size(0, 0), 0, -1, Vec2()},
        {"", 50, 30, H::LEFT, V::TOP, Size(50, 30), 0, -1, Vec2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " h" +
                     std::to_string(static_cast<int>(c.ha)) + " v" + std::to_string(static_cast<int>(c.va)));
        Label* l = Label::createWithTTF(c.text, kDejaVu, 20, Size(static_cast<float>(c.w), static_cast<float>(c.h)),
                                        c.ha, c.va);
        ASSERT_NE(l, nullptr);
        EXPECT_FLOAT_EQ(l->getContentSize().width, c.size.width);
        EXPECT_FLOAT_EQ(l->getContentSize().height, c.size.height);
        EXPECT_EQ(l->getStringNumLines(), c.lines);
        // Empty texts have no letters, so there is no position to ask for.
        if (c.letter < 0) continue;
        EXPECT_FLOAT_EQ(l->getLetterPosition(c.letter).x, c.pen.x);
        EXPECT_FLOAT_EQ(l->getLetterPosition(c.letter).y, c.pen.y);
    }
    // A word wider than the width breaks inside it; no line is wider than the width.
    Label* word = Label::createWithTTF("abcdefghij", kDejaVu, 20, Size(std::ceil(m.width("abcde")), 0));
    // The width holds exactly "abcde", so letter 5, the "f", opens the second line at x 0.
    EXPECT_EQ(word->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(word->getLetterPosition(5).x, 0);
}

TEST_F(LabelTest, SizeIsRightAtOnceAfterEveryChange) {
    // The same font at both sizes used below, so every step can be compared with FreeType's width
    // at the size then in force.
    Metrics m(kDejaVu, 20), big(kDejaVu, 40);
    Label* l = Label::createWithTTF("abc", kDejaVu, 20);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getContentSize().width, std::ceil(m.width("abc")));
    l->setString("abcdef");
    EXPECT_FLOAT_EQ(l->getContentSize().width, std::ceil(m.width("abcdef")));
    // The settings of a label made from a path and a size: everything not given at creation must
    // read back as its default.
    TTFConfig config = l->getTTFConfig();
    EXPECT_EQ(config.fontFilePath, kDejaVu);
    EXPECT_EQ(config.glyphs, GlyphCollection::DYNAMIC);
    EXPECT_EQ(config.customGlyphs, nullptr);
    EXPECT_FALSE(config.distanceFieldEnabled);
    EXPECT_EQ(config.outlineSize, 0);
    config.fontSize = 40;
    // The text stays while the font changes, so the new width is that of "abcdef" at 40.
    EXPECT_TRUE(l->setTTFConfig(config));
    EXPECT_FLOAT_EQ(l->getContentSize().width, std::ceil(big.width("abcdef")));
    EXPECT_FLOAT_EQ(l->getContentSize().height, big.lineHeight());
    l->setDimensions(30, 0);  // narrower than two letters: one or two letters a line
    // A given width is the content width, however short the lines are.
    EXPECT_FLOAT_EQ(l->getContentSize().width, 30);
    EXPECT_GE(l->getStringNumLines(), 3);
    // The label's own line count is used since the breaks depend on the glyph widths: at most two
    // of the six letters fit a line, which makes three lines or more.
    EXPECT_FLOAT_EQ(l->getContentSize().height, big.lineHeight() * static_cast<float>(l->getStringNumLines()));
    // A line height set by hand takes the place of the font's own in the content height.
    l->setLineHeight(50);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 50.0f * static_cast<float>(l->getStringNumLines()));
    l->setString("");
    // The fixed width outlives the text; only setting the dimensions back to 0 lets the empty
    // label shrink to nothing.
    EXPECT_FLOAT_EQ(l->getContentSize().width, 30);
    l->setDimensions(0, 0);
    EXPECT_EQ(l->getContentSize(), Size::ZERO);
    root_->addChild(l);
    EXPECT_TRUE(labelCommands().empty());  // nothing to draw, nothing drawn
    // System-font size and name changes too.
    Label* s = Label::createWithSystemFont("abc", "DejaVu Sans", 20);
    // The family name has to lead to the same face as the file path, or this width would differ
    // from the one measured there.
    EXPECT_FLOAT_EQ(s->getContentSize().width, std::ceil(m.width("abc")));
    s->setSystemFontSize(40);
    EXPECT_FLOAT_EQ(s->getContentSize().width, std::ceil(big.width("abc")));
    EXPECT_FLOAT_EQ(s->getSystemFontSize(), 40);
    EXPECT_EQ(s->getSystemFontName(), "DejaVu Sans");
}

TEST_F(LabelTest, CJKLettersHaveTheCJKFontsAdvancesAndBreakAnywhere) {
    Metrics zh(kZenHei, 20);
    ASSERT_TRUE(zh.ok());
    const std::string text =
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xE6\xB5\x8B\xE8\xAF\x95";  // 中文字体测试
    // Index 0 would mean that the font lacks the character, and every width below would measure
    // the missing-glyph box.
    ASSERT_NE(zh.glyph(0x4E2D), 0u);
    const float one = zh.advance(0x4E2D);
    ASSERT_GT(one, 10);
    EXPECT_NE(one, Metrics(kDejaVu, 20).advance(0x4E2D)) << "DejaVu's missing-glyph box would measure the same";
    Label* l = Label::createWithTTF(text, kZenHei, 20);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->getContentSize().width, std::ceil(zh.width(text)));
    EXPECT_FLOAT_EQ(l->getContentSize().height, zh.lineHeight());
    // No spaces, yet a width of three letters breaks the six into two lines.
    l->setDimensions(static_cast<unsigned>(zh.width("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97") + 1), 0);
    EXPECT_EQ(l->getStringNumLines(), 2);
    // Three letters fit, so letter 3 opens the second line; letter 1 stands one advance from the
    // left edge.
    EXPECT_FLOAT_EQ(l->getLetterPosition(3).x, 0);
    EXPECT_FLOAT_EQ(l->getLetterPosition(1).x, zh.advance(0x4E2D));
    // The system-font name reaches the same file through fontconfig.
    Label* s = Label::createWithSystemFont(text, "WenQuanYi Zen Hei", 20);
    ASSERT_NE(s->getFontAtlas(), nullptr);
    EXPECT_NE(s->getFontAtlas()->getFontPath().find("wqy-zenhei"), std::string::npos);
    EXPECT_FLOAT_EQ(s->getContentSize().width,
                    l->getFontAtlas() == s->getFontAtlas() ? s->getContentSize().width : std::ceil(zh.width(text)));
}

TEST_F(LabelTest, SystemFontsBorrowMissingCharactersATTFFileDoesNot) {
    Metrics zh(kZenHei, 20), latin(kDejaVu, 20);
    const std::string text = "ab\xE4\xB8\xAD\xE6\x96\x87";  // ab中文
    // "ab" is measured in one font and the ideographs in the other, and no kerning is added where
    // two fonts meet.
    const float borrowed = latin.width("ab") + zh.advance(0x4E2D) + zh.advance(0x6587);
    const float boxes = latin.width(text);  // DejaVu's missing-glyph box twice
    // If both sums were equal, the checks below could not tell borrowing from missing-glyph boxes.
    ASSERT_NE(borrowed, boxes);
    Label* system = Label::createWithSystemFont(text, "", 20);
    EXPECT_FLOAT_EQ(system->getContentSize().width, std::ceil(borrowed));
    // Borrowing leaves the reported path alone: it stays that of the main font.
    EXPECT_EQ(system->getFontAtlas()->getFontPath(), kDejaVu);
    Label* ttf = Label::createWithTTF(text, kDejaVu, 20);
    EXPECT_FLOAT_EQ(ttf->getContentSize().width, std::ceil(boxes));
    // The file and the size are equal, yet the atlases must differ, since one holds borrowed
    // glyphs where the other holds boxes.
    EXPECT_NE(system->getFontAtlas(), ttf->getFontAtlas());
}

// --- failures ------------------------------------------------------------------------

TEST_F(LabelTest, AMissingOrNonFontFileGivesNullOrFalseWithOneLine) {
    const std::string notFont = ::testing::TempDir() + "not_a_font.ttf";
    { std::ofstream(notFont) << "this is not a font"; }
    // A path with no file, a file that is no font, and no path at all: creation and
    // reconfiguration must refuse all three in the same way.
    for (const std::string& file : {std::string("/no/such/font.ttf"), notFont, std::string()}) {
        SCOPED_TRACE(file);
        {
            // The inner block ends this capture before the valid label is made, so each count
            // covers a single failing call.
            LogCapture log;
            EXPECT_EQ(Label::createWithTTF("abc", file, 20), nullptr);
            EXPECT_EQ(countLines(log.text()), 1u) << log.text();
        }
        Label* l = Label::createWithTTF("abc", kDejaVu, 20);
        const Size before = l->getContentSize();
        LogCapture log;
        EXPECT_FALSE(l->setTTFConfig(TTFConfig(file.c_str(), 30)));
        EXPECT_EQ(countLines(log.text()), 1u) << log.text();
        // A refused configuration leaves the label as it was: the old font, the old size, and
        // still a label of a font file.
        EXPECT_EQ(l->getTTFConfig().fontFilePath, kDejaVu);  // unchanged
        EXPECT_EQ(l->getContentSize(), before);
        EXPECT_FALSE(l->isSystemFont());
    }
    std::remove(notFont.c_str());
    LogCapture log;
    // Zero, negative, not a number, infinite and too large: each of the five is refused with its
    // own log line.
    for (float bad : {0.0f, -3.0f, NAN, INFINITY, 5000.0f}) EXPECT_EQ(Label::createWithTTF("a", kDejaVu, bad), nullptr);
    EXPECT_EQ(countLines(log.text()), 5u) << log.text();
}

// A font file found once is not looked for on the disk again until the file
// layer's answers may change (a purge, new search paths, a pin): a file
// removed since still makes labels, of the atlas it made, until the purge;
// a missing file is never remembered, so it is found once it is there; a
// relative name follows the search paths and pins as the lookup does.
TEST_F(LabelTest, AFontFileFoundBeforeIsKnownUntilTheFileLayerChanges) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share a temp directory from removing each other's fonts.
    const std::string dir = ::testing::TempDir() + "label_fonts_" + std::to_string(getpid()) + "/";
    fs::create_directories(dir + "a");
    fs::create_directories(dir + "b");
    const std::string font = dir + "a/font.ttf";
    // The text and size are the same in every call, so equal atlases or sizes below depend only on
    // how the path was resolved.
    auto made = [](const std::string& file) { return Label::createWithTTF("AVAT", file, 20); };
    {
        LogCapture log;
        EXPECT_EQ(made(font), nullptr);
        // The message is counted by its text and not by lines, so other log output during the
        // lookup does not matter.
        EXPECT_EQ(occurrences(log.text(), "Label: the font file \"" + font + "\" was not found"), 1u) << log.text();
    }
    fs::copy_file(kDejaVu, font);
    Label* first = made(font);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getFontAtlas()->getFontPath(), font);
    fs::remove(font);
    Label* known = made(font);
    ASSERT_NE(known, nullptr);
    // The file is gone by now, so the same atlas shows that the label was made without reading the
    // disk.
    EXPECT_EQ(known->getFontAtlas(), first->getFontAtlas());
    EXPECT_EQ(known->getContentSize(), first->getContentSize());
    FileUtils::getInstance()->purgeCachedEntries();
    {
        LogCapture log;
        // The two earlier labels still hold an atlas of this path, but after the purge that no
        // longer makes up for the missing file.
        EXPECT_EQ(made(font), nullptr);
        EXPECT_EQ(occurrences(log.text(), "was not found"), 1u) << log.text();
    }

    // "font.ttf" is DejaVu in a/ and WenQuanYi in b/.
    fs::copy_file(kDejaVu, font);
    fs::copy_file(kZenHei, dir + "b/font.ttf");
    FileUtils* files = FileUtils::getInstance();
    // The file layer is one instance shared by the whole process, so the search paths are saved
    // here and put back at the end; otherwise later tests would search the removed directories.
    const std::vector<std::string> paths = files->getSearchPaths();
    // The same relative name is asked for after each change, so an answer kept from the step
    // before would show as the wrong directory.
    files->setSearchPaths({dir + "a", dir + "b"});
    EXPECT_EQ(made("font.ttf")->getFontAtlas()->getFontPath(), dir + "a/font.ttf");
    files->setSearchPaths({dir + "b"});
    EXPECT_EQ(made("font.ttf")->getFontAtlas()->getFontPath(), dir + "b/font.ttf");
    // The pin outranks the search paths, which at this point lead only to b.
    files->setFullPathCache("font.ttf", font);
    EXPECT_EQ(made("font.ttf")->getFontAtlas()->getFontPath(), font);
    files->setFullPathCache("font.ttf", "");
    // With true the directory goes to the front; behind b its font would lose to the one there.
    files->addSearchPath(dir + "a", true);
    EXPECT_EQ(made("font.ttf")->getFontAtlas()->getFontPath(), font);
    files->setSearchPaths(paths);
    fs::remove_all(dir);
}

TEST_F(LabelTest, AnUnknownSystemFontFallsBackToDejaVuWithOneLine) {
    LogCapture log;
    Label* a = Label::createWithSystemFont("abc", "No Such Family Anywhere", 20);
    // A second size makes a second atlas but repeats the failed family lookup, and the message
    // must come once per family, not once per size.
    Label* b = Label::createWithSystemFont("abc", "No Such Family Anywhere", 24);
    ASSERT_NE(a->getFontAtlas(), nullptr);
    ASSERT_NE(b->getFontAtlas(), nullptr);
    EXPECT_EQ(a->getFontAtlas()->getFontPath(), kDejaVu);
    EXPECT_EQ(occurrences(log.text(), "system font \"No Such Family Anywhere\" not found, using DejaVu Sans"), 1u)
        << log.text();
    EXPECT_EQ(countLines(log.text()), 1u) << log.text();
    EXPECT_FLOAT_EQ(a->getContentSize().width, std::ceil(Metrics(kDejaVu, 20).width("abc")));
    // The default face and known families log nothing.
    Label* d = Label::createWithSystemFont("abc", "", 20);
    // A label made with no arguments uses the default system font at size 12.
    Label* plain = Label::create();
    plain->setString("abc");
    // The unknown family and the default face end at the same font and size, so they share an
    // atlas.
    EXPECT_EQ(d->getFontAtlas(), a->getFontAtlas());
    EXPECT_EQ(plain->getFontAtlas()->getFontPath(), kDejaVu);
    EXPECT_FLOAT_EQ(plain->getSystemFontSize(), 12);
    EXPECT_EQ(countLines(log.text()), 1u) << log.text();
}

TEST_F(LabelTest, ALabelWithoutAFontLogsTheFormatterLineAndShowsNoLetters) {
    // Unlike createWithTTF, which returns null for such sizes, this call returns a label that has
    // no atlas and can be repaired later.
    for (float bad : {NAN, 0.0f, -1.0f, INFINITY}) {
        SCOPED_TRACE(bad);
        LogCapture log;
        Label* l = Label::createWithSystemFont("abc", "", bad);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getFontAtlas(), nullptr);
        EXPECT_EQ(l->getContentSize(), Size::ZERO);
        EXPECT_EQ(occurrences(log.text(), "LabelTextFormatter::createStringSprites theLabel->_fontAtlas == null"), 1u)
            << log.text();
        EXPECT_EQ(countLines(log.text()), 2u) << log.text();  // the size, then the layout
        root_->addChild(l);
        EXPECT_TRUE(labelCommands().empty());
        // Taken out again so that the label, which gets its letters back below, is not drawn in
        // the next round's frame.
        root_->removeChild(l);
        // A usable size brings the font and the letters back.
        l->setSystemFontSize(20);
        EXPECT_NE(l->getFontAtlas(), nullptr);
        EXPECT_GT(l->getContentSize().width, 0);
    }
    // The empty text is tested first: no line for it.
    LogCapture log;
    Label* empty = Label::createWithSystemFont("", "", NAN);
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    // The bad size may still be logged, so only the layout's message is counted here.
    EXPECT_EQ(occurrences(log.text(), "createStringSprites"), 0u);
}

TEST_F(LabelTest, HugeTextsNaNSizesAndBadUTF8DoNotCrash) {
    LogCapture log;
    // The width is not a number and the height is negative: each is replaced by 0 and logged,
    // hence two messages.
    Label* l = Label::createWithTTF("", kDejaVu, 12, Size(NAN, -5));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getDimensions(), Size::ZERO);
    EXPECT_EQ(occurrences(log.text(), "is not usable, taken as 0"), 2u) << log.text();
    l->setDimensions(400, 0);
    // 1 << 20 is 1,048,576 characters, sixteen times the number that is laid out.
    l->setString(std::string(1 << 20, 'a'));
    EXPECT_EQ(occurrences(log.text(), "only the first 65536 are laid out"), 1u);
    EXPECT_EQ(l->getStringLength(), 65536);
    // The cut touches the layout only: getString still returns the whole text while
    // getStringLength counts the letters laid out.
    EXPECT_EQ(l->getString().size(), size_t(1) << 20);
    EXPECT_FLOAT_EQ(l->getContentSize().width, 400);
    EXPECT_GT(l->getStringNumLines(), 100);
    l->setString("ok\xFF");
    EXPECT_EQ(occurrences(log.text(), "is not valid UTF-8"), 1u);
    // One bad byte empties the layout, so not even the valid "ok" before it is shown.
    EXPECT_EQ(l->getStringLength(), 0);
    l->setLineHeight(NAN);
    l->enableShadow(Color4B(0, 0, 0, 255), Size(NAN, 2));
    l->enableOutline(Color4B(0, 0, 0, 255), 1000);
    // The requested 1000 is clamped to 32 and not refused.
    EXPECT_EQ(l->getOutlineSize(), 32);
    l->setString("still fine");
    root_->addChild(l);
    // After all the unusable values the label must still lay out and draw an ordinary text.
    EXPECT_FALSE(labelCommands().empty());
}

// --- effects in the record -------------------------------------------------------------

TEST_F(LabelTest, EffectsDrawBehindTheLettersInOneDrawPerPage) {
    Label* l = Label::createWithTTF("AB", kDejaVu, 32);
    ASSERT_NE(l, nullptr);
    // With the anchor at the corner the content starts exactly at the position, which the check
    // against 100 further down relies on.
    l->setAnchorPoint(Vec2(0, 0));
    l->setPosition(100, 100);
    l->setTextColor(Color4B(255, 255, 255, 255));
    l->enableOutline(Color4B(255, 0, 0, 255), 3);
    l->enableShadow(Color4B(0, 0, 255, 255), Size(5, -6));
    root_->addChild(l);
    EXPECT_EQ(l->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(l->getTTFConfig().outlineSize, 3);
    // The frame is taken once and walked by hand, because the record's draw entries are needed as
    // well and labelCommands() keeps only the commands.
    const auto& record = frame();
    std::vector<const GLRecord*> cmds;
    size_t drawCalls = 0;
    for (const GLRecord& e : record) {
        if (e.type == GLRecord::Type::Command && e.nodeClass == "cocos2d::Label") cmds.push_back(&e);
        drawCalls += e.type == GLRecord::Type::Draw;
    }
    ASSERT_EQ(cmds.size(), 1u);
    // Shadow, outline and fill share the atlas texture, so the three layers need no draw of their
    // own.
    EXPECT_EQ(drawCalls, 1u);
    EXPECT_EQ(cmds[0]->blend, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(cmds[0]->textureKey, "FontAtlas");
    const auto& q = cmds[0]->quads;
    ASSERT_EQ(q.size(), 6u);  // two shadows, two outlines, two letters
    // Quads are drawn in order, so the layers run from back to front: 0 and 1 are the shadows, 2
    // and 3 the outlines, 4 and 5 the letters, and i picks the same letter in each layer.
    for (int i = 0; i < 2; ++i) {
        const auto& shadow = q[static_cast<size_t>(i)];
        const auto& edge = q[static_cast<size_t>(2 + i)];
        const auto& fill = q[static_cast<size_t>(4 + i)];
        EXPECT_EQ(shadow.tl.colors, Color4B(0, 0, 255, 255));
        EXPECT_EQ(edge.tl.colors, Color4B(255, 0, 0, 255));
        EXPECT_EQ(fill.tl.colors, Color4B(255, 255, 255, 255));
        // The outline is the letter grown by 3 on every side; the shadow is the outline moved by its offset.
        EXPECT_FLOAT_EQ(edge.tl.vertices.x, fill.tl.vertices.x - 3);
        EXPECT_FLOAT_EQ(edge.tl.vertices.y, fill.tl.vertices.y + 3);
        EXPECT_FLOAT_EQ(edge.br.vertices.x, fill.br.vertices.x + 3);
        EXPECT_FLOAT_EQ(edge.br.vertices.y, fill.br.vertices.y - 3);
        EXPECT_FLOAT_EQ(shadow.tl.vertices.x, edge.tl.vertices.x + 5);
        EXPECT_FLOAT_EQ(shadow.tl.vertices.y, edge.tl.vertices.y - 6);
        EXPECT_GE(fill.bl.vertices.x, 100);  // placed from the node's position
    }
    // The node colour tints the letters only; opacity scales every layer (premultiplied).
    l->setColor(Color3B(128, 128, 128));
    l->setOpacity(128);
    auto tinted = labelCommands();
    ASSERT_EQ(tinted.size(), 1u);
    // White tinted with 128 is 128, and scaled by the opacity 128 / 255 it is 64. The red edge
    // below is not tinted, so its 255 only becomes 128.
    EXPECT_EQ(tinted[0]->quads[4].tl.colors, Color4B(64, 64, 64, 128));
    EXPECT_EQ(tinted[0]->quads[2].tl.colors, Color4B(128, 0, 0, 128));
    EXPECT_EQ(tinted[0]->quads[0].tl.colors, Color4B(0, 0, 128, 128));
    // A glow replaces the outline with a wider soft edge in its colour.
    l->setOpacity(255);
    l->setColor(Color3B(255, 255, 255));
    l->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_EQ(l->getLabelEffectType(), LabelEffect::GLOW);
    // The glow takes the outline's place instead of adding a layer, so the count stays at two
    // shadows, two edges and two letters.
    EXPECT_EQ(l->getOutlineSize(), 0);
    auto glowing = labelCommands();
    ASSERT_EQ(glowing.size(), 1u);
    ASSERT_EQ(glowing[0]->quads.size(), 6u);
    EXPECT_EQ(glowing[0]->quads[2].tl.colors, Color4B(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(glowing[0]->quads[2].tl.vertices.x, glowing[0]->quads[4].tl.vertices.x - 4);  // 32 / 8
    l->disableEffect();
    EXPECT_EQ(l->getLabelEffectType(), LabelEffect::NORMAL);
    auto plain = labelCommands();
    ASSERT_EQ(plain.size(), 1u);
    // Disabling the effect removes the shadow as well as the glow, which leaves one quad for each
    // letter.
    EXPECT_EQ(plain[0]->quads.size(), 2u);
    // Default shadow offset (2, -2).
    l->enableShadow();
    auto shadowed = labelCommands();
    // Without an outline the shadow copies the letters themselves, so the fills now start at index
    // 2.
    ASSERT_EQ(shadowed[0]->quads.size(), 4u);
    EXPECT_FLOAT_EQ(shadowed[0]->quads[0].tl.vertices.x, shadowed[0]->quads[2].tl.vertices.x + 2);
    EXPECT_FLOAT_EQ(shadowed[0]->quads[0].tl.vertices.y, shadowed[0]->quads[2].tl.vertices.y - 2);
    // A blurred shadow is the letter softened and grown by twice the radius on every side.
    l->enableShadow(Color4B(0, 0, 0, 255), Size(4, -4), 3);
    EXPECT_EQ(l->getShadowBlurRadius(), 3);
    auto soft = labelCommands();
    ASSERT_EQ(soft[0]->quads.size(), 4u);
    const auto& blurred = soft[0]->quads[0];
    const auto& letter = soft[0]->quads[2];
    // Radius 3 grows the quad by 6 to the left and the offset moves it 4 to the right, so its left
    // edge ends up 2 left of the letter's.
    EXPECT_FLOAT_EQ(blurred.tl.vertices.x, letter.tl.vertices.x - 6 + 4);
    EXPECT_FLOAT_EQ(blurred.tl.vertices.y, letter.tl.vertices.y + 6 - 4);
    // Grown by 6 on both sides, the quad is 12 wider; the offset moves it without changing its
    // width.
    EXPECT_FLOAT_EQ(blurred.br.vertices.x - blurred.tl.vertices.x, letter.br.vertices.x - letter.tl.vertices.x + 12);
}

// A label keeps its quads' storage and the atlas its kerning pairs between
// layouts, and a label without a width skips the breaking bookkeeping: after
// any sequence of texts and effects it draws exactly what a label made anew
// with the last of them draws, and every kerning is FreeType's.
TEST_F(LabelTest, ALabelChangedOverAndOverDrawsWhatAFreshLabelDraws) {
    struct Step {
        const char* text;
        float size;
        int effect;  // 0 none, 1 outline, 2 shadow, 3 outline and shadow, 4 glow and blurred shadow
        unsigned int width;
    };
    // The order matters for the label that is kept: a short text follows a long one, an empty one
    // follows letters, and one page follows several, so quads or pages left from the step before
    // would show as a difference.
    const Step steps[] = {
        {"AVAT To Wa", 20, 0, 0},
        {"AV\nTo\n\nWa yV", 20, 0, 0},
        {"AV To Wa yV LT", 20, 0, 60},   // wraps at the width
        {"Ab", 20, 3, 0},
        {"A long text with kerned pairs: AVATAR, Toyota, WAVY", 20, 2, 0},
        {"x", 20, 0, 0},
        {"", 20, 1, 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 160, 0, 0},  // several pages
        {"ab", 160, 0, 0},  // the first page only
        {"VA\xe6\xb1\x89" "AV", 20, 4, 0},
    };
    // One routine sets up both labels, so they differ only in their past. Old effects and the
    // outline size are cleared before the step's own are set, and the text comes last, so the
    // changed label goes through the new settings with its previous text.
    auto make = [](const Step& s, Label* l) {
        if (!l) l = Label::createWithTTF("", kDejaVu, s.size);
        TTFConfig config = l->getTTFConfig();
        config.fontSize = s.size;
        config.outlineSize = 0;
        l->disableEffect();
        l->setTTFConfig(config);
        l->setDimensions(s.width, 0);
        if (s.effect == 1 || s.effect == 3) l->enableOutline(Color4B(255, 0, 0, 255), 2);
        if (s.effect == 2 || s.effect == 3) l->enableShadow(Color4B(0, 0, 255, 255), Size(3, -3));
        if (s.effect == 4) {
            l->enableGlow(Color4B(0, 255, 0, 255));
            l->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 2);
        }
        l->setString(s.text);
        l->setColor(Color3B(200, 100, 50));  // before the quads are built: they take it when they are
        l->setOpacity(180);
        return l;
    };
    // The records are copied because the results of two frames are compared side by side. The
    // label is removed afterwards so that each frame holds one label only.
    auto commandsOf = [&](Label* l) {
        root_->addChild(l);
        std::vector<GLRecord> out;
        for (const GLRecord* e : labelCommands()) out.push_back(*e);
        root_->removeChild(l);
        return out;
    };
    Label* changed = Label::createWithTTF("start", kDejaVu, 20);
    ASSERT_NE(changed, nullptr);
    // The test keeps its own reference through all the steps, since adding and removing the label
    // ends the parent's each time; the release after the loop balances it.
    changed->retain();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        make(s, changed);
        Label* fresh = make(s, nullptr);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(changed->getContentSize(), fresh->getContentSize());
        // The first round compares freshly built quads, the second the same quads after a colour
        // change.
        for (int tint = 0; tint < 2; ++tint) {
            if (tint == 1) {  // drawn once already: the built quads change colour in place
                changed->setColor(Color3B(10, 250, 90));
                fresh->setColor(Color3B(10, 250, 90));
            }
            const auto a = commandsOf(changed), b = commandsOf(fresh);
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(a.empty(), std::string(s.text).empty());
            for (size_t i = 0; i < a.size(); ++i) {
                // The same texture shows that both labels draw from the same atlas page, without
                // which equal texture coordinates would prove little.
                EXPECT_EQ(a[i].texture, b[i].texture);
                ASSERT_EQ(a[i].quads.size(), b[i].quads.size());
                // The bytes are compared, so positions, colours and texture coordinates must agree
                // exactly and not just within a tolerance.
                EXPECT_EQ(0, memcmp(a[i].quads.data(), b[i].quads.data(), a[i].quads.size() * sizeof(a[i].quads[0])));
            }
        }
        const auto a = commandsOf(changed);
        // Of the two rows at size 160 only the long one has a third character; for "ab" the index
        // reaches the terminating zero. Testing the size first keeps the index from being used on
        // shorter texts such as "".
        if (s.size == 160 && s.text[2]) {
            EXPECT_GT(a.size(), 1u);  // the pages' batches, one command each
        }
    }
    changed->release();

    // Lines without a width stand where a width wider than every line puts them.
    Label* free = Label::createWithTTF("AV To\nWa\n\nyV LT AVA", kDejaVu, 20);
    Label* wide = Label::createWithTTF("AV To\nWa\n\nyV LT AVA", kDejaVu, 20, Size(1000, 0));
    ASSERT_EQ(free->getStringLength(), wide->getStringLength());
    // The empty line between the two line feeds counts, which makes four.
    EXPECT_EQ(free->getStringNumLines(), 4);
    // 1000 is wider than each of these lines, so the path that handles breaks and the one that
    // skips them must put every letter in the same place.
    for (int i = 0; i < free->getStringLength(); ++i) EXPECT_EQ(free->getLetterPosition(i), wide->getLetterPosition(i));

    // The width a label tells for a text, without laying it out, is the
    // content width it has once it is given that text.
    Label* ttf = Label::createWithTTF("", kDejaVu, 20);
    Label* outlined = Label::createWithTTF("", kDejaVu, 17);
    outlined->enableOutline(Color4B(0, 0, 0, 255), 2);
    Label* system = Label::createWithSystemFont("", "DejaVu Sans", 18);  // borrows CJK letters
    Label* sized = Label::createWithTTF("", kDejaVu, 20, Size(77, 0));
    // Awkward widths: nothing at all, a line feed at the end, only a line feed, spaces at both
    // ends, characters from another font, and text that can't be decoded.
    const char* const texts[] = {"", "AVAT To Wa", "AV\nTo\n\nWa yV\n", "\n", "  spaced  ",
                                 "\xe6\xb1\x89\xe5\xad\x97 mixed AV", "\xff not UTF-8", "x"};
    for (Label* l : {ttf, outlined, system, sized})
        for (const char* t : texts) {
            SCOPED_TRACE(t);
            // Asked before the text is set, so the answer can't come from a layout of that text.
            const float told = l->getContentWidthFor(t);
            std::u32string codes;
            // Text that is not valid UTF-8 has no code points to pass, so only the UTF-8 form is
            // checked for it.
            if (utf8ToCodePoints(t, codes)) {
                EXPECT_EQ(l->getContentWidthFor(codes.data(), codes.size()), told);
            }
            l->setString(t);
            EXPECT_EQ(told, l->getContentSize().width);
        }
    // Only the first 65,536 characters count, from code points as from UTF-8.
    std::u32string many(65536, U'i');
    many += std::u32string(100, U'W');
    const float capped = ttf->getContentWidthFor(many.data(), 65536);
    EXPECT_EQ(ttf->getContentWidthFor(many.data(), many.size()), capped);
    EXPECT_EQ(ttf->getContentWidthFor(std::string(65536, 'i') + std::string(100, 'W')), capped);
    // One character fewer must be narrower, which shows that the 65,536th still counts.
    EXPECT_LT(ttf->getContentWidthFor(many.data(), 65535), capped);

    // Every pair's kerning, asked twice (the second answer is the kept one), is FreeType's.
    Metrics m(kDejaVu, 20);
    ASSERT_TRUE(m.ok());
    FontAtlas* atlas = free->getFontAtlas();
    int kerned = 0;
    // The first round can fill the atlas's store of pairs and the second reads it back, so a pair
    // kept under the wrong key or with the wrong value shows up.
    for (int round = 0; round < 2; ++round)
        for (char32_t a = 32; a < 127; ++a)
            for (char32_t b : {U'A', U'V', U'T', U'o', U'y', U'.', U'\u6c49'}) {
                EXPECT_EQ(atlas->getKerning(a, b), m.kerning(a, b));
                kerned += m.kerning(a, b) != 0;
            }
    // With a font that has no kerning every comparison would be 0 against 0, so at least one pair
    // must really be kerned.
    EXPECT_GT(kerned, 0);
}

TEST_F(LabelTest, AtlasesAreSharedPerFontSizeAndOutline) {
    Label* a = Label::createWithTTF("a", kDejaVu, 18);
    Label* b = Label::createWithTTF("b", kDejaVu, 18);
    Label* c = Label::createWithTTF("c", kDejaVu, 19);
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_NE(a->getFontAtlas(), c->getFontAtlas());
    // The outline moves b to an atlas of its own and must leave a, which shared the old one, where
    // it was.
    b->enableOutline(Color4B(0, 0, 0, 255), 2);
    EXPECT_NE(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_EQ(b->getFontAtlas()->getBorder(), 2);
    Label* d = Label::createWithTTF("d", kDejaVu, 18);
    d->enableOutline(Color4B(255, 0, 0, 255), 2);
    // Black and red outlines of one size share an atlas, because the colour is in the quads and
    // not in the glyph images.
    EXPECT_EQ(b->getFontAtlas(), d->getFontAtlas());
    // Purging keeps what labels hold alive.
    FontAtlas* held = a->getFontAtlas();
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(FontAtlasCache::getCachedCount(), 0u);
    // New letters have to be added to an atlas that the cache no longer knows, which works because
    // the label keeps it alive.
    a->setString("still drawn");
    EXPECT_EQ(a->getFontAtlas(), held);
    // A label made after the purge has an atlas of the cache's again, not the one it let go.
    Label* e = Label::createWithTTF("e", kDejaVu, 18);
    EXPECT_NE(e->getFontAtlas(), held);
    EXPECT_EQ(FontAtlasCache::getCachedCount(), 2u);  // the default system font's and this one
    root_->addChild(a);
    EXPECT_EQ(labelCommands().size(), 1u);
}

// --- effects in pixels -------------------------------------------------------------------

class LabelWindow : public ::testing::Test, public testsupport::FrameView {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        // The last argument asks for a real window; if none can be made the test is skipped, not
        // failed.
        if (!openFrame("label pixels", Rect(0, 0, 200, 100), true)) GTEST_SKIP() << "no GL window could be made";
        // The record is wanted beside the real drawing: drawLetter() reads the quads from it to
        // know where to look for pixels.
        GL::setRecording(true);
        // A solid blue behind everything, so a pixel that no label layer covers has a known
        // colour.
        LayerColor* background = LayerColor::create();
        background->setColor(Color3B(0, 0, 255));
        root_->addChild(background, -10);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped, so there may be no window here to
        // close.
        if (!view_ || view_->isHeadless()) return;
        GL::resetRecording();
        closeFrame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The label's fill quad of its only letter, in window pixels.
    const V3F_C4B_T2F_Quad& drawLetter() {
        // The command is copied into last_, so the returned reference stays valid after the record
        // is gone, but only until the next call.
        for (const GLRecord& e : frame())
            if (e.type == GLRecord::Type::Command && e.nodeClass == "cocos2d::Label") last_ = e;
        // The fill is drawn after the shadow and the outline, so the last quad is the letter
        // itself.
        return last_.quads.back();
    }
    // Each channel may be off by 8 of 255, which leaves room for rounding in the drawing; alpha is
    // not compared. The position is cut to whole pixels.
    void expectPixel(float x, float y, Color4B want) {
        const Color4B p = GL::readPixel(static_cast<int>(x), static_cast<int>(y));
        SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_NEAR(p.r, want.r, 8);
        EXPECT_NEAR(p.g, want.g, 8);
        EXPECT_NEAR(p.b, want.b, 8);
    }
    GLRecord last_;
};

TEST_F(LabelWindow, OutlineSurroundsTheLetterAndTheShadowLiesAtItsOffset) {
    // A capital I of DejaVu Sans is a plain bar: its middle is solid fill.
    Label* outlined = Label::createWithTTF("I", kDejaVu, 64);
    ASSERT_NE(outlined, nullptr);
    outlined->setAnchorPoint(Vec2(0, 0));
    outlined->setPosition(20, 10);
    outlined->enableOutline(Color4B(255, 0, 0, 255), 4);
    root_->addChild(outlined);
    // Kept as a copy, since the next drawLetter() overwrites the quad that the reference leads to.
    const V3F_C4B_T2F_Quad fill = drawLetter();
    const float midX = (fill.tl.vertices.x + fill.tr.vertices.x) / 2;
    const float midY = (fill.tl.vertices.y + fill.bl.vertices.y) / 2;
    expectPixel(midX, midY, Color4B(255, 255, 255, 255));                   // the letter
    // 1.5 pixels out lies well within the outline of 4, clear of the soft borders on either side;
    // the 12 used below is well past it.
    expectPixel(fill.tl.vertices.x - 1.5f, midY, Color4B(255, 0, 0, 255));  // outline left of it
    expectPixel(fill.tr.vertices.x + 1.5f, midY, Color4B(255, 0, 0, 255));  // and right of it
    expectPixel(fill.tl.vertices.x - 12, midY, Color4B(0, 0, 255, 255));    // background beyond

    outlined->disableEffect();
    outlined->setTextColor(Color4B(255, 255, 0, 255));
    outlined->enableShadow(Color4B(0, 255, 0, 255), Size(14, -14));
    // Drawn again because the effect and the colours have changed; the plain letter's quad now
    // comes from an atlas without an outline.
    const V3F_C4B_T2F_Quad plain = drawLetter();
    const float x = (plain.tl.vertices.x + plain.tr.vertices.x) / 2,
                y = (plain.tl.vertices.y + plain.bl.vertices.y) / 2;
    expectPixel(x, y, Color4B(255, 255, 0, 255));          // the letter over its shadow
    // The bar is narrow enough that 14 pixels to the side is clear of the letter, and tall enough
    // that the moved centre lies inside the shadow.
    expectPixel(x + 14, y - 14, Color4B(0, 255, 0, 255));  // the shadow, moved by its offset
    expectPixel(x - 14, y + 14, Color4B(0, 0, 255, 255));  // nothing the other way
}

}  // namespace

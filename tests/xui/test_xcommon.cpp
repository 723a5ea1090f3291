// The widget utilities: UTF-8 counting and cutting, the TTF answer cache,
// the clock, sprites from files or frames, the grey program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "os/Process.h"
#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCTexture2D.h"
#include "support/LogCapture.h"
#include "ui/xui/XCommon.h"
#include "ui/xui/XScale9Sprite.h"
#include "xui/XuiFixture.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

// "a", U+00E9 (2 bytes), U+4E2D (3 bytes, wide), U+1F600 (4 bytes, two units).
const std::string kA = "a";
// Written as byte escapes, so the tests do not depend on the encoding of this source file.
// Together the four texts cover UTF-8 sequences of one to four bytes.
const std::string kE = "\xC3\xA9";
const std::string kZh = "\xE4\xB8\xAD";
const std::string kSmile = "\xF0\x9F\x98\x80";

// Checks the number of characters and the display width, where a wide character takes 2. The mixed
// text is 1 + 2 + 3 + 4 = 10 bytes long, yet counts 4 characters and a width of 6. Invalid text
// counts 0 as a whole: the valid "ab" before a truncated sequence is not counted.
TEST(XCommonUtf8, CountsOnValidAndInvalidText) {
    struct Case {
        std::string text;
        int chars, width;
    } cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {kA + kE + kZh + kSmile, 4, 1 + 1 + 2 + 2},
        {kZh + kZh, 2, 4},
        {"\xFF", 0, 0},
        {"ab\xE4\xB8", 0, 0},  // truncated sequence
        {std::string("a\0b", 3), 1, 0},  // the count stops at a zero byte; the width sees the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XCommon::utf8CharCount(c.text), c.chars);
        // Leaves the text with the zero byte out of the width check. The length is tested first,
        // so the second byte is read only in texts of three bytes.
        if (c.text.size() != 3 || c.text[1] != '\0') {
            EXPECT_EQ(XCommon::utf8FontCount(c.text), c.width);
        }
    }
}

// Runs three cuts that measure their limit in bytes, UTF-16 units or display width. A negative
// limit differs between them: the byte cut returns nothing, while the other two return valid text
// whole. The character cut also measures differently from utf8CharCount, which counts the
// four-byte character as 1 where the cut takes it as 2 units, so a limit of 1 leaves nothing of
// it.
TEST(XCommonUtf8, TheThreeCutsOnATable) {
    enum Cut { BYTES, CHARS, WIDTH };
    struct Case {
        Cut cut;
        std::string text;
        int limit;
        std::string expected;
    } cases[] = {
        // Bytes: never inside a sequence as its lead byte announces it.
        {BYTES, kA + kZh, 2, kA},
        {BYTES, kA + kZh, 3, kA},
        {BYTES, kA + kZh, 4, kA + kZh},
        {BYTES, kA + kZh, 100, kA + kZh},
        {BYTES, kA + kZh, 0, ""},
        {BYTES, kA + kZh, -1, ""},
        {BYTES, kSmile + kA, 4, kSmile},
        {BYTES, kSmile + kA, 3, ""},
        {BYTES, "\xFF\x80z", 1, ""},     // 0xFF announces five more bytes
        {BYTES, "\x80\x80z", 2, "\x80\x80"},  // stray continuation bytes step alone
        {BYTES, "ab\xE4", 2, "ab"},     // a lead byte at the end: no read past it
        // Characters count UTF-16 units.
        {CHARS, kA + kE + kZh, 2, kA + kE},
        {CHARS, kA + kE + kZh, 3, kA + kE + kZh},
        {CHARS, kA + kE + kZh, 99, kA + kE + kZh},
        {CHARS, kA + kE + kZh, 0, ""},
        {CHARS, kA + kE + kZh, -1, kA + kE + kZh},
        {CHARS, kSmile + kA, 2, kSmile},
        // A count that falls between the two units of a surrogate pair cuts
        // before the pair, never through it.
        {CHARS, kSmile + kA, 1, ""},
        {CHARS, "ab" + kSmile + "cd", 3, "ab"},
        {CHARS, "ab" + kSmile + "cd", 4, "ab" + kSmile},
        {CHARS, "\xFF", 0, "\xFF"},
        {CHARS, "\xFF", -1, ""},
        // Width: wide units take 2; the first unit that does not fit ends it.
        {WIDTH, kZh + kZh, 3, kZh},
        {WIDTH, kZh + kA + kZh, 3, kZh + kA},
        {WIDTH, kA + kZh + kA, 2, kA},
        {WIDTH, kZh + kZh, 0, ""},
        {WIDTH, kZh + kZh, -5, kZh + kZh},
        {WIDTH, kZh + kZh, 4, kZh + kZh},
        {WIDTH, kSmile, 1, ""},
        {WIDTH, "ab" + kSmile + "cd", 3, "ab"},
        {WIDTH, "ab" + kSmile + "cd", 4, "ab" + kSmile},
        {WIDTH, "ab" + kSmile + "cd", 5, "ab" + kSmile + "c"},
        {WIDTH, "\xFF", 0, "\xFF"},
        {WIDTH, "", 0, ""},
    };
    for (const Case& c : cases) {
        // Prints the cut as its enum number: 0 for bytes, 1 for characters, 2 for width.
        SCOPED_TRACE(::testing::Message() << c.cut << " '" << c.text << "' " << c.limit);
        switch (c.cut) {
        case BYTES: EXPECT_EQ(XCommon::utf8TruncateByByteCount(c.text, c.limit), c.expected); break;
        case CHARS: EXPECT_EQ(XCommon::utf8TruncateByCharCount(c.text, c.limit), c.expected); break;
        case WIDTH: EXPECT_EQ(XCommon::utf8TruncateByFontCount(c.text, c.limit), c.expected); break;
        }
    }
}

// An answer is stored under the name at the first question and later changes on disk do not alter
// it. Both directions are tested: a file that appears after a "no", and one that vanishes after a
// "yes".
TEST(XCommon, TheFirstTtfAnswerForANameIsKept) {
    const std::string path = ::testing::TempDir() + "xui_font_" + std::to_string(getpid()) + ".ttf";
    // A file left over under this name would make the first answer true and spoil the test.
    std::remove(path.c_str());
    XCommon* c = XCommon::getInstance();
    EXPECT_EQ(c, XCommon::getInstance());
    EXPECT_FALSE(c->isTtfFont(path));
    std::ofstream(path) << "not really a font";
    EXPECT_FALSE(c->isTtfFont(path));
    // Needs a new name, because the answer for path is already fixed. The single "x" in the file
    // is enough for a "yes", so the content is not what decides.
    const std::string other = path + ".2";
    std::ofstream(other) << "x";
    EXPECT_TRUE(c->isTtfFont(other));
    std::remove(other.c_str());
    EXPECT_TRUE(c->isTtfFont(other));
    std::remove(path.c_str());
}

// Takes a reading between two of the OS layer's clock. A clock with another starting point or unit
// would fall outside them; equal readings are allowed, as the calls can be closer together than
// the clock's resolution.
TEST(XCommon, TheClockIsTheOsLayersMonotonicClock) {
    const double before = os::monotonicSeconds();
    const double t = XCommon::getHighPrecisionTime();
    const double after = os::monotonicSeconds();
    EXPECT_LE(before, t);
    EXPECT_LE(t, after);
}

// The tests from here on load textures and draw, so they need the running scene that the plain
// tests above do without.
class XCommonScene : public xuitest::XuiScene {};

TEST_F(XCommonScene, SpritesComeFromAFrameOrAFileOfThatName) {
    testsupport::LogCapture capture;
    const std::string file = xuitest::solidPicture("common_file.png", 8, 4, Color4B(255, 0, 0, 255));
    const std::string atlasFile = xuitest::solidPicture("common_atlas.png", 32, 32, Color4B(0, 255, 0, 255));
    Sprite* atlas = Sprite::create(atlasFile);
    ASSERT_NE(atlas, nullptr);
    // The frame's size of 10 x 6 differs from the 32 x 32 atlas and the 8 x 4 file, so the content
    // size tells which source a sprite came from.
    SpriteFrame* frame = SpriteFrame::createWithTexture(atlas->getTexture(), Rect(4, 4, 10, 6));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "frame_a");

    struct Case {
        std::string name;
        bool fromFrame;
        Size size;  // zero: no sprite
    } cases[] = {
        {"frame_a", true, Size(10, 6)},
        {file, true, Size(8, 4)},  // no such frame: the file
        {file, false, Size(8, 4)},
        {"frame_a", false, Size::ZERO},  // no such file
        {"missing.png", true, Size::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.fromFrame ? " frame" : " file"));
        // Both factories are asked for the same source, as they must find, or fail to find, the
        // same picture.
        Sprite* s = XCommon::createSprite(c.name, c.fromFrame);
        XScale9Sprite* n = XCommon::createSprite9S(c.name, Rect::ZERO, c.fromFrame);
        if (c.size.width == 0) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(s->getContentSize(), c.size);
        EXPECT_EQ(n->getContentSize(), c.size);
    }
    // Updating in place switches the picture.
    Sprite* s = XCommon::createSprite(file, false);
    XCommon::updateSprite(s, "frame_a", true);
    EXPECT_TRUE(s->getTextureRect().equals(Rect(4, 4, 10, 6)));
    XScale9Sprite* n = XCommon::createSprite9S(file, Rect::ZERO, false);
    // The insets are measured within the frame, not the atlas: (1, 1, 8, 4) leaves a border of one
    // pixel inside 10 x 6.
    XCommon::updateSprite9S(n, "frame_a", Rect(1, 1, 8, 4), true);
    EXPECT_TRUE(n->getTextureRect().equals(Rect(4, 4, 10, 6)));
    EXPECT_TRUE(n->getCapInsets().equals(Rect(1, 1, 8, 4)));
    XCommon::updateSprite(nullptr, file, false);  // refused, no crash
    XCommon::updateSprite9S(nullptr, file, Rect::ZERO, false);
    // The frame cache is shared by the whole process, so the name is taken out again for the tests
    // that follow.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("frame_a");
}

// Follows the grey program from the sprite to the cache and into the record of a drawn frame, then
// checks that switching grey off brings the usual sprite program back.
TEST_F(XCommonScene, GreyIsAProgramOfItsOwnBuiltOnceAndNamedInTheRecord) {
    const std::string file = xuitest::solidPicture("common_grey.png", 8, 8, Color4B(255, 0, 0, 255));
    Sprite* s = Sprite::create(file);
    s->setPosition(Vec2(50, 50));
    scene->addChild(s);
    XCommon::makeGrey(s, true);
    // Looked up after the first makeGrey, so the program is expected in the cache under its name
    // by then.
    GLProgram* grey = GLProgramCache::getInstance()->getGLProgram(XCommon::GREY_PROGRAM_NAME);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(s->getGLProgram(), grey);
    Sprite* t = Sprite::create(file);
    XCommon::makeGrey(t, true);
    EXPECT_EQ(t->getGLProgram(), grey);  // the cached one
    frame();
    bool seen = false;
    // Looks for the draw command of this sprite by node id, since other nodes may have commands in
    // the same frame.
    for (const GLRecord& e : GL::getRecord())
        if (e.type == GLRecord::Type::Command && e.nodeId == s->_ID) seen = e.name == XCommon::GREY_PROGRAM_NAME;
    EXPECT_TRUE(seen);
    XCommon::makeGrey(s, false);
    EXPECT_EQ(s->getGLProgram()->getName(), GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    XCommon::makeGrey(nullptr, true);  // nothing
}

}  // namespace

// The rich text's layout by estimated widths: width units per UTF-16 unit
// times an average glyph width, line feeds, the line limit, the labels and
// line positions the estimate gives, cuts that keep surrogate pairs whole,
// and a layout after a script took the renderers' container away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/CCLabel.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/ccUTF8.h"
#include "ui/UIRichText.h"

using namespace cocos2d;
using ui::RichText;

namespace {

const char* const kFont = "DejaVu Sans";
const float kSize = 20;

// Each placed renderer as "text@x,y" (labels) in the container.
std::vector<std::string> placed(RichText* r) {
    std::vector<std::string> out;
    for (Node* n : r->getRenderersContainer()->getChildren()) {
        auto* l = dynamic_cast<Label*>(n);
        out.push_back((l ? l->getString() : std::string("node")) + "@" +
                      std::to_string(static_cast<int>(n->getPositionX() + 0.5f)) + "," +
                      std::to_string(static_cast<int>(n->getPositionY() + 0.5f)));
    }
    return out;
}

class RichTextLayout : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // A fixed-width rich text of one text element, laid out.
    RichText* layout(const std::string& text, float widthInAverages, int limit = 0) {
        RichText* r = RichText::create();
        r->ignoreContentAdaptWithSize(false);
        r->setContentSize(Size(widthInAverages * avg(), 200));
        r->setLimitMaxLine(limit);
        r->pushBackElement(ui::RichElementText::create(1, Color3B(10, 20, 30), 200, text, kFont, kSize));
        r->formatText();
        return r;
    }
    static float avg() { return RichText::averageGlyphWidth(kFont, kSize); }
    static int lineHeight() {
        return static_cast<int>(Label::createWithSystemFont("a", kFont, kSize)->getContentSize().height + 0.5f);
    }
};

TEST_F(RichTextLayout, WidthUnitsFollowTheRangeTable) {
    struct Case {
        char16_t unit;
        int units;
    } cases[] = {
        {u'a', 1},    {u'\n', 1},   {0x4DFF, 2},  {0x4E00, 2},  {0x9FBF, 2},  {0x9FC0, 1},  {0x2E7F, 1},
        {0x2E80, 2},  {0x2FDF, 2},  {0x2FE0, 1},  {0x2FF0, 2},  {0x30FF, 2},  {0x3100, 2},  {0x31BF, 2},
        {0x31C0, 2},  {0xABFF, 1},  {0xAC00, 2},  {0xD7AF, 2},  {0xD7B0, 1},  {0xF900, 2},  {0xFAFF, 2},
        {0xFE30, 2},  {0xFE4F, 2},  {0xFE50, 1},  {0xFF00, 1},  {0xFF01, 2},  {0xFF1F, 2},  {0xFF20, 1},
        {0x201B, 1},  {0x201C, 2},  {0x201D, 2},  {0x201E, 1},  {0x2026, 2},  {0x2116, 2},  {0x3002, 2},
        {0xD83D, 1},  {0xDE00, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RichText::glyphWidthUnits(c.unit), c.units) << std::hex << int(c.unit);
    EXPECT_FLOAT_EQ(RichText::measureTextUnits(u"a中。"), 5);
    // The budget is the unit count times the fraction, plus a tenth, cut down.
    EXPECT_EQ(RichText::findCutIndex(u"abcd", 0), 0u);
    EXPECT_EQ(RichText::findCutIndex(u"abcd", 1), 4u);
    EXPECT_EQ(RichText::findCutIndex(u"abcd", 0.5f), 2u);
    EXPECT_EQ(RichText::findCutIndex(u"abcd", 0.2f), 0u);
    EXPECT_EQ(RichText::findCutIndex(u"abcd", 0.23f), 1u);
    EXPECT_EQ(RichText::findCutIndex(u"中中中", 0.5f), 1u);
}

TEST_F(RichTextLayout, TheAverageIsMeasuredOncePerFontAndIntegerSize) {
    ASSERT_GT(avg(), 0);
    const float tahoma = RichText::averageGlyphWidth("tahoma", 20);
    EXPECT_FLOAT_EQ(tahoma, Label::createWithSystemFont("abcde", "tahoma", 20)->getContentSize().width / 5);
    const float capital = RichText::averageGlyphWidth("Tahoma", 20);
    EXPECT_FLOAT_EQ(capital, Label::createWithSystemFont("aBcDe", "Tahoma", 20)->getContentSize().width / 5);
    EXPECT_NE(tahoma, capital);
    // 30.9 is cached under 30, so it answers the size-30 measure.
    const float at30 = RichText::averageGlyphWidth(kFont, 30);
    EXPECT_FLOAT_EQ(RichText::averageGlyphWidth(kFont, 30.9f), at30);
    EXPECT_NE(Label::createWithSystemFont("aBcDe", kFont, 30.9f)->getContentSize().width / 5, at30);
}

TEST_F(RichTextLayout, RunsBreakByTheEstimateAtLineFeedsAndTheLineLimit) {
    const int h = lineHeight();
    const std::string y1 = std::to_string(200 - h), y2 = std::to_string(200 - 2 * h);
    struct Case {
        const char* name;
        std::string text;
        float width;
        int limit;
        std::vector<std::string> labels;
        int lines;
    } cases[] = {
        {"three letters fit", "abc", 10, 0, {"abc@0," + y1}, 1},
        {"six CJK cut after five", "一二三四五六", 10, 0, {"一二三四五@0," + y1, "六@0," + y2}, 2},
        {"letter, line feed, letter", "a\nb", 10, 0, {"a@0," + y1, "b@0," + y2}, 2},
        // The empty line between counts as a line of height 0.
        {"two line feeds leave an empty line", "a\n\nb", 10, 0, {"a@0," + y1, "b@0," + y2}, 3},
        {"line limit two", "abcdefghij", 2, 2, {"ab@0," + y1, "cd@0," + y2}, 3},
        {"width zero gives nothing", "abc", 0, 0, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichText* r = layout(c.text, c.width, c.limit);
        EXPECT_EQ(placed(r), c.labels);
        EXPECT_EQ(r->getLineCount(), c.lines);
    }
    // Two lines of a five-line text: the text is two lines high; the widest line sets the width.
    RichText* limited = layout("abcdefghij", 2, 2);
    EXPECT_EQ(static_cast<int>(limited->getVirtualRendererSize().height + 0.5f), 2 * h);
    RichText* cut = layout("一二三四五六", 10, 0);
    EXPECT_FLOAT_EQ(cut->getVirtualRendererSize().width,
                    Label::createWithSystemFont("一二三四五", kFont, kSize)->getContentSize().width);
    EXPECT_EQ(cut->getContentSize(), Size(10 * avg(), 200));
}

TEST_F(RichTextLayout, ALineFeedAfterAnExactlyFullLineAddsNoEmptyLine) {
    RichText* r = layout("ab\ncd", 2);
    const int h = lineHeight();
    EXPECT_EQ(placed(r), (std::vector<std::string>{"ab@0," + std::to_string(200 - h), "cd@0," + std::to_string(200 - 2 * h)}));
}

TEST_F(RichTextLayout, IgnoringTheSizeEachElementIsOneRendererOnOneLine) {
    RichText* r = RichText::create();
    r->ignoreContentAdaptWithSize(true);
    r->setLimitMaxLine(1);
    r->pushBackElement(ui::RichElementText::create(1, Color3B(1, 2, 3), 255, "one\ntwo", kFont, kSize));
    Node* custom = Node::create();
    custom->setContentSize(Size(7, 50));
    r->pushBackElement(ui::RichElementCustomNode::create(2, Color3B(4, 5, 6), 128, custom));
    r->pushBackElement(ui::RichElementText::create(3, Color3B(1, 2, 3), 255, "three", kFont, kSize));
    r->formatText();
    const auto& kids = r->getRenderersContainer()->getChildren();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids.at(1), custom);
    EXPECT_EQ(custom->getColor(), Color3B(4, 5, 6));
    EXPECT_EQ(custom->getOpacity(), 128);
    const float w0 = kids.at(0)->getContentSize().width;
    EXPECT_EQ(custom->getPosition(), Vec2(w0, 0));
    EXPECT_EQ(kids.at(2)->getPosition(), Vec2(w0 + 7, 0));
    EXPECT_EQ(r->getContentSize(), Size(w0 + 7 + kids.at(2)->getContentSize().width, 50));
    EXPECT_EQ(r->getRenderersContainer()->getPosition(), Vec2(r->getContentSize().width / 2, 25));
    // Only a change of elements (or of the ignore switch) asks for a new layout.
    r->setVerticalSpace(5);
    r->formatText();
    EXPECT_EQ(r->getRenderersContainer()->getChildren().size(), 3u);
    r->removeElement(0);
    r->formatText();
    EXPECT_EQ(r->getRenderersContainer()->getChildren().size(), 2u);
}

TEST_F(RichTextLayout, LabelsTakeTheElementsColourAndOpacity) {
    RichText* r = layout("abc", 10);
    auto* l = dynamic_cast<Label*>(r->getRenderersContainer()->getChildren().at(0));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(l->getOpacity(), 200);
    EXPECT_EQ(l->getLocalZOrder(), 1);
    EXPECT_EQ(r->getDescription(), "RichText");
}

// Width units still count each half of a pair; only where a run is cut
// moves, so every label holds whole characters and the labels joined give
// the run back.
TEST_F(RichTextLayout, CutsNeverPartASurrogatePair) {
    const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    struct Case {
        std::string run;
        float from, to;  // widths tried, in points
    } cases[] = {
        {"ab" + face + "cd", 38, 48},
        // Narrower than one unit: each line's forced first cut takes the whole pair.
        {face + face + face, avg() / 2, avg() / 2},
        {"a" + face + face + "b", avg() / 2, 3.5f * avg()},
    };
    for (const Case& c : cases) {
        for (float width = c.from; width <= c.to; width += 1) {
            SCOPED_TRACE(c.run + " at " + std::to_string(width));
            RichText* r = RichText::create();
            r->ignoreContentAdaptWithSize(false);
            r->setContentSize(Size(width, 400));
            r->pushBackElement(ui::RichElementText::create(1, Color3B::WHITE, 255, c.run, kFont, kSize));
            r->formatText();
            std::string joined;
            for (Node* n : r->getRenderersContainer()->getChildren()) {
                auto* l = dynamic_cast<Label*>(n);
                ASSERT_NE(l, nullptr);
                std::u16string units;
                EXPECT_TRUE(StringUtils::UTF8ToUTF16(l->getString(), units)) << "a lone half in " << l->getString();
                EXPECT_FALSE(l->getString().empty());
                joined += l->getString();
            }
            EXPECT_EQ(joined, c.run);
        }
    }
}

// The container of the renderers is an ordinary child, so a script can take
// it away; the rich text keeps it and lays out into it all the same.
TEST_F(RichTextLayout, ALayoutAfterTheContainerWasTakenAwayStillLaysOutIntoIt) {
    const struct {
        const char* name;
        void (*take)(RichText*);
    } removals[] = {
        {"removeAllChildren", [](RichText* r) { r->removeAllChildren(); }},
        {"removeChildByTag -1", [](RichText* r) { r->removeChildByTag(-1); }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        RichText* r = RichText::create();
        r->retain();
        r->ignoreContentAdaptWithSize(true);
        r->pushBackElement(ui::RichElementText::create(1, Color3B::WHITE, 255, "abc", kFont, kSize));
        r->formatText();
        Node* container = r->getRenderersContainer();
        removal.take(r);
        EXPECT_EQ(container->getParent(), nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        // A widget made now would take the memory of a container freed above.
        Node* probe = ui::Widget::create();
        r->pushBackElement(ui::RichElementText::create(2, Color3B::WHITE, 255, "de", kFont, kSize));
        r->formatText();
        EXPECT_EQ(probe->getChildrenCount(), 0);
        ASSERT_EQ(r->getRenderersContainer(), container);
        EXPECT_EQ(container->getChildrenCount(), 2);
        EXPECT_GT(r->getContentSize().width, 0);
        // And the next frame's visit, which lays out a changed text first.
        r->removeElement(0);
        r->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
        EXPECT_EQ(container->getChildrenCount(), 1);
        EXPECT_EQ(probe->getChildrenCount(), 0);
        r->release();
    }
}

}  // namespace

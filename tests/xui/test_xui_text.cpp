// The text widget: font kind, lazy size, underline, dimensions, effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCDrawNode.h"
#include "2d/CCLabel.h"
#include "XuiPictures.h"
#include "ui/xui/XText.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class XuiText : public xuitest::PictureScene {};

TEST_F(XuiText, TheFontTestChoosesTtfOrSystemFontAndDimensionsAreTruncated) {
    struct Case {
        const char* font;
        bool system;
    } cases[] = {{kDejaVu, false}, {"DejaVu Sans", true}, {"/no/such/font.ttf", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        XText* t = XText::create("abc", c.font, 20, Size(100.7f, 40.2f), 1, 2);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isSystemFont(), c.system);
        EXPECT_EQ(t->getFontName(), c.font);
        EXPECT_EQ(t->getFontSize(), 20);
        EXPECT_EQ(t->getDimensions(), Size(100, 40));
        EXPECT_EQ(t->getHorizontalAlignment(), 1);
        EXPECT_EQ(t->getVerticalAlignment(), 2);
        EXPECT_EQ(t->getString(), "abc");
        if (!c.system) {
            EXPECT_FLOAT_EQ(t->getLabel()->getTTFConfig().fontSize, 20);
        }
        EXPECT_EQ(t->getDescription(), "XText");
    }
    // Switching kinds by name; a TTF after a plain create keeps a drawable size.
    XText* t = XText::create();
    t->setString("abc");
    t->setFontName(kDejaVu);
    EXPECT_FALSE(t->isSystemFont());
    EXPECT_GT(t->getLabel()->getTTFConfig().fontSize, 0);
    EXPECT_GT(t->getContentSize().width, 0);
    t->setFontSize(30);
    EXPECT_FLOAT_EQ(t->getLabel()->getTTFConfig().fontSize, 30);
    t->setFontName("DejaVu Sans");
    EXPECT_TRUE(t->isSystemFont());
    EXPECT_EQ(t->getFontName(), "DejaVu Sans");
}

TEST_F(XuiText, TheSizeFollowsTheLabelLazilyAndOnlyTheNamedChangesMarkIt) {
    XText* t = XText::create("ab", kDejaVu, 20);
    EXPECT_TRUE(t->isContentDirty());
    const Size before = t->getContentSize();
    EXPECT_FALSE(t->isContentDirty());
    EXPECT_EQ(before, t->getLabel()->getContentSize());
    EXPECT_EQ(t->getLabel()->getPosition(), Vec2(before.width / 2, before.height / 2));
    t->setString("abcdef");
    EXPECT_TRUE(t->isContentDirty());
    const Size after = t->getContentSize();
    EXPECT_GT(after.width, before.width);

    // Changes that do not mark it.
    struct Change {
        const char* name;
        std::function<void(XText*)> apply;
        bool marks;
    } changes[] = {
        {"dimensions", [](XText* x) { x->setDimensions(Size(300, 0)); }, false},
        {"alignment", [](XText* x) { x->setHorizontalAlignment(2); }, false},
        {"text colour", [](XText* x) { x->setTextColor(Color4B(1, 2, 3, 4)); }, false},
        {"colour", [](XText* x) { x->setColor(Color3B(9, 9, 9)); }, false},
        {"ignore size", [](XText* x) { x->setIgnoreSize(false); }, false},
        {"font size", [](XText* x) { x->setFontSize(22); }, true},
        {"underline", [](XText* x) { x->setUnderLine(false); }, true},
        {"shadow", [](XText* x) { x->enableShadow(); }, true},
        {"outline", [](XText* x) { x->enableOutline(Color4B(0, 0, 0, 255), 2); }, true},
        {"glow", [](XText* x) { x->enableGlow(Color4B(255, 0, 0, 255)); }, true},
        {"no effect", [](XText* x) { x->disableEffect(); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        t->getContentSize();
        c.apply(t);
        EXPECT_EQ(t->isContentDirty(), c.marks);
    }
    // The effects reach the label.
    t->enableOutline(Color4B(0, 0, 0, 255), 2);
    EXPECT_EQ(t->getLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    t->enableShadow();
    EXPECT_EQ(t->getLabel()->getShadowOffset(), Size(2, -2));
    EXPECT_EQ(t->getLabel()->getTextColor(), Color4B(1, 2, 3, 4));

    // Ignore-size keeps what it was given; a frame refreshes a dirty widget.
    t->setIgnoreSize(true);
    t->setContentSize(Size(10, 10));
    scene->addChild(t);
    t->setString("a much longer text than before");
    frame();
    EXPECT_FALSE(t->isContentDirty());
    EXPECT_EQ(t->getContentSize(), Size(10, 10));
}

TEST_F(XuiText, TheUnderlineFollowsAlignmentAndWidthAtTheNextRefresh) {
    struct Case {
        int vAlignment;
        float y;  // below the label's top edge when > 0, or 0: at the bottom
    } cases[] = {{0, 20}, {1, -1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vAlignment);
        XText* t = XText::create("Underlined", kDejaVu, 20, Size::ZERO, 0, c.vAlignment);
        t->setUnderLine(true);
        const Size size = t->getContentSize();
        DrawNode* line = t->getUnderLineNode();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getLocalZOrder(), -1);
        t->setPosition(0, 0);
        scene->addChild(t);
        frame();
        float expected = c.y > 0 ? size.height - 20 : c.y == 0 ? 0 : (size.height - 20) / 2;
        bool found = false;
        for (const GLRecord& e : GL::getRecord()) {
            if (e.type != GLRecord::Type::Command || e.nodeClass != "cocos2d::DrawNode" || e.triangles.empty()) continue;
            float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
            for (const V3F_C4B_T2F& v : e.triangles) {
                minY = std::min(minY, v.vertices.y);
                maxY = std::max(maxY, v.vertices.y);
                minX = std::min(minX, v.vertices.x);
                maxX = std::max(maxX, v.vertices.x);
            }
            // A segment of radius 1 from (0, y) to (width, y), in world space
            // with the widget's bottom-left at (-w/2, -h/2).
            EXPECT_NEAR((minY + maxY) / 2 + size.height / 2, expected, 1e-3);
            EXPECT_NEAR(maxX - minX, size.width + 2, 1e-3);
            found = true;
        }
        EXPECT_TRUE(found);
        t->removeFromParent();
    }
    // Off clears the line but keeps the node.
    XText* t = XText::create("x", kDejaVu, 20);
    t->setUnderLine(true);
    t->getContentSize();
    DrawNode* line = t->getUnderLineNode();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->getTriangles().empty());
    t->setUnderLine(false);
    t->getContentSize();
    EXPECT_EQ(t->getUnderLineNode(), line);
    EXPECT_TRUE(line->getTriangles().empty());
    scene->addChild(t);
    frame();
    for (const GLRecord& e : GL::getRecord())
        EXPECT_FALSE(e.type == GLRecord::Type::Command && e.nodeClass == "cocos2d::DrawNode" && !e.triangles.empty());
    // On again: the line takes the label's colour at the refresh after a
    // colour change, not at the change.
    t->setUnderLine(true);
    t->getContentSize();
    ASSERT_FALSE(line->getTriangles().empty());
    EXPECT_EQ(line->getTriangles()[0].colors, Color4B(255, 255, 255, 255));
    t->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(line->getTriangles()[0].colors, Color4B(255, 255, 255, 255));
    t->setString("y");
    t->getContentSize();
    EXPECT_EQ(line->getTriangles()[0].colors, Color4B(255, 0, 0, 255));
}

// A text of the same size as the last one (a counter) leaves the widget's
// size and the label's place as they are, which the refresh then keeps:
// every frame draws what a fresh widget of that text at that place draws,
// also after the widget moved, after a text of another size, and after the
// label was moved by hand (the refresh centres it again).
TEST_F(XuiText, ATextOfTheSameSizeDrawsWhatAFreshWidgetDraws) {
    XText* counter = XText::create("0000", kDejaVu, 20);
    counter->setPosition(100, 80);
    counter->getLabel()->setTag(1);
    scene->addChild(counter);
    frame();
    struct Step {
        const char* text;
        std::function<void()> before;
    } steps[] = {
        {"1234", [] {}},
        {"9876", [] {}},
        {"5555", [&] { counter->setPosition(140.5f, 60.25f); }},
        {"12", [] {}},
        {"34", [] {}},
        {"56", [&] { counter->getLabel()->setPosition(3, 4); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        const Size before = counter->getContentSize();
        s.before();
        counter->setString(s.text);
        XText* fresh = XText::create(s.text, kDejaVu, 20);
        fresh->setPosition(counter->getPosition());
        fresh->getLabel()->setTag(2);
        scene->addChild(fresh);
        frame();
        std::vector<V3F_C4B_T2F_Quad> ours, theirs;
        for (const GLRecord& e : GL::getRecord()) {
            if (e.type != GLRecord::Type::Command || e.nodeClass != "cocos2d::Label") continue;
            auto& into = e.nodeTag == 1 ? ours : theirs;
            into.insert(into.end(), e.quads.begin(), e.quads.end());
        }
        ASSERT_EQ(ours.size(), std::string(s.text).size());
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(0, memcmp(ours.data(), theirs.data(), ours.size() * sizeof(ours[0])));
        EXPECT_EQ(counter->getContentSize(), fresh->getContentSize());
        EXPECT_EQ(counter->getLabel()->getPosition(), fresh->getLabel()->getPosition());
        EXPECT_EQ(counter->getContentSize() == before, std::string(s.text) != "12");
        fresh->removeFromParent();
    }
}

TEST_F(XuiText, FlipsTurnTheLabel) {
    XText* t = XText::create("flip", kDejaVu, 20);
    t->setFlippedX(true);
    EXPECT_FLOAT_EQ(t->getLabel()->getScaleX(), -1);
    t->setFlippedY(true);
    EXPECT_FLOAT_EQ(t->getLabel()->getScaleY(), -1);
    t->setFlippedX(false);
    EXPECT_FLOAT_EQ(t->getLabel()->getScaleX(), 1);
}

}  // namespace

// The clipping layout: its background layer and its scissor rectangles, as
// the headless record shows them in frame pixels (two per design point).
#include "ContainerScene.h"
#include "ui/xui/XLayout.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Lines;

namespace {

class LayoutTest : public xuitest::ContainerScene {};

// Gives the layout a background colour because that is what makes it draw: without the layer, the
// scissor boxes in the traces below would have no "draw 1" between them.
XLayout* clipping(float x, float y, float w, float h, Color3B colour) {
    XLayout* l = XLayout::create(w, h);
    l->setPosition(Vec2(x, y));
    l->setClippingEnabled(true);
    l->setBackGroundColor(colour);
    return l;
}

TEST_F(LayoutTest, BackgroundLayerIsMadeOnFirstUseAndKeptOnlyByTheInnerRemoval) {
    XLayout* l = XLayout::create(40, 30);
    // With no layer the getters answer black and opacity 0. They must not create a layer as a side
    // effect, or reading a colour would change the child count.
    EXPECT_EQ(l->getBackGroundColor(), Color3B(0, 0, 0));
    EXPECT_EQ(l->getBackGroundColorOpacity(), 0);
    EXPECT_EQ(l->getChildrenCount(), 0) << "asking made a layer";

    l->setBackGroundColorOpacity(100);  // the layer's default colour, this opacity
    ASSERT_EQ(l->getChildrenCount(), 1);
    Node* layer = l->getChildren().at(0);
    EXPECT_EQ(layer->getContentSize(), Size(40, 30));
    // Order -1 puts the layer before children of the default order 0, so it is drawn behind them.
    // Its tag is cocos2d's value for an untagged node, so a search by tag does not single it out.
    EXPECT_EQ(layer->getLocalZOrder(), -1);
    EXPECT_EQ(layer->getTag(), -1);
    EXPECT_EQ(l->getBackGroundColor(), Color3B(0, 0, 0));
    EXPECT_EQ(l->getBackGroundColorOpacity(), 100);
    l->setContentSize(Size(60, 50));
    EXPECT_EQ(layer->getContentSize(), Size(60, 50)) << "the layer follows the layout's size";

    l->setBackGroundColor(Color3B(1, 2, 3));
    l->addChild(Node::create());
    l->addChild(Node::create());
    l->removeAllChildrenExInner(true);
    ASSERT_EQ(l->getChildrenCount(), 1);
    EXPECT_EQ(l->getChildren().at(0), layer);
    EXPECT_EQ(l->getBackGroundColor(), Color3B(1, 2, 3));

    // Unlike the call above, this one takes the background layer too, and the getters fall back to
    // the answers they gave before a layer existed.
    l->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(l->getChildrenCount(), 0);
    EXPECT_EQ(l->getBackGroundColorOpacity(), 0);
    EXPECT_EQ(l->getBackGroundColor(), Color3B(0, 0, 0));
    EXPECT_EQ(l->getDescription(), "XLayout");
    EXPECT_EQ(l->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(LayoutTest, NestedClippingIntersectsThenRestoresTheOuterBoxThenSwitchesOff) {
    XLayout* outer = clipping(10, 20, 200, 100, Color3B(255, 0, 0));
    // Reaches 50 points past the outer's right edge and above its top.
    XLayout* inner = clipping(150, 50, 100, 100, Color3B(0, 255, 0));
    outer->addChild(inner);
    XLayout* sibling = XLayout::create(10, 10);  // drawn after both, unclipped
    sibling->setBackGroundColor(Color3B(0, 0, 255));
    sibling->setPosition(Vec2(300, 300));
    scene->addChild(outer);
    scene->addChild(sibling);
    frame();
    // In points, the inner layout starts at (160, 70) and would end at (260, 170). The outer ends
    // at (210, 120), so 50 x 50 is left, which is 320,140,100,100 in pixels. The outer's box is
    // set again after the inner one, so that anything the outer still has to draw is cut
    // correctly, and the test goes off before the sibling.
    EXPECT_EQ(scissorTrace(), (Lines{"on", "box 20,40,400,200", "draw 1", "box 320,140,100,100", "draw 1",
                                     "box 20,40,400,200", "off", "draw 1"}));

    // Moving the outer layout moves both rectangles.
    outer->setPosition(Vec2(0, 0));
    frame();
    EXPECT_EQ(scissorTrace(), (Lines{"on", "box 0,0,400,200", "draw 1", "box 300,100,100,100", "draw 1",
                                     "box 0,0,400,200", "off", "draw 1"}));

    // An invisible clipping layout queues nothing at all.
    outer->setVisible(false);
    frame();
    // The one draw left is the sibling's; the inner layout goes with its hidden parent.
    EXPECT_EQ(scissorTrace(), (Lines{"draw 1"}));
}

TEST_F(LayoutTest, ClipRectanglesAreCutToTheParentAndNeverNegative) {
    // The expected origin is the larger of the two left (or bottom) edges, and a size stops at 0.
    // "Wholly left" spans 50 to 70 against a parent from 100 to 200: the origin becomes 100 and
    // the width 70 - 100 is raised to 0. "Wholly right" keeps its own origin of 250, past the
    // parent's edge.
    struct Case {
        const char* name;
        Vec2 position;  // inside the parent at (100, 100) sized 100 x 50
        Size size;
        float scale;
        // In world points, not in the frame pixels of the scissor trace.
        Rect expected;
    } cases[] = {
        {"inside", Vec2(10, 10), Size(20, 20), 1, Rect(110, 110, 20, 20)},
        {"over the left and bottom", Vec2(-10, -5), Size(30, 30), 1, Rect(100, 100, 20, 25)},
        {"over the right and top", Vec2(90, 40), Size(30, 30), 1, Rect(190, 140, 10, 10)},
        {"wholly left", Vec2(-50, 10), Size(20, 20), 1, Rect(100, 110, 0, 20)},
        {"wholly right", Vec2(150, 10), Size(20, 20), 1, Rect(250, 110, 0, 20)},
        {"wholly below", Vec2(10, -40), Size(20, 20), 1, Rect(110, 100, 20, 0)},
        {"scaled", Vec2(10, 10), Size(20, 10), 2, Rect(110, 110, 40, 20)},
    };
    XLayout* parent = clipping(100, 100, 100, 50, Color3B(255, 0, 0));
    scene->addChild(parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XLayout* child = XLayout::create(c.size.width, c.size.height);
        child->setClippingEnabled(true);
        child->setScale(c.scale);
        child->setPosition(c.position);
        parent->addChild(child);
        // No frame is drawn between adding the child and this call, so the rectangle has to be
        // right without a visit.
        const Rect r = child->worldClipRect();
        EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y);
        EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height);
        child->removeFromParent();
    }
    // Without a clipping ancestor the rectangle is the layout's own.
    parent->setClippingEnabled(false);
    // Larger than the 100 x 50 parent, so a cut by a parent that no longer clips would show in the
    // size.
    XLayout* free = XLayout::create(300, 300);
    free->setClippingEnabled(true);
    parent->addChild(free);
    const Rect r = free->worldClipRect();
    EXPECT_EQ(r.size, Size(300, 300));
}

TEST_F(LayoutTest, ASizeChangeRefreshesTheRectangle) {
    XLayout* l = clipping(0, 0, 50, 50, Color3B(255, 0, 0));
    scene->addChild(l);
    // This first reading matters: a rectangle kept from it and not refreshed would still be 50 x
    // 50 below.
    EXPECT_EQ(l->worldClipRect().size, Size(50, 50));
    l->setContentSize(Size(70, 20));
    EXPECT_EQ(l->worldClipRect().size, Size(70, 20));
}

}  // namespace

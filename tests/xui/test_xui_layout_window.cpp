// Clipping seen as pixels: nested clipping layouts drawn in a real window
// (Xvfb, Mesa's software GL) and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "ui/xui/XLayout.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

XLayout* coloured(float x, float y, float w, float h, Color3B colour, bool clip) {
    XLayout* l = XLayout::create(w, h);
    l->setPosition(Vec2(x, y));
    l->setBackGroundColor(colour);
    l->setClippingEnabled(clip);
    return l;
}

TEST(XuiClipWindow, NestedClippingLayoutsDrawNothingOutsideTheirRectangles) {
    SKIP_WITHOUT_DISPLAY();
    GLView* view = testsupport::openView("clip", Rect(0, 0, 200, 100), true);
    if (!view) GTEST_SKIP() << "no GL window could be made";

    // outer clips to (20, 10, 100, 60); its green child covers far more;
    // the inner clipping layout (blue) is cut to (90, 50, 30, 20).
    Node* root = new Node();
    XLayout* outer = coloured(20, 10, 100, 60, Color3B(255, 0, 0), true);
    outer->addChild(coloured(-50, -50, 300, 300, Color3B(0, 255, 0), false));
    outer->addChild(coloured(70, 40, 100, 100, Color3B(0, 0, 255), true));
    root->addChild(outer);
    // Drawn after the outer layout: the scissor test is off again.
    root->addChild(coloured(150, 80, 20, 20, Color3B(255, 255, 255), false));

    testsupport::drawFrame(view, root);

    struct Probe {
        int x, y;
        Color4B expected;
    } probes[] = {
        {25, 15, Color4B(0, 255, 0, 255)},     // inside outer: the child
        {115, 20, Color4B(0, 255, 0, 255)},    // inside outer, right of the inner layout
        {95, 55, Color4B(0, 0, 255, 255)},     // inside both
        {119, 69, Color4B(0, 0, 255, 255)},    // the intersection's last pixel
        {125, 55, Color4B(0, 0, 0, 255)},      // the inner layout, outside outer
        {95, 75, Color4B(0, 0, 0, 255)},       // above outer
        {10, 5, Color4B(0, 0, 0, 255)},        // the child, left of and below outer
        {120, 30, Color4B(0, 0, 0, 255)},      // the first pixel right of outer
        {160, 90, Color4B(255, 255, 255, 255)} // unclipped after the layouts
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE("pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
        const Color4B c = GL::readPixel(p.x, p.y);
        EXPECT_NEAR(c.r, p.expected.r, 3);
        EXPECT_NEAR(c.g, p.expected.g, 3);
        EXPECT_NEAR(c.b, p.expected.b, 3);
    }
    EXPECT_FALSE(GL::isScissorEnabled());

    root->release();
    testsupport::closeView(view);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace

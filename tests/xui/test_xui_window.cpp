// A button pressed by injected touches in a real window (Xvfb, Mesa's
// software GL), its pixels read back; and the grey program's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/CCDirector.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "support/InputScene.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XImage.h"
#include "xui/XuiFixture.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

// Needs a real GL window. The window and the design resolution are both 240x160, so one design
// unit is one pixel, and a node's position can be passed unchanged to step() and pixelAt().
class XuiWindow : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        // The display check comes before the window is created, so a machine without a display
        // skips the test instead of failing it.
        SKIP_WITHOUT_DISPLAY();
        GLView* v = GLView::createWithRect("xui-window", Rect(0, 0, 240, 160));
        if (!v || v->isHeadless()) GTEST_SKIP() << "no GL window could be made";
        v->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);
        start(v);
    }
    // gtest runs TearDown even when SetUp skipped, so stop() is also reached without a start()
    // before it.
    void TearDown() override { stop(); }

    // Queues one touch and runs a frame so that it is handled before returning. A full press takes
    // two calls, BEGAN then ENDED.
    void step(TouchInput::Phase phase, float x, float y) {
        TouchInput t;
        t.phase = phase;
        t.point = Vec2(x, y);
        view->queueInjectedTouches({{t}});
        frame();
    }
    // The scene drawn into the back buffer, left there to be read.
    Color4B pixelAt(int x, int y) {
        // Draws anew on every call, so changes made since the last frame, such as setGrey(), show
        // in the pixel read.
        testsupport::drawFrame(view, scene);
        return GL::readPixel(x, y);
    }
    static void expectColour(Color4B got, int r, int g, int b) {
        // Each channel may be off by 3 of 255, which leaves room for rounding in blending and in
        // the shader.
        EXPECT_NEAR(got.r, r, 3);
        EXPECT_NEAR(got.g, g, 3);
        EXPECT_NEAR(got.b, b, 3);
    }
};

TEST_F(XuiWindow, AButtonPressedByAnInjectedTouchShowsItsSelectedPicture) {
    const std::string red = xuitest::solidPicture("win_red.png", 60, 30, Color4B(255, 0, 0, 255));
    const std::string green = xuitest::solidPicture("win_green.png", 60, 30, Color4B(0, 255, 0, 255));
    XButton* b = XButton::create(red, green, "", false);
    // y = 80 is half the window height, so the touch hits the button whichever way y is counted.
    b->setPosition(Vec2(60, 80));
    scene->addChild(b);
    int clicks = 0;
    b->addClickEventListener([&](Ref*) { ++clicks; });
    expectColour(pixelAt(60, 80), 255, 0, 0);
    step(TouchInput::Phase::BEGAN, 60, 80);
    expectColour(pixelAt(60, 80), 0, 255, 0);
    step(TouchInput::Phase::ENDED, 60, 80);
    // The release must bring the normal picture back as well as give exactly one click for the
    // whole press.
    expectColour(pixelAt(60, 80), 255, 0, 0);
    EXPECT_EQ(clicks, 1);
    // Outside the button the background shows.
    expectColour(pixelAt(150, 80), 0, 0, 0);
}

TEST_F(XuiWindow, GreyGivesEachChannelFourTenthsOfTheSumAndTurnsBackOff) {
    // (100, 50, 200) -> 0.4 * 350 = 140; red (255, 0, 0) -> 102.
    const std::string mixed = xuitest::solidPicture("win_mixed.png", 40, 40, Color4B(100, 50, 200, 255));
    const std::string red = xuitest::solidPicture("win_red2.png", 40, 40, Color4B(255, 0, 0, 255));
    XImage* a = XImage::create(mixed, false);
    // The same grey is checked on a nine-slice image too. Both pictures are 40 wide and their
    // centres 100 apart, so neither covers the other's sample point.
    XImage* b = XImage::create9Sprite(red, Rect::ZERO, false);
    a->setPosition(Vec2(50, 80));
    b->setPosition(Vec2(150, 80));
    scene->addChild(a);
    scene->addChild(b);
    a->setGrey(true);
    b->setGrey(true);
    expectColour(pixelAt(50, 80), 140, 140, 140);
    expectColour(pixelAt(150, 80), 102, 102, 102);
    // Turning grey off must give back the exact source colours, which a grey pixel alone could
    // not: 140 fits any channels summing to 350.
    a->setGrey(false);
    b->setGrey(false);
    expectColour(pixelAt(50, 80), 100, 50, 200);
    expectColour(pixelAt(150, 80), 255, 0, 0);
    // A disabled button without a disabled picture is its normal one in grey.
    XButton* button = XButton::create(red, "", "", false);
    // Placed clear of both images, so the pixel read is the button's own.
    button->setPosition(Vec2(200, 30));
    scene->addChild(button);
    button->setEnabled(false);
    expectColour(pixelAt(200, 30), 102, 102, 102);
}

}  // namespace

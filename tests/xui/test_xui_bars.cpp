// The loading bar, the slider and the joystick, headless: values, the bar's
// texture rectangle in the record, injected touches and scheduler frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "2d/CCSprite.h"
#include "XuiPictures.h"
#include "ui/xui/XImage.h"
#include "ui/xui/XJoystick.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XSlider.h"

using namespace cocos2d;
using namespace cocos2d::xui;

namespace {

class XuiBars : public xuitest::PictureScene {};

TEST_F(XuiBars, APlainBarCutsItsPictureFromTheRightAndClampsThePercentage) {
    picture("bar200", 200, 20);
    XLoadingBar* bar = XLoadingBar::create("bar200", true);
    ASSERT_NE(bar, nullptr);
    bar->setPosition(240, 160);
    scene->addChild(bar);
    std::vector<float> heard;
    bar->addLoadingEventListener([&](Ref* sender, float p) {
        EXPECT_EQ(sender, bar);
        heard.push_back(p);
    });
    struct Case {
        float asked, shown, width;
    } cases[] = {{25, 25, 50}, {150, 100, 200}, {-5, 0, 0}, {62.5f, 62.5f, 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        heard.clear();
        bar->setPercent(c.asked);
        EXPECT_EQ(heard, std::vector<float>{c.shown});
        EXPECT_FLOAT_EQ(bar->getPercent(), c.shown);
        const Rect rect = bar->getBarImage()->getTextureRect();
        EXPECT_FLOAT_EQ(rect.origin.x, 0);
        EXPECT_FLOAT_EQ(rect.size.width, c.width);
        EXPECT_FLOAT_EQ(rect.size.height, 20);
        // The widget keeps the picture's size whatever is shown.
        EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    }
    // The current target again: nothing, even at another speed.
    heard.clear();
    bar->setPercent(62.5f);
    bar->setPercent(62.5f, 10);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(bar->isAnimating());

    // What is drawn: the left 50 of 200 pixels, from the bar's left edge.
    bar->setPercent(25);
    frame();
    auto quads = quadsOf("cocos2d::Sprite");
    ASSERT_EQ(quads.size(), 1u);
    const V3F_C4B_T2F_Quad& q = quads[0]->quads[0];
    EXPECT_FLOAT_EQ(q.bl.vertices.x, 140);
    EXPECT_FLOAT_EQ(q.br.vertices.x, 190);
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.25f);

    // A plain bar keeps its picture's size.
    bar->setContentSize(Size(50, 50));
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
}

TEST_F(XuiBars, AScale9BarStretchesToTheFilledWidthAndTellsOfResizes) {
    picture("bar9", 40, 20);
    XLoadingBar* bar = XLoadingBar::create("bar9", true);
    bar->setScale9Enabled(true);
    std::vector<float> heard;
    bar->addLoadingEventListener([&](Ref*, float p) { heard.push_back(p); });
    bar->setContentSize(Size(300, 30));
    EXPECT_EQ(heard, std::vector<float>{0});
    bar->setPercent(50);
    EXPECT_EQ(bar->getBarImage()->getContentSize(), Size(150, 30));
    heard.clear();
    bar->setContentSize(Size(100, 30));
    EXPECT_EQ(bar->getBarImage()->getContentSize(), Size(50, 30));
    bar->loadTexture("bar9", true);
    EXPECT_EQ(heard, (std::vector<float>{50, 50}));  // the resize and the load
}

TEST_F(XuiBars, TheGradualModeStepsAtItsSpeedReversesAndStopsOnTheTarget) {
    picture("bar100", 100, 10);
    XLoadingBar* bar = XLoadingBar::create("bar100", true);
    scene->addChild(bar);
    std::vector<float> heard;
    bar->addLoadingEventListener([&](Ref*, float p) { heard.push_back(p); });
    bar->setPercent(80, 40);
    EXPECT_FLOAT_EQ(bar->getPercent(), 80);
    EXPECT_FLOAT_EQ(bar->getRendererPercent(), 0);
    EXPECT_TRUE(heard.empty());
    frames(60);  // 1 s at 40 per second
    ASSERT_EQ(heard.size(), 60u);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_NEAR(heard[i] - heard[i - 1], 40.f / 60, 1e-3);
    EXPECT_NEAR(bar->getRendererPercent(), 40, 1e-2);

    // A target below the shown value turns the step round, in the same schedule.
    bar->setPercent(20, 40);
    EXPECT_TRUE(bar->isAnimating());
    heard.clear();
    frames(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_LT(heard[1], heard[0]);
    // A lower target still above the shown value keeps it rising to it.
    bar->setPercent(80, 40);
    bar->setPercent(70, 40);
    heard.clear();
    frames(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_GT(heard[0], 38);
    EXPECT_LT(heard[0], 40);
    frames(120);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_FLOAT_EQ(heard.back(), 70);  // exactly, not past it
    EXPECT_FLOAT_EQ(bar->getBarImage()->getTextureRect().size.width, 70);
    const size_t count = heard.size();
    frames(3);
    EXPECT_EQ(heard.size(), count);  // stopped
    // At once: the move in progress stops.
    bar->setPercent(10, 40);
    frames(1);
    bar->setPercent(30);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_FLOAT_EQ(bar->getRendererPercent(), 30);
}

// A slider 200 x 20 centred at (240, 160), so its left edge is at x 140.
class XuiSlider : public xuitest::PictureScene {
protected:
    void SetUp() override {
        PictureScene::SetUp();
        picture("ball", 20, 20);
        picture("progress", 200, 20);
        picture("track", 200, 20);
        slider = XSlider::create("ball", "progress", "track", true);
        ASSERT_NE(slider, nullptr);
        slider->setPosition(240, 160);
        scene->addChild(slider);
        slider->addSliderEventListener([this](Ref* sender, float p) {
            EXPECT_EQ(sender, slider);
            heard.push_back(p);
        });
        frame();
    }
    XSlider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(XuiSlider, SetPercentAlwaysTellsAndTheLimitsHold) {
    EXPECT_EQ(slider->getContentSize(), Size(200, 20));
    EXPECT_FLOAT_EQ(slider->getMinPercent(), 0);
    EXPECT_FLOAT_EQ(slider->getMaxPercent(), 100);
    slider->setPercent(50);
    slider->setPercent(50);
    EXPECT_EQ(heard, (std::vector<float>{50, 50}));
    EXPECT_EQ(slider->getBallImage()->getPosition(), Vec2(100, 10));

    struct Case {
        float min, max, asked, expected;
    } cases[] = {{20, 80, 95, 80}, {20, 80, 10, 20}, {0, 100, 150, 100}, {0, 100, -5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        slider->setMinPercent(0);
        slider->setMaxPercent(100);
        slider->setMinPercent(c.min);
        slider->setMaxPercent(c.max);
        slider->setPercent(c.asked);
        EXPECT_FLOAT_EQ(slider->getPercent(), c.expected);
    }
    slider->setMinPercent(0);
    slider->setMaxPercent(80);
    slider->setMinPercent(90);
    EXPECT_FLOAT_EQ(slider->getMinPercent(), 80);
    slider->setMinPercent(0);
    slider->setMaxPercent(150);
    EXPECT_FLOAT_EQ(slider->getMaxPercent(), 100);
    // Lowering the maximum below the value moves the ball and tells.
    slider->setPercent(90);
    heard.clear();
    slider->setMaxPercent(30);
    EXPECT_EQ(heard, std::vector<float>{30});
    EXPECT_FLOAT_EQ(slider->getBallImage()->getPositionX(), 60);
}

TEST_F(XuiSlider, ADragOfTheBallPutsTheValueUnderTheFingerWithinTheLimits) {
    slider->setMinPercent(20);
    slider->setMaxPercent(80);
    slider->setPercent(20);  // the ball at x 140 + 40 = 180
    heard.clear();
    // Begin on the ball, move to the middle, again to the same place (no
    // change, no event), past the right end, then release left of the bar.
    drag({Vec2(180, 160), Vec2(240, 160), Vec2(240, 160), Vec2(470, 160), Vec2(10, 160)});
    EXPECT_EQ(heard, (std::vector<float>{50, 80, 20}));
    EXPECT_FLOAT_EQ(slider->getPercent(), 20);
    EXPECT_FLOAT_EQ(slider->getBallImage()->getPositionX(), 40);

    // The ball grows while pressed.
    press(180, 160);
    EXPECT_FLOAT_EQ(slider->getBallImage()->getScaleX(), 1.1f);
    release(180, 160);
    EXPECT_FLOAT_EQ(slider->getBallImage()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getPercent(), 20);

    // A touch on the bar alone does nothing.
    heard.clear();
    drag({Vec2(300, 160), Vec2(320, 160), Vec2(330, 160)});
    EXPECT_TRUE(heard.empty());
    EXPECT_FLOAT_EQ(slider->getPercent(), 20);
}

// A listener that snaps the value sets it on its own slider: the slider
// takes the value but does not call the listener inside itself again, which
// would recurse without end. A drag snaps the same way.
TEST_F(XuiSlider, AListenerThatSetsItsOwnSlidersValueIsNotCalledInsideItself) {
    int depth = 0, deepest = 0;
    slider->addSliderEventListener([&](Ref*, float p) {
        heard.push_back(p);
        deepest = std::max(deepest, ++depth);
        if (depth <= 10) slider->setPercent(std::round(p / 10) * 10);  // the bound keeps a failure finite
        --depth;
    });
    slider->setPercent(33);
    EXPECT_EQ(heard, std::vector<float>{33});
    EXPECT_FLOAT_EQ(slider->getPercent(), 30);
    EXPECT_FLOAT_EQ(slider->getBallImage()->getPositionX(), 60);

    // Dragged to 67, snapped to 70 at every step of the drag.
    drag({Vec2(200, 160), Vec2(274, 160), Vec2(274, 160)});
    EXPECT_EQ(deepest, 1);
    EXPECT_FLOAT_EQ(slider->getPercent(), 70);
}

TEST_F(XuiSlider, ASliderOfNoWidthIgnoresDrags) {
    XSlider* empty = XSlider::create();
    picture("ball2", 20, 20);
    empty->loadTextureBall("ball2", true);
    empty->setPosition(100, 100);
    scene->addChild(empty);
    std::vector<float> got;
    empty->addSliderEventListener([&](Ref*, float p) { got.push_back(p); });
    frame();
    drag({Vec2(100, 100), Vec2(120, 100), Vec2(130, 100)});
    EXPECT_TRUE(got.empty());
}

// A joystick with a 128 x 128 background centred at (240, 160).
class XuiJoystick : public xuitest::PictureScene {
protected:
    struct Heard {
        JoystickEventType type;
        float dx, dy;
    };
    void SetUp() override {
        PictureScene::SetUp();
        picture("joy_bg", 128, 128);
        picture("joy_thumb", 32, 32);
        joystick = XJoystick::create("joy_bg", "joy_thumb", true);
        ASSERT_NE(joystick, nullptr);
        joystick->setPosition(240, 160);
        scene->addChild(joystick);
        frame();
    }
    void listen() {
        joystick->addJoystickEventListener([this](Ref* sender, JoystickEventType type, float dx, float dy) {
            EXPECT_EQ(sender, joystick);
            heard.push_back({type, dx, dy});
        });
    }
    int count(JoystickEventType type) const {
        int n = 0;
        for (const Heard& h : heard) n += h.type == type;
        return n;
    }
    void touch(TouchInput::Phase phase, float x, float y) { step(phase, x, y); }
    XJoystick* joystick = nullptr;
    std::vector<Heard> heard;
};

TEST_F(XuiJoystick, TheBackgroundGivesRadiusSizeAndCentre) {
    EXPECT_FLOAT_EQ(joystick->getRadius(), 64);
    EXPECT_EQ(joystick->getContentSize(), Size(128, 128));
    EXPECT_EQ(joystick->getCentre(), Vec2(64, 64));
    EXPECT_EQ(joystick->getThumbSprite()->getPosition(), Vec2(64, 64));
    joystick->loadTextureBg("");
    EXPECT_FLOAT_EQ(joystick->getRadius(), 64);
    EXPECT_TRUE(joystick->isInRadius(Vec2(240 + 64, 160)));
    EXPECT_FALSE(joystick->isInRadius(Vec2(240 + 50, 160 + 50)));
    // A negative radius is taken as none: the thumb stays at the centre.
    joystick->setRadius(-5);
    EXPECT_FLOAT_EQ(joystick->getRadius(), 0);
}

TEST_F(XuiJoystick, HeldItReportsItsClampedOffsetAtTheIntervalAndGlidesBack) {
    listen();
    joystick->setEventInterval(0.25f);
    touch(TouchInput::Phase::BEGAN, 270, 160);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, JoystickEventType::BEGAN);
    EXPECT_FLOAT_EQ(heard[0].dx, 30);
    EXPECT_FLOAT_EQ(heard[0].dy, 0);
    // To the corner of the rectangle: clamped onto the circle.
    touch(TouchInput::Phase::MOVED, 304, 224);
    for (int i = 0; i < 58; ++i) touch(TouchInput::Phase::MOVED, 304, 224);
    const int holding = count(JoystickEventType::HOLDING);
    EXPECT_GE(holding, 3);
    EXPECT_LE(holding, 4);
    const Heard last = heard.back();
    EXPECT_EQ(last.type, JoystickEventType::HOLDING);
    EXPECT_NEAR(std::hypot(last.dx, last.dy), 64, 1e-3);
    EXPECT_NEAR(last.dx, last.dy, 1e-4);
    touch(TouchInput::Phase::ENDED, 304, 224);
    ASSERT_EQ(heard.back().type, JoystickEventType::ENDED);
    EXPECT_FLOAT_EQ(heard.back().dx, last.dx);
    EXPECT_FLOAT_EQ(heard.back().dy, last.dy);
    EXPECT_EQ(count(JoystickEventType::BEGAN), 1);
    // The glide: on its way after 0.1 s, home after 0.2 s.
    frames(6);
    const Vec2 halfway = joystick->getThumbSprite()->getPosition() - joystick->getCentre();
    EXPECT_GT(halfway.x, 1);
    EXPECT_LT(halfway.x, last.dx - 1);
    frames(7);
    EXPECT_EQ(joystick->getThumbSprite()->getPosition(), joystick->getCentre());
    const size_t total = heard.size();
    frames(5);
    EXPECT_EQ(heard.size(), total);
}

TEST_F(XuiJoystick, ATouchOutsideTheRectangleIsNotClaimedAndNoListenerStopsTheClock) {
    listen();
    touch(TouchInput::Phase::BEGAN, 240 + 70, 160);
    touch(TouchInput::Phase::ENDED, 240 + 70, 160);
    EXPECT_TRUE(heard.empty());

    joystick->addJoystickEventListener(nullptr);
    joystick->setEventInterval(10);
    touch(TouchInput::Phase::BEGAN, 240, 160);
    frames(10);
    EXPECT_TRUE(joystick->isHolding());
    EXPECT_FLOAT_EQ(joystick->getElapsed(), 0);
    touch(TouchInput::Phase::ENDED, 240, 160);
    EXPECT_FALSE(joystick->isHolding());
}

}  // namespace

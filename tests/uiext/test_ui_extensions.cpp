// The game's ui extensions, headless on driven frames: the joystick's
// offsets, repeats and glide back, the backgrounds of the loading bar and
// the text field, and the toggle button's looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrame.h"
#include "2d/CCSpriteFrameCache.h"
#include "support/InputScene.h"
#include "support/PngFiles.h"
#include "support/ScopedHeadless.h"
#include "ui/extensions/Joystick.h"
#include "ui/extensions/LoadingBarEx.h"
#include "ui/extensions/RichTextEx.h"
#include "ui/extensions/TextFieldEx.h"
#include "ui/extensions/ToggleButton.h"

using namespace cocos2d;
using ui::Joystick;
using ui::Widget;

namespace {

TouchInput touchAt(TouchInput::Phase phase, float x, float y) {
    TouchInput t;
    t.phase = phase;
    t.point = Vec2(x, y);
    return t;
}

class UiExtensions : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        GLView* v = GLView::createWithRect("uiext", Rect(0, 0, 480, 320));
        v->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        interval_ = Director::getInstance()->getAnimationInterval();
        Director::getInstance()->setAnimationInterval(0.05);  // headless frames step by this
        start(v);
    }
    void TearDown() override {
        stop();
        Director::getInstance()->setAnimationInterval(interval_);
    }
    void touch(TouchInput::Phase phase, float x, float y) {
        view->queueInjectedTouches({{touchAt(phase, x, y)}});
        frame();
    }
    // "BEGAN 100,0" and so on.
    struct Heard {
        std::vector<std::string> lines;
        void operator()(Ref*, Joystick::JoystickEventType t, float dx, float dy) {
            static const char* names[] = {"BEGAN", "HOLDING", "ENDED"};
            lines.push_back(std::string(names[static_cast<int>(t)]) + " " + std::to_string(static_cast<int>(dx)) +
                            "," + std::to_string(static_cast<int>(dy)));
        }
    };
    Joystick* joystick() {
        Joystick* j = Joystick::create(bg_, thumb_);
        j->setPosition(Vec2(240, 160));
        scene->addChild(j);
        return j;
    }
    Vec2 thumbOffset(Joystick* j) { return j->getThumbSprite()->getPosition() - j->getCenter(); }

    testsupport::ScopedHeadless headless_;
    double interval_ = 0;
    std::string bg_ = testsupport::writeSolidPng("joy_bg", 200, 200, 40, 40, 40);
    std::string thumb_ = testsupport::writeSolidPng("joy_thumb", 40, 40, 200, 200, 200);
};

TEST_F(UiExtensions, TheJoystickTakesTouchesInsideItsCircleAndReportsClampedOffsets) {
    Joystick* j = joystick();
    EXPECT_FLOAT_EQ(j->getRadius(), 100);
    EXPECT_EQ(j->getContentSize(), Size(200, 200));
    EXPECT_EQ(j->getCenter(), Vec2(100, 100));
    Heard heard;
    j->addEventListener([&](Ref* s, Joystick::JoystickEventType t, float dx, float dy) { heard(s, t, dx, dy); });
    j->setEventInterval(10);  // no repeat in this test

    // Corner of the square, outside the circle; then beyond the square.
    touch(TouchInput::Phase::BEGAN, 240 + 90, 160 + 90);
    touch(TouchInput::Phase::ENDED, 240 + 90, 160 + 90);
    touch(TouchInput::Phase::BEGAN, 240 + 150, 160);
    touch(TouchInput::Phase::ENDED, 240 + 150, 160);
    EXPECT_TRUE(heard.lines.empty());
    EXPECT_FALSE(j->isExecuting());

    // Inside: the thumb jumps there; dragged beyond the rim it stays on it.
    touch(TouchInput::Phase::BEGAN, 240 + 60, 160);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"BEGAN 60,0"}));
    EXPECT_TRUE(j->isExecuting());
    touch(TouchInput::Phase::MOVED, 240 + 150, 160);
    EXPECT_EQ(thumbOffset(j), Vec2(100, 0));
    EXPECT_EQ(heard.lines.size(), 1u) << "a move sends nothing";
    j->moveJoystick(Vec2(100, 100 - 300), false);
    EXPECT_EQ(thumbOffset(j), Vec2(0, -100));
    touch(TouchInput::Phase::ENDED, 240 + 150, 160);
    EXPECT_EQ(heard.lines.back(), "ENDED 0,0") << "sent before the thumb is back";
    EXPECT_NE(thumbOffset(j), Vec2(0, 0));
    EXPECT_FALSE(j->isExecuting());
}

TEST_F(UiExtensions, TheJoystickRepeatsAtItsIntervalOnlyWithAListener) {
    Joystick* j = joystick();
    // Without a listener the thumb still follows.
    touch(TouchInput::Phase::BEGAN, 240 + 30, 160 + 40);
    frame();
    EXPECT_EQ(thumbOffset(j), Vec2(30, 40));
    touch(TouchInput::Phase::ENDED, 240 + 30, 160 + 40);

    Heard heard;
    j->addEventListener([&](Ref* s, Joystick::JoystickEventType t, float dx, float dy) { heard(s, t, dx, dy); });
    // Interval 0: every frame.
    touch(TouchInput::Phase::BEGAN, 240 + 30, 160 + 40);
    heard.lines.clear();
    frame();
    frame();
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"HOLDING 30,40", "HOLDING 30,40"}));
    touch(TouchInput::Phase::CANCELLED, 240 + 30, 160 + 40);
    EXPECT_EQ(heard.lines.back(), "ENDED 0,0") << "a cancel ends as a release does";

    // Interval 0.5 with frames of 0.2 s: the third frame, then three more.
    Director::getInstance()->setAnimationInterval(0.2);
    j->setEventInterval(0.5f);
    // The schedule starts in the frame of the touch, which is the first.
    heard.lines.clear();
    std::vector<size_t> counts;
    for (int i = 0; i < 6; ++i) {
        if (i == 0)
            touch(TouchInput::Phase::BEGAN, 240 - 10, 160);
        else
            frame();
        counts.push_back(heard.lines.size() - 1);  // less the BEGAN
    }
    EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(heard.lines.back(), "HOLDING -10,0");
    touch(TouchInput::Phase::ENDED, 240 - 10, 160);
}

TEST_F(UiExtensions, TheThumbGlidesBackInAFifthOfASecondUnlessANewTouchStopsIt) {
    Joystick* j = joystick();
    touch(TouchInput::Phase::BEGAN, 240 + 80, 160);
    touch(TouchInput::Phase::ENDED, 240 + 80, 160);  // the glide starts in this frame's input
    // Frames of 0.05 s: four of them bring it home.
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        frame();
        xs.push_back(thumbOffset(j).x);
    }
    EXPECT_GT(xs[0], xs[1]);
    EXPECT_GT(xs[1], xs[2]);
    EXPECT_NEAR(xs[3], 0, 1e-3);
    EXPECT_NEAR(xs[4], 0, 1e-3);

    // A new touch during the glide: the thumb jumps and stays.
    touch(TouchInput::Phase::BEGAN, 240 + 80, 160);
    touch(TouchInput::Phase::ENDED, 240 + 80, 160);
    frame();
    touch(TouchInput::Phase::BEGAN, 240, 160 - 50);
    EXPECT_EQ(thumbOffset(j), Vec2(0, -50));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(thumbOffset(j), Vec2(0, -50));
    touch(TouchInput::Phase::ENDED, 240, 160 - 50);
}

TEST_F(UiExtensions, TextureTypeOneUsesAFrameAndFallsBackToTheFile) {
    Sprite* sheet = Sprite::create(bg_);
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(sheet->getTexture(), Rect(0, 0, 120, 60)), "uiext_frame");
    Joystick* framed = Joystick::create("uiext_frame", thumb_, Widget::TextureResType::PLIST);
    EXPECT_EQ(framed->getContentSize(), Size(120, 60));
    EXPECT_FLOAT_EQ(framed->getRadius(), 60);
    Joystick* fallback = Joystick::create(bg_, thumb_, Widget::TextureResType::PLIST);
    EXPECT_EQ(fallback->getContentSize(), Size(200, 200));
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("uiext_frame");
    // An empty name loads nothing.
    Joystick* empty = Joystick::create();
    empty->loadTextures("", "");
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_FLOAT_EQ(empty->getRadius(), 0);
}

TEST_F(UiExtensions, BackgroundsAreProtectedChildrenBehindTheirWidget) {
    const std::string bar = testsupport::writeSolidPng("bar", 300, 20, 0, 255, 0);
    const std::string back = testsupport::writeSolidPng("bar_bg", 310, 24, 60, 60, 60);

    ui::LoadingBarEx* lb = ui::LoadingBarEx::create();
    lb->loadTexture(bar);
    lb->loadBgTexture(back);
    lb->ignoreContentAdaptWithSize(false);
    lb->setContentSize(Size(300, 20));
    ui::ImageView* bg = lb->getBgImage();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(lb->getProtectedChildByTag(-2), bg);
    EXPECT_EQ(bg->getLocalZOrder(), -2);
    EXPECT_EQ(bg->getPosition(), Vec2(150, 10));
    EXPECT_EQ(bg->getContentSize(), Size(310, 24));
    lb->loadBgTexture("");
    EXPECT_EQ(bg->getContentSize(), Size(310, 24)) << "an empty name keeps the image";
    lb->setPercent(50);
    EXPECT_FLOAT_EQ(lb->getVirtualRenderer()->getContentSize().width, 150);

    ui::TextFieldEx* tf = ui::TextFieldEx::create("name", "DejaVu Sans", 20);
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->getPlaceHolder(), "name");
    EXPECT_EQ(tf->getFontName(), "DejaVu Sans");
    EXPECT_EQ(tf->getFontSize(), 20);
    EXPECT_TRUE(tf->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(tf->getContentSize(), tf->getVirtualRenderer()->getContentSize());
    tf->loadBgTexture(back);
    ui::ImageView* fieldBg = tf->getBgImage();
    EXPECT_EQ(tf->getProtectedChildByTag(-2), fieldBg);
    EXPECT_EQ(fieldBg->getLocalZOrder(), -2);
    tf->setString("a longer text");
    EXPECT_EQ(fieldBg->getPosition(), Vec2(0, 0)) << "nothing places the field's background";

    tf->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(tf->getVirtualRenderer()->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(tf->getColor(), Color3B::WHITE);
    EXPECT_EQ(fieldBg->getColor(), Color3B::WHITE);
}

TEST_F(UiExtensions, RemovingAllElementsLeavesAnEmptyText) {
    ui::RichTextEx* r = ui::RichTextEx::create();
    r->ignoreContentAdaptWithSize(true);
    r->pushBackElement(ui::RichElementText::create(1, Color3B::WHITE, 255, "abc", "DejaVu Sans", 20));
    scene->addChild(r);
    frame();
    EXPECT_GT(r->getContentSize().width, 0);
    r->removeAllElements();
    frame();
    EXPECT_EQ(r->getContentSize(), Size(0, 0));
    EXPECT_EQ(r->getRenderersContainer()->getChildrenCount(), 0);
}

TEST_F(UiExtensions, AToggleButtonSwapsItsLooksByItsCheckedState) {
    const std::string normal = testsupport::writeSolidPng("toggle_n", 60, 30, 255, 0, 0);
    const std::string pressed = testsupport::writeSolidPng("toggle_p", 60, 30, 0, 255, 0);
    ui::ToggleButton* b = ui::ToggleButton::create(normal, pressed);
    b->setPosition(Vec2(100, 100));
    scene->addChild(b);
    std::vector<int> events;
    b->addTouchEventListener([&](Ref*, Widget::TouchEventType t) { events.push_back(static_cast<int>(t)); });
    EXPECT_EQ(b->getShownLook(), 0);
    b->setChecked(true);
    EXPECT_EQ(b->getShownLook(), 1);
    b->setChecked(true);
    EXPECT_EQ(b->getShownLook(), 1);
    EXPECT_TRUE(events.empty()) << "setting the state sends nothing";
    b->setChecked(false);

    // {checked, held} -> look: unchecked rests normal and holds pressed; checked the other way round.
    struct Step {
        TouchInput::Phase phase;
        float x;
        int look;
    } steps[] = {
        {TouchInput::Phase::BEGAN, 100, 1},  {TouchInput::Phase::ENDED, 100, 1},  // click: now checked
        {TouchInput::Phase::BEGAN, 100, 0},  {TouchInput::Phase::MOVED, 300, 1},  // held, then dragged off
        {TouchInput::Phase::ENDED, 300, 1},                                         // released outside: still checked
        {TouchInput::Phase::BEGAN, 100, 0},  {TouchInput::Phase::ENDED, 100, 0},  // click: unchecked
    };
    for (const Step& s : steps) {
        touch(s.phase, s.x, 100);
        EXPECT_EQ(b->getShownLook(), s.look) << "after " << static_cast<int>(s.phase) << " at " << s.x;
    }
    EXPECT_EQ(events, (std::vector<int>{0, 2, 0, 1, 3, 0, 2}));
}

}  // namespace

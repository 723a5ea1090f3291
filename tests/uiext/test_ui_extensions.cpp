// The game's ui extensions, headless on driven frames: the joystick's
// offsets, repeats and glide back (beside xui's joystick, which moves its
// thumb alike), the backgrounds of the loading bar and the text field, the
// toggle button's looks, and listeners that remove, release, move or replace
// their own widget while the touch goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "2d/CCActionManager.h"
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
#include "ui/xui/XJoystick.h"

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

// A widget of the test that says when it is freed.
template <class W>
class Watched : public W {
public:
    explicit Watched(bool* gone) : _gone(gone) {}
    ~Watched() override { *_gone = true; }

private:
    bool* _gone;
};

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

// A script may take the thumb and the background away (they are ordinary
// children, tags 0 and -1); the joystick keeps them and goes on moving,
// loading and reporting with them.
TEST_F(UiExtensions, TheJoystickKeepsWorkingAfterItsSpritesWereTakenAway) {
    const std::string small = testsupport::writeSolidPng("joy_small", 100, 100);
    const struct {
        const char* name;
        void (*take)(Joystick*);
    } removals[] = {
        {"removeAllChildren", [](Joystick* j) { j->removeAllChildren(); }},
        {"removeChildByTag 0", [](Joystick* j) { j->removeChildByTag(0); }},
        {"removeChildByTag -1", [](Joystick* j) { j->removeChildByTag(-1); }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        scene->removeAllChildren();
        Joystick* j = joystick();
        Sprite* thumb = j->getThumbSprite();
        Heard heard;
        j->addEventListener([&](Ref* s, Joystick::JoystickEventType t, float dx, float dy) { heard(s, t, dx, dy); });
        j->setEventInterval(10);  // no repeat in this test
        frame();
        removal.take(j);
        frame();  // the pool lets go of what it held
        // Sprites made now would take the memory of sprites freed above.
        Sprite* probes[] = {Sprite::create(), Sprite::create()};
        for (Sprite* p : probes) p->retain();
        j->moveJoystick(Vec2(100 + 30, 100), false);
        EXPECT_EQ(j->getThumbSprite(), thumb);
        EXPECT_EQ(thumbOffset(j), Vec2(30, 0));
        j->loadTextures(small, small);
        EXPECT_FLOAT_EQ(j->getRadius(), 50);
        EXPECT_EQ(j->getContentSize(), Size(100, 100));
        touch(TouchInput::Phase::BEGAN, 240 + 20, 160);
        touch(TouchInput::Phase::ENDED, 240 + 20, 160);
        frame();
        EXPECT_EQ(heard.lines, (std::vector<std::string>{"BEGAN 20,0", "ENDED 0,0"}));
        for (Sprite* p : probes) {
            EXPECT_EQ(p->getPosition(), Vec2::ZERO);
            EXPECT_EQ(p->getTexture(), nullptr);
            EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(p), 0u);
            p->release();
        }
    }
}

// The engine-ui joystick and xui's one move their thumbs alike (one clamp to
// the rim, one glide home) but claim touches and end differently: the first
// only inside its circle and with a zero offset, the second anywhere on its
// rectangle and with the thumb's last offset.

// "BEGAN 30,40" and so on, rounded; a thumb at a position divided by a zero
// distance reads "nan".
std::string joystickLine(int type, float dx, float dy) {
    static const char* names[] = {"BEGAN", "HOLDING", "ENDED"};
    char text[64];
    std::snprintf(text, sizeof text, "%s %.0f,%.0f", names[type], dx + 0.0f, dy + 0.0f);
    return text;
}

// One of each joystick at (240, 160), 200 x 200 with radius 100, behind one
// face, so that a table row runs on both.
class AnyJoystick {
public:
    AnyJoystick(bool xuiKind, Node* scene, const std::string& bg, const std::string& thumb) {
        Node* node = nullptr;
        if (xuiKind) {
            _xui = xui::XJoystick::create(bg, thumb, false);
            _xui->setEventInterval(10);  // no repeat here
            _xui->addJoystickEventListener(
                [this](Ref*, xui::JoystickEventType t, float dx, float dy) { heard(static_cast<int>(t), dx, dy); });
            node = _xui;
        } else {
            _ui = Joystick::create(bg, thumb);
            _ui->setEventInterval(10);
            _ui->addEventListener(
                [this](Ref*, Joystick::JoystickEventType t, float dx, float dy) { heard(static_cast<int>(t), dx, dy); });
            node = _ui;
        }
        node->setPosition(Vec2(240, 160));
        scene->addChild(node);
    }
    void setRadius(float r) { _xui ? _xui->setRadius(r) : _ui->setRadius(r); }
    Vec2 thumbOffset() const {
        return _xui ? _xui->getThumbSprite()->getPosition() - _xui->getCentre()
                    : _ui->getThumbSprite()->getPosition() - _ui->getCenter();
    }
    std::vector<std::string> lines;

private:
    void heard(int type, float dx, float dy) { lines.push_back(joystickLine(type, dx, dy)); }
    Joystick* _ui = nullptr;
    xui::XJoystick* _xui = nullptr;
};

const char* const kJoystickKinds[] = {"ccui.Joystick", "xui.XJoystick"};

TEST_F(UiExtensions, BothJoysticksClampAlikeAndKeepTheirOwnHitTestsAndEndOffsets) {
    using Lines = std::vector<std::string>;
    const struct Row {
        const char* name;
        float radius;        // 100, the background's, unless set
        Vec2 began, moved;   // offsets from the centre; moved equal to began: no move
        Vec2 thumb[2];       // after the move, ccui then xui
        Lines heard[2];
    } rows[] = {
        {"inside", 100, {30, 40}, {30, 40}, {{30, 40}, {30, 40}},
         {{"BEGAN 30,40", "ENDED 0,0"}, {"BEGAN 30,40", "ENDED 30,40"}}},
        {"dragged past the rim", 100, {60, 0}, {150, 0}, {{100, 0}, {100, 0}},
         {{"BEGAN 60,0", "ENDED 0,0"}, {"BEGAN 60,0", "ENDED 100,0"}}},
        {"dragged down past the rim", 100, {0, -20}, {0, -140}, {{0, -100}, {0, -100}},
         {{"BEGAN 0,-20", "ENDED 0,0"}, {"BEGAN 0,-20", "ENDED 0,-100"}}},
        // Inside the square, outside the circle: only xui claims it, and
        // clamps it onto the rim.
        {"corner", 100, {90, 90}, {90, 90}, {{0, 0}, {70.710678f, 70.710678f}},
         {{}, {"BEGAN 71,71", "ENDED 71,71"}}},
        {"radius 0", 0, {30, 40}, {30, 40}, {{0, 0}, {0, 0}}, {{}, {"BEGAN 0,0", "ENDED 0,0"}}},
        // ccui keeps a negative radius (and claims the centre with it); xui
        // stores 0. The centre stays the centre for both.
        {"negative radius, on the centre", -5, {0, 0}, {0, 0}, {{0, 0}, {0, 0}},
         {{"BEGAN 0,0", "ENDED 0,0"}, {"BEGAN 0,0", "ENDED 0,0"}}},
    };
    for (const Row& row : rows) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(row.name) + ", " + kJoystickKinds[kind]);
            scene->removeAllChildren();
            AnyJoystick j(kind == 1, scene, bg_, thumb_);
            if (row.radius != 100) j.setRadius(row.radius);
            touch(TouchInput::Phase::BEGAN, 240 + row.began.x, 160 + row.began.y);
            if (row.moved != row.began) touch(TouchInput::Phase::MOVED, 240 + row.moved.x, 160 + row.moved.y);
            const Vec2 thumb = j.thumbOffset();
            EXPECT_NEAR(thumb.x, row.thumb[kind].x, 1e-3);
            EXPECT_NEAR(thumb.y, row.thumb[kind].y, 1e-3);
            touch(TouchInput::Phase::ENDED, 240 + row.moved.x, 160 + row.moved.y);
            EXPECT_EQ(j.lines, row.heard[kind]);
        }
    }
}

// The glide home takes a fifth of a second, frame for frame the same on both
// joysticks, and a new touch stops it on both.
TEST_F(UiExtensions, TheThumbGlidesBackInAFifthOfASecondUnlessANewTouchStopsIt) {
    std::vector<float> glides[2];
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kJoystickKinds[kind]);
        scene->removeAllChildren();
        AnyJoystick j(kind == 1, scene, bg_, thumb_);
        touch(TouchInput::Phase::BEGAN, 240 + 80, 160);
        touch(TouchInput::Phase::ENDED, 240 + 80, 160);  // the glide starts in this frame's input
        // Frames of 0.05 s: four of them bring it home.
        for (int i = 0; i < 5; ++i) {
            frame();
            glides[kind].push_back(j.thumbOffset().x);
        }
        EXPECT_GT(glides[kind][0], glides[kind][1]);
        EXPECT_GT(glides[kind][1], glides[kind][2]);
        EXPECT_GT(glides[kind][2], 0.0f);
        EXPECT_NEAR(glides[kind][3], 0, 1e-3);
        EXPECT_NEAR(glides[kind][4], 0, 1e-3);

        touch(TouchInput::Phase::BEGAN, 240 + 80, 160);
        touch(TouchInput::Phase::ENDED, 240 + 80, 160);
        frame();
        // A new touch during the glide: the thumb jumps and stays.
        touch(TouchInput::Phase::BEGAN, 240, 160 - 50);
        EXPECT_EQ(j.thumbOffset(), Vec2(0, -50));
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(j.thumbOffset(), Vec2(0, -50));
        touch(TouchInput::Phase::ENDED, 240, 160 - 50);
    }
    EXPECT_EQ(glides[0], glides[1]);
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

// Every listener a script can reach on these widgets may take its widget
// away, or its parent, move it, make it anew or set another listener, at
// every event it hears; the touch's handling then goes on without the
// widget's memory, and a widget that is dropped is freed once it has.
TEST_F(UiExtensions, ListenersMayRemoveReleaseMoveOrReplaceTheirWidgetAtAnyEvent) {
    const std::string normal = testsupport::writeSolidPng("reenter_n", 60, 30, 255, 0, 0);
    const std::string pressed = testsupport::writeSolidPng("reenter_p", 60, 30, 0, 255, 0);
    // What a listener reaches: its widget, the widget's parent, another
    // node in the scene, and a way to set a listener in place of its own.
    struct Scope {
        Widget* widget;
        Node* parent;
        Node* spare;
        std::function<void()> relisten;
        std::function<Widget*()> remake;
    };
    struct Action {
        const char* name;
        bool retained;  // the test holds a reference, as a script's retain does
        bool freed;
        std::function<void(Scope&)> run;
    } actions[] = {
        {"removes it", false, true, [](Scope& s) { s.widget->removeFromParent(); }},
        {"removes its parent", false, true, [](Scope& s) { s.parent->removeFromParent(); }},
        {"removes and releases it", true, true,
         [](Scope& s) {
             s.widget->removeFromParent();
             s.widget->release();
         }},
        {"moves it to another parent", false, false,
         [](Scope& s) {
             s.widget->retain();
             s.widget->removeFromParent();
             s.spare->addChild(s.widget);
             s.widget->release();
         }},
        {"makes it anew", false, true,
         [](Scope& s) {
             s.widget->removeFromParent();
             s.parent->addChild(s.remake());
         }},
        {"sets another listener", false, false, [](Scope& s) { s.relisten(); }},
    };
    using Phase = TouchInput::Phase;
    struct Trigger {
        const char* name;
        bool joystick;
        int event;  // joystick or touch event type; -1 the click
        Phase end;
    } triggers[] = {
        {"joystick BEGAN", true, 0, Phase::ENDED},      {"joystick HOLDING", true, 1, Phase::ENDED},
        {"joystick ENDED", true, 2, Phase::ENDED},      {"joystick ENDED by a cancel", true, 2, Phase::CANCELLED},
        {"toggle BEGAN", false, 0, Phase::ENDED},       {"toggle MOVED", false, 1, Phase::ENDED},
        {"toggle ENDED", false, 2, Phase::ENDED},       {"toggle CANCELED", false, 3, Phase::CANCELLED},
        {"toggle click", false, -1, Phase::ENDED},
    };
    for (const Trigger& t : triggers) {
        for (const Action& a : actions) {
            SCOPED_TRACE(std::string(t.name) + ", the listener " + a.name);
            scene->removeAllChildren();
            bool gone = false, remadeGone = true;
            auto make = [&](bool* flag) -> Widget* {
                Widget* w;
                if (t.joystick) {
                    auto* j = new Watched<Joystick>(flag);
                    j->init();
                    j->loadTextures(bg_, thumb_);
                    w = j;
                } else {
                    auto* b = new Watched<ui::ToggleButton>(flag);
                    b->init(normal, pressed, "", Widget::TextureResType::LOCAL);
                    w = b;
                }
                w->autorelease();
                w->setPosition(Vec2(240, 160));
                return w;
            };
            Node* parent = Node::create();
            Node* spare = Node::create();
            scene->addChild(parent);
            scene->addChild(spare);
            Widget* w = make(&gone);
            parent->addChild(w);
            if (a.retained) w->retain();
            frame();  // out of the autorelease pool: only the tree holds it
            int acted = 0;
            std::vector<std::string> heard;
            Scope scope{w, parent, spare, nullptr, [&] {
                            remadeGone = false;
                            return make(&remadeGone);
                        }};
            // The listener's own state lives in its closure and is read again
            // after the action, so a closure freed under it would show.
            const std::string after = std::string(t.name) + " listener still runs after it " + a.name;
            auto onEvent = [&, after](int event) {
                if (event != t.event) return;
                if (acted++ == 0) a.run(scope);
                heard.push_back(after);
            };
            auto* joystick = dynamic_cast<Joystick*>(w);
            auto* toggle = dynamic_cast<ui::ToggleButton*>(w);
            if (joystick) {
                joystick->addEventListener(
                    [onEvent](Ref*, Joystick::JoystickEventType e, float, float) { onEvent(static_cast<int>(e)); });
                scope.relisten = [joystick, &heard] {
                    joystick->addEventListener(
                        [&heard](Ref*, Joystick::JoystickEventType, float, float) { heard.push_back("second"); });
                };
            } else {
                toggle->addTouchEventListener([onEvent](Ref*, Widget::TouchEventType e) { onEvent(static_cast<int>(e)); });
                toggle->addClickEventListener([onEvent](Ref*) { onEvent(-1); });
                scope.relisten = [toggle, &heard] {
                    toggle->addTouchEventListener([&heard](Ref*, Widget::TouchEventType) { heard.push_back("second"); });
                    toggle->addClickEventListener([&heard](Ref*) { heard.push_back("second"); });
                };
            }
            touch(Phase::BEGAN, 250, 160);
            touch(Phase::MOVED, 252, 160);
            frame();
            touch(t.end, 252, 160);
            frame();
            EXPECT_GE(acted, 1);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.front(), after);
            EXPECT_EQ(gone, a.freed);
            scene->removeAllChildren();
            PoolManager::getInstance()->getCurrentPool()->clear();
            EXPECT_TRUE(gone) << "nothing keeps the widget once the scene lets it go";
            EXPECT_TRUE(remadeGone);
        }
    }
}

}  // namespace

// Listeners that take their own widget away, or its parent, or move it, or
// install another listener while they run: touches go through the real
// dispatch, and nothing may run on freed memory afterwards (the asan preset
// sees it).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "XuiPictures.h"
#include "os/Win32InputBox.h"
#include "ui/xui/XButton.h"
#include "ui/xui/XCheckBox.h"
#include "ui/xui/XEditBox.h"
#include "ui/xui/XImage.h"
#include "ui/xui/XJoystick.h"
#include "ui/xui/XLayout.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XSlider.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuitest::Probe;

namespace {

// Pictures "re_a" (60 x 30) and "re_b" (20 x 20).
class XuiReentrancy : public xuitest::PictureScene {
protected:
    void SetUp() override {
        PictureScene::SetUp();
        picture("re_a", 60, 30);
        picture("re_b", 20, 20);
    }
    void TearDown() override {
        CWin32InputBox::setTestHook(nullptr);
        PictureScene::TearDown();
    }
    // A plain widget parent at the centre, 200 x 100, whose interception of
    // each event runs `onEvent`.
    Probe* parent(std::function<void(XuiTouchEventType)> onEvent) {
        Probe* p = Probe::make("parent", &log_, Vec2(240, 160), Size(200, 100), false);
        p->onIntercept = [onEvent](XuiTouchEventType t, XWidget*, Touch*) { onEvent(t); };
        scene->addChild(p);
        return p;
    }
    static void placeAtCentreOf(Node* child, Node* parent) {
        child->setPosition(parent->getContentSize().width / 2, parent->getContentSize().height / 2);
        parent->addChild(child);
    }
};

// The check box and the slider go on with their own handling after passing
// an event up; a parent that removes them there must not leave them freed.
TEST_F(XuiReentrancy, AParentThatRemovesTheCheckBoxOrSliderWhileItPassesTheEventUp) {
    struct Case {
        const char* name;
        XuiTouchEventType when;
        std::function<XWidget*()> make;
    } cases[] = {
        {"check box on ENDED", XuiTouchEventType::ENDED, [] { return XCheckBox::create("re_a", "re_b", true); }},
        {"slider on BEGAN", XuiTouchEventType::BEGAN,
         [] {
             XSlider* s = XSlider::create("re_b", "re_a", "re_a", true);
             s->setPercent(50);
             return s;
         }},
        {"slider on MOVED", XuiTouchEventType::MOVED,
         [] {
             XSlider* s = XSlider::create("re_b", "re_a", "re_a", true);
             s->setPercent(50);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XWidget* w = c.make();
        bool removed = false;
        Probe* p = parent([&](XuiTouchEventType t) {
            if (t != c.when || removed) return;
            removed = true;
            w->removeFromParent();
        });
        placeAtCentreOf(w, p);
        frame();
        drag({Vec2(240, 160), Vec2(250, 160), Vec2(255, 160)});
        frames(2);
        EXPECT_TRUE(removed);
        EXPECT_EQ(p->getChildrenCount(), 0);
        p->removeFromParent();
    }
}

// The slider's progress part is a loading bar whose listener scripts may
// install; it runs in the middle of the slider's own steps.
TEST_F(XuiReentrancy, TheProgressListenerMayRemoveItsSlider) {
    struct Case {
        const char* name;
        std::function<void(XSlider*)> act;
    } cases[] = {
        {"a drag", [this](XSlider*) { drag({Vec2(240, 160), Vec2(250, 160), Vec2(255, 160)}); }},
        {"setPercent", [](XSlider* s) { s->setPercent(20); }},
        {"setContentSize", [](XSlider* s) { s->setContentSize(Size(100, 30)); }},
        {"loadTextureProgress", [](XSlider* s) { s->loadTextureProgress("re_b", true); }},
        {"setProgressScale9Enabled", [](XSlider* s) { s->setProgressScale9Enabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSlider* s = XSlider::create("re_b", "re_a", "re_a", true);
        s->setProgressScale9Enabled(true);
        s->setContentSize(Size(60, 30));
        s->setPercent(50);
        s->setPosition(240, 160);
        scene->addChild(s);
        frame();
        int heard = 0;
        s->getProgress()->addLoadingEventListener([&](Ref*, float) {
            if (heard++ == 0) s->removeFromParent();
        });
        c.act(s);
        frames(2);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(scene->getChildrenCount(), 0);
    }
}

// A listener that replaces itself and then reads what it captured: the
// widget calls a copy, so the running listener is not destroyed under it.
TEST_F(XuiReentrancy, AListenerMayReplaceItselfAndGoOnWithWhatItHolds) {
    std::vector<std::string> heard;
    auto note = [&heard](const std::string& what) { heard.push_back(what); };
    // A capture too large to be stored inside the function object.
    const std::string first = "first listener, with a capture held on the heap";
    const std::string second = "second";

    XJoystick* joystick = XJoystick::create("re_a", "re_b", true);
    joystick->addJoystickEventListener([=](Ref*, JoystickEventType, float, float) {
        joystick->addJoystickEventListener([=](Ref*, JoystickEventType, float, float) { note(second); });
        note(first);
    });
    XLoadingBar* bar = XLoadingBar::create("re_a", true);
    bar->addLoadingEventListener([=](Ref*, float) {
        bar->addLoadingEventListener([=](Ref*, float) { note(second); });
        note(first);
    });
    XSlider* slider = XSlider::create("re_b", "re_a", "re_a", true);
    slider->addSliderEventListener([=](Ref*, float) {
        slider->addSliderEventListener([=](Ref*, float) { note(second); });
        note(first);
    });
    XEditBox* box = XEditBox::create(Size(100, 30), "re_a", Rect::ZERO, true);
    box->addEditBoxEventListener([=](Ref*, XEditBoxEventType) {
        box->addEditBoxEventListener([=](Ref*, XEditBoxEventType) { note(second); });
        note(first);
    });
    joystick->setPosition(240, 160);
    box->setPosition(240, 260);
    for (XWidget* w : std::initializer_list<XWidget*>{joystick, bar, slider, box}) scene->addChild(w);
    frame();
    struct Case {
        XWidget* widget;
        std::function<void()> fire;  // twice the listener's event
    } cases[] = {
        {joystick, [this] { tap(240, 160); }},  // began, then held and ended
        {bar, [bar] { bar->setPercent(10); bar->setPercent(20); }},
        {slider, [slider] { slider->setPercent(10); slider->setPercent(20); }},
        {box, [this] { tap(240, 260); }},  // no dialog in a headless run: began, then ended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->getDescription());
        heard.clear();
        c.fire();
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard[0], first);
        EXPECT_EQ(heard[1], second);
    }
}

// Listeners of the widgets that take their own touches: they remove the
// widget, or remove and re-create it, or move it to another parent.
TEST_F(XuiReentrancy, WidgetsOwnListenersMayRemoveOrMoveThem) {
    int clicks = 0;
    auto joystickRemovedOn = [this](JoystickEventType when) {
        return [this, when] {
            XJoystick* j = XJoystick::create("re_a", "re_b", true);
            j->setPosition(240, 160);
            scene->addChild(j);
            j->addJoystickEventListener([j, when](Ref*, JoystickEventType t, float, float) {
                if (t == when) j->removeFromParent();
            });
        };
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        ssize_t left;  // children of the scene afterwards
        int clicks;
        int held = 0;  // frames between the press and the release
    } cases[] = {
        {"joystick removed on ENDED", joystickRemovedOn(JoystickEventType::ENDED), 0, 0},
        {"joystick removed on BEGAN", joystickRemovedOn(JoystickEventType::BEGAN), 0, 0},
        {"edit box removed when editing begins",
         [&] {
             XEditBox* b = XEditBox::create(Size(100, 30), "re_a", Rect::ZERO, true);
             b->setPosition(240, 160);
             scene->addChild(b);
             b->addEditBoxEventListener([b](Ref*, XEditBoxEventType t) {
                 if (t == XEditBoxEventType::EDITING_BEGAN) b->removeFromParent();
             });
             CWin32InputBox::setTestHook([](const std::string&, const std::string&, std::string& text) {
                 text = "typed";
                 return 1;
             });
         },
         0, 0},
        {"button whose click takes its pictures and itself away",
         [&] {
             XButton* b = XButton::create("re_a", "re_b", "", true);
             b->setPosition(240, 160);
             scene->addChild(b);
             b->addTouchEventListener([b](Ref*, XuiTouchEventType t, Touch*) {
                 if (t == XuiTouchEventType::BEGAN) b->removeAllChildren();
             });
             b->addClickEventListener([b, &clicks](Ref*) {
                 ++clicks;
                 b->removeFromParent();
             });
         },
         0, 1},
        {"button moved to a new parent on BEGAN, the old parent removed",
         [&] {
             XLayout* old = XLayout::create(480, 320);
             scene->addChild(old);
             XButton* b = XButton::create("re_a", "re_b", "", true);
             b->setPosition(240, 160);
             old->addChild(b);
             b->addTouchEventListener([this, b, old](Ref*, XuiTouchEventType t, Touch*) {
                 if (t != XuiTouchEventType::BEGAN) return;
                 // Moved, not cleaned up: its touch listener goes with it.
                 b->retain();
                 b->removeFromParentAndCleanup(false);
                 XLayout* next = XLayout::create(480, 320);
                 scene->addChild(next);
                 next->addChild(b);
                 b->release();
                 old->removeFromParent();
             });
             b->addClickEventListener([&clicks](Ref*) { ++clicks; });
         },
         1, 1},
        {"check box removed by its click",
         [&] {
             XCheckBox* b = XCheckBox::create("re_a", "re_b", true);
             b->setPosition(240, 160);
             scene->addChild(b);
             b->addClickEventListener([b, &clicks](Ref*) {
                 ++clicks;
                 b->removeFromParent();
             });
         },
         0, 1},
        {"slider removed by its listener under the finger",
         [&] {
             XSlider* s = XSlider::create("re_b", "re_a", "re_a", true);
             s->setPercent(45);  // the ball under the tap, the value under it 50
             s->setPosition(240, 160);
             scene->addChild(s);
             s->addSliderEventListener([s, &clicks](Ref*, float) {
                 ++clicks;
                 s->removeFromParent();
             });
         },
         0, 1},
        {"loading bar removed by its listener while it animates",
         [&] {
             XLoadingBar* b = XLoadingBar::create("re_a", true);
             b->setPosition(100, 100);
             scene->addChild(b);
             b->addLoadingEventListener([b, &clicks](Ref*, float) {
                 ++clicks;
                 b->removeFromParent();
             });
             b->setPercent(100, 50);
         },
         0, 1},
        {"image removed by its long touch",
         [&] {
             XImage* i = XImage::create("re_a", true);
             i->setTouchEnabled(true);
             i->setPosition(240, 160);
             scene->addChild(i);
             i->addLongTouchEventListener([i](Ref*, float) { i->removeFromParent(); });
             i->addClickEventListener([&clicks](Ref*) { ++clicks; });
         },
         0, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        c.setUp();
        frame();
        press(240, 160);
        frames(c.held);
        release(240, 160);
        frames(15);
        CWin32InputBox::setTestHook(nullptr);
        EXPECT_EQ(scene->getChildrenCount(), c.left);
        EXPECT_EQ(clicks, c.clicks);
        scene->removeAllChildren();
    }
}

// A clipping layout moved out of its clipping parent to the same place on
// screen, the old parent then freed: its clip rectangle must not go on
// reading the parent it had.
TEST_F(XuiReentrancy, AClippingLayoutMovedOutOfAFreedClippingParent) {
    XLayout* outer = XLayout::create(200, 100);
    outer->setClippingEnabled(true);
    outer->setPosition(140, 110);
    scene->addChild(outer);
    XLayout* inner = XLayout::create(50, 50);
    inner->setClippingEnabled(true);
    inner->setPosition(75, 25);
    inner->setTouchEnabled(true);
    inner->addChild(XImage::create("re_b", true));
    outer->addChild(inner);
    inner->addClickEventListener([this, inner, outer](Ref*) {
        const Vec2 world = inner->convertToWorldSpace(Vec2::ZERO);
        inner->retain();
        inner->removeFromParent();
        inner->setPosition(scene->convertToNodeSpace(world));
        scene->addChild(inner);
        inner->release();
        outer->removeFromParent();
    });
    frame();
    tap(240, 160);
    frames(2);
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), inner);
    const Rect clip = inner->worldClipRect();
    EXPECT_FLOAT_EQ(clip.size.width, 50);
    EXPECT_FLOAT_EQ(clip.size.height, 50);
}

}  // namespace

/*
 * Gives the widget tests a headless scene to touch, picture files to load and widgets that log
 * what reaches them. A test adds widgets to the scene and calls press, move or release, which
 * queue one touch and run one frame, so the effect can be checked as soon as the call returns.
 * Probes append to a log the test hands them, and probes sharing one log show the order in which
 * parent and child heard a touch.
 */
#pragma once
// A headless running scene of 480 x 320 design points (one frame pixel per
// point) and widgets that write down what they hear, for the widget tests.
// Touches go through the view's injection queue, one frame per step.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/CCTouch.h"
#include "engine/image_fixtures.h"
#include "platform/CCGLView.h"
#include "support/InputScene.h"
#include "support/ScopedHeadless.h"
#include "ui/xui/XWidget.h"

namespace xuitest {

using Lines = std::vector<std::string>;

// An RGBA picture written as a PNG file of the test's temporary folder; its
// absolute path.
inline std::string writePicture(const std::string& name, int w, int h,
                                const std::function<cocos2d::Color4B(int x, int y)>& colour) {
    // Asks colour for one pixel at a time, row 0 first, and packs each row as r, g, b, a bytes, so
    // a row of w pixels is 4 * w bytes long.
    imagefixtures::PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x) {
            const cocos2d::Color4B c = colour(x, y);
            row.insert(row.end(), {c.r, c.g, c.b, c.a});
        }
        layout.rows.push_back(row);
    }
    // The process id keeps test processes running at the same time apart; within one process, a
    // second picture of the same name overwrites the first.
    const std::string path = ::testing::TempDir() + "xui_" + std::to_string(getpid()) + "_" + name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << imagefixtures::encodePng(layout);
    return path;
}

inline std::string solidPicture(const std::string& name, int w, int h, cocos2d::Color4B c) {
    return writePicture(name, w, h, [c](int, int) { return c; });
}

inline const char* typeName(cocos2d::xui::XuiTouchEventType t) {
    // Indexed by the enum's value, so the names must stay in the order of XuiTouchEventType.
    static const char* const names[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
    return names[static_cast<int>(t)];
}

// A plain widget with a size, touch on, whose listeners (and, as a parent,
// whose interception) append to a shared log.
class Probe : public cocos2d::xui::XWidget {
public:
    // The probe is autoreleased, so add it to a parent or retain it to keep it. It stores the log
    // pointer without owning it: the log must outlive the probe.
    static Probe* make(const std::string& name, Lines* log, cocos2d::Vec2 pos = cocos2d::Vec2(100, 100),
                       cocos2d::Size size = cocos2d::Size(50, 50), bool touch = true) {
        auto* p = new Probe();
        p->init();
        p->autorelease();
        p->setName(name);
        p->_log = log;
        p->setContentSize(size);
        p->setPosition(pos);
        p->setTouchEnabled(touch);
        p->addTouchEventListener([p](cocos2d::Ref* sender, cocos2d::xui::XuiTouchEventType t, cocos2d::Touch*) {
            p->_log->push_back(static_cast<Probe*>(sender)->getName() + " " + typeName(t));
        });
        p->addClickEventListener(
            [p](cocos2d::Ref* sender) { p->_log->push_back(static_cast<Probe*>(sender)->getName() + " click"); });
        return p;
    }
    void interceptTouchEvent(cocos2d::xui::XuiTouchEventType t, cocos2d::xui::XWidget* sender,
                             cocos2d::Touch* touch) override {
        // Logs first, then runs the test's hook, and calls the base class last, so the hook acts
        // before the base handles the event.
        _log->push_back(getName() + " sees " + typeName(t) + " of " + sender->getName());
        if (onIntercept) onIntercept(t, sender, touch);
        XWidget::interceptTouchEvent(t, sender, touch);
    }
    bool isClippingEnabled() const override { return clipping; }
    // These overrides count calls and do not run the base versions.
    void onPressStateChanged() override { ++pressHooks; }
    void onEnabledChanged() override { ++enabledHooks; }
    void onSizeChanged() override { ++sizeHooks; }
    void updateFlippedX() override { ++flipXHooks; }
    void updateFlippedY() override { ++flipYHooks; }

    std::function<void(cocos2d::xui::XuiTouchEventType, cocos2d::xui::XWidget*, cocos2d::Touch*)> onIntercept;
    bool clipping = false;
    int pressHooks = 0, enabledHooks = 0, sizeHooks = 0, flipXHooks = 0, flipYHooks = 0;

private:
    Lines* _log = nullptr;
};

class XuiScene : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        cocos2d::GLView* v = cocos2d::GLView::createWithRect("xui", cocos2d::Rect(0, 0, 480, 320));
        v->setDesignResolutionSize(480, 320, cocos2d::ResolutionPolicy::SHOW_ALL);
        start(v);
    }
    void TearDown() override { stop(); }

    static cocos2d::TouchInput at(cocos2d::TouchInput::Phase phase, float x, float y) {
        cocos2d::TouchInput t;
        t.phase = phase;
        t.point = cocos2d::Vec2(x, y);
        return t;
    }
    // One touch step, delivered in the next frame.
    void step(cocos2d::TouchInput::Phase phase, float x, float y) {
        // The outer list holds frames and the inner one the touches of a frame: here one frame
        // with one touch.
        view->queueInjectedTouches({{at(phase, x, y)}});
        frame();
    }
    void press(float x, float y) { step(cocos2d::TouchInput::Phase::BEGAN, x, y); }
    void move(float x, float y) { step(cocos2d::TouchInput::Phase::MOVED, x, y); }
    void release(float x, float y) { step(cocos2d::TouchInput::Phase::ENDED, x, y); }
    void tap(float x, float y) {
        press(x, y);
        release(x, y);
    }

    testsupport::ScopedHeadless headless_;
    Lines log_;
};

}  // namespace xuitest

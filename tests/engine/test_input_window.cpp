// Input in a real window under Xvfb: the X server gets mouse and keyboard
// events from xdotool, GLFW reads them, and the engine dispatches them at the
// frame's input point, the same way as the touches the console injects.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/CCIMEDispatcher.h"
#include "base/CCScheduler.h"
#include "os/Win32InputBox.h"
#include "renderer/CCGL.h"
#include "support/Display.h"
#include "support/InputScene.h"
#include "support/RecordEvaluator.h"

using namespace cocos2d;
using testsupport::TouchLog;
using testsupport::TouchTarget;
using Lines = std::vector<std::string>;

namespace {

class WindowInput : public ::testing::Test, public testsupport::InputSceneBase {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        if (system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        GLView* v = GLView::createWithRect("input-window", Rect(0, 0, 320, 240));
        if (!v || v->isHeadless()) GTEST_SKIP() << "no GL window could be made";
        start(v);
        // Away from the corner where the other window tests open theirs, so
        // that no other window is under the pointer.
        glfwSetWindowPos(view->getWindow(), 600, 400);
        settle();
        glfwGetWindowPos(view->getWindow(), &winX_, &winY_);
        // Park the pointer inside the window (no button down): without a
        // window manager the keyboard follows the pointer.
        xdotool("mousemove " + screen(5, 5));
        settle();
    }
    void TearDown() override { stop(); }

    // Screen coordinates of a design point (the design is the frame here).
    std::string screen(float glX, float glY) const {
        const Vec2 px = view->designToFramePixels(Vec2(glX, glY));
        return std::to_string(winX_ + static_cast<int>(px.x)) + " " + std::to_string(winY_ + static_cast<int>(px.y));
    }
    static void xdotool(const std::string& args) {
        ASSERT_EQ(system(("xdotool " + args).c_str()), 0) << args;
    }
    // Runs frames until `done` holds (bounded): the X server delivers
    // xdotool's events asynchronously.
    template <class F>
    void framesUntil(F done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Lets whatever the server still holds arrive and be dispatched.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int winX_ = 0, winY_ = 0;
    TouchLog log_;
};

TEST_F(WindowInput, AClickOnOverlappingSpritesReachesOnlyTheSwallowingFrontOne) {
    scene->addChild(TouchTarget::make("back", &log_, Vec2(100, 100), Size(60, 60), true));
    scene->addChild(TouchTarget::make("front", &log_, Vec2(120, 120), Size(60, 60), true));
    xdotool("mousemove " + screen(110, 110) + " click 1");
    framesUntil([&] { return log_.lines.size() >= 2; });
    settle();
    EXPECT_EQ(log_.lines, (Lines{"front began 110,110", "front ended 110,110"}));
}

TEST_F(WindowInput, AMouseDragAndTheConsolesSwipeGiveTheSameSequence) {
    scene->addChild(TouchTarget::make("a", &log_, Vec2(60, 60), Size(40, 40), true));
    scene->addChild(TouchTarget::make("b", &log_, Vec2(250, 180), Size(40, 40), true));
    // Pressed on "a", dragged onto "b" and released there: "a" keeps it.
    xdotool("mousemove " + screen(60, 60) + " mousedown 1");
    xdotool("mousemove " + screen(150, 100));
    xdotool("mousemove " + screen(250, 180) + " mouseup 1");
    framesUntil([&] { return log_.lines.size() >= 4; });
    settle();
    const Lines byMouse = log_.lines;
    EXPECT_EQ(byMouse, (Lines{"a began 60,60", "a moved 150,100", "a moved 250,180", "a ended 250,180"}));

    log_.lines.clear();
    auto t = [](TouchInput::Phase p, float x, float y) {
        TouchInput in;
        in.phase = p;
        in.point = Vec2(x, y);
        return in;
    };
    view->queueInjectedTouches({{t(TouchInput::Phase::BEGAN, 60, 60)},
                                {t(TouchInput::Phase::MOVED, 150, 100)},
                                {t(TouchInput::Phase::MOVED, 250, 180)},
                                {t(TouchInput::Phase::ENDED, 250, 180)}});
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(log_.lines, byMouse);
}

class Field : public IMEDelegate {
public:
    explicit Field(Lines* log, std::string name) : _log(log), _name(std::move(name)) {}
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override { _log->push_back(_name + " " + std::string(text, len)); }
    void deleteBackward() override { _log->push_back(_name + " backspace"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { _log->push_back("will show"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { _log->push_back("did show"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { _log->push_back("will hide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { _log->push_back("did hide"); }

private:
    Lines* _log;
    std::string _name;
};

TEST_F(WindowInput, TypedCharactersReachOnlyTheAttachedDelegateAndRaiseNoKeyboardNotification) {
    Lines typed;
    Field attached(&typed, "attached"), other(&typed, "other");
    ASSERT_TRUE(attached.attachWithIME());
    xdotool("type --delay 20 'aZ 1'");
    xdotool("key BackSpace");
    framesUntil([&] { return typed.size() >= 5; });
    settle();
    EXPECT_EQ(typed, (Lines{"attached a", "attached Z", "attached  ", "attached 1", "attached backspace"}));
    attached.detachWithIME();
}

// Closes the dialog's window if the events never arrive within a minute (the
// first dialog loads its font, slow under the thread sanitizer), so that a broken
// run fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(GLFWwindow* window) : _thread([this, window] {
        for (int i = 0; i < 1200 && !_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!_stop) {
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            glfwPostEmptyEvent();
        }
    }) {}
    ~Watchdog() {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

TEST_F(WindowInput, TheModalBoxTakesTheKeyboardAndRunsNoFrameUntilEnterOrEscape) {
    Lines typed;
    Field field(&typed, "field");
    field.attachWithIME();
    int ticks = 0;
    director->getScheduler()->schedulePerFrame([&](float) { ++ticks; }, this, 0, false);
    frame();
    ASSERT_EQ(ticks, 1);

    struct Case {
        const char* keys;
        intptr_t expected;
        const char* after;
    } cases[] = {
        // The BackSpace after the keys removes their last character; then
        // "x" comes and goes (Return) or the box is cancelled (Escape).
        {"type --delay 20 'hi!'", 1, "prehi"},
        {"type --delay 20 'xy'", 0, "pre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        char buf[32] = "pre";
        const unsigned int frames = director->getTotalFrames();
        // Sent before the box opens: the events wait in the server until its
        // loop reads them, so none can slip past the dialog.
        xdotool(c.keys);
        xdotool("key BackSpace");
        xdotool("type x");
        xdotool(std::string("key ") + (c.expected == 1 ? "BackSpace Return" : "Escape"));
        intptr_t r;
        GL::setRecording(true);
        {
            Watchdog watchdog(view->getWindow());
            r = CWin32InputBox::InputBox("Input", "Enter value", buf, sizeof(buf), false, nullptr);
        }
        // The dialog's last frame: a dimmed window, the grey panel, the white field.
        const std::vector<GLRecord> record = GL::getRecord();
        GL::resetRecording();
        auto colourAt = [&](float x, float y) {
            const GLRecord* e = testsupport::topMostAt(record, x, y);
            return e && !e->quads.empty() ? e->quads[0].tl.colors : Color4B();
        };
        EXPECT_EQ(colourAt(5, 5), Color4B(40, 40, 40, 255));
        EXPECT_EQ(colourAt(150, 65), Color4B(200, 200, 200, 255));
        EXPECT_EQ(colourAt(270, 90), Color4B(255, 255, 255, 255));
        ASSERT_FALSE(view->windowShouldClose()) << "the dialog never saw its keys";
        EXPECT_EQ(r, c.expected);
        EXPECT_EQ(std::string(buf), c.after);
        EXPECT_EQ(director->getTotalFrames(), frames);
        EXPECT_EQ(ticks, 1);
    }
    settle();
    EXPECT_TRUE(typed.empty()) << "the dialog's keys reached the game";
    director->getScheduler()->unscheduleUpdate(this);
    field.detachWithIME();
}

}  // namespace

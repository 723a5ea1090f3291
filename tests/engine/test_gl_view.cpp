#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScriptSupport.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "scripting/CCLuaEngine.h"
#include "support/Display.h"

using cocos2d::Color4F;
using cocos2d::Director;
using cocos2d::GL;
using cocos2d::GLRecord;
using cocos2d::GLView;
using cocos2d::LuaEngine;
using cocos2d::Rect;
using cocos2d::ScriptEngineManager;

namespace {

// The director is one for the whole process: every test gives back what it
// changed on it, and the script engine it installed.
class DirectorView : public ::testing::Test {
protected:
    void SetUp() override {
        director_ = Director::getInstance();
        savedClear_ = director_->getClearColor();
        ScriptEngineManager::getInstance()->setScriptEngine(LuaEngine::getInstance());
    }
    void TearDown() override {
        director_->setOpenGLView(nullptr);
        director_->setClearColor(savedClear_);
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // Frees the view (and closes its window) as the frame's end would.
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        if (!forcedHeadless_) return;
        if (hadHeadless_)
            setenv("DORV_HEADLESS", savedHeadless_.c_str(), 1);
        else
            unsetenv("DORV_HEADLESS");
    }

    void forceHeadless() {
        const char* h = getenv("DORV_HEADLESS");
        forcedHeadless_ = true;
        hadHeadless_ = h != nullptr;
        if (h) savedHeadless_ = h;
        setenv("DORV_HEADLESS", "1", 1);
    }

    // Sets the clear colour the way the game does, from a script.
    void clearColorFromScript(const char* rgba) {
        std::string code = std::string("cc.Director:getInstance():setClearColor(") + rgba + ")";
        LuaEngine::getInstance()->executeString(code.c_str());
    }

    Director* director_ = nullptr;
    Color4F savedClear_;
    bool forcedHeadless_ = false;
    bool hadHeadless_ = false;
    std::string savedHeadless_;
};

TEST_F(DirectorView, AHeadlessViewRecordsTheScriptsClearColourFirst) {
    forceHeadless();
    GLView* view = GLView::createWithRect("headless", Rect(0, 0, 64, 48));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isHeadless());
    director_->setOpenGLView(view);

    struct Frame {
        const char* script;
        Color4F color;
    };
    const Frame frames[] = {
        {"{r=1,g=0,b=0,a=1}", Color4F(1, 0, 0, 1)},
        {"{r=0,g=0.5,b=0.25,a=0.75}", Color4F(0, 0.5f, 0.25f, 0.75f)},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.script);
        clearColorFromScript(f.script);
        director_->drawScene();
        // Each frame starts its own record, with exactly one clear.
        const auto& record = GL::getRecord();
        ASSERT_FALSE(record.empty());
        int clears = 0;
        for (const GLRecord& e : record) {
            if (e.type != GLRecord::Type::Clear) continue;
            ++clears;
            EXPECT_EQ(e.color, f.color);
        }
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(record.front().frame, GL::getFrame());
    }
}

struct Pixel {
    int r, g, b;
};

Pixel backBufferPixel(int x, int y) {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

TEST_F(DirectorView, AWindowShowsTheScriptsClearColour) {
    SKIP_WITHOUT_DISPLAY();
    GLView* view = GLView::createWithRect("pixels", Rect(0, 0, 64, 48));
    ASSERT_NE(view, nullptr);
    if (view->isHeadless()) GTEST_SKIP() << "a display is set but no GL window could be made on it";
    director_->setOpenGLView(view);
    const int w = static_cast<int>(view->getFrameSize().width * view->getFrameZoomFactor());
    const int h = static_cast<int>(view->getFrameSize().height * view->getFrameZoomFactor());

    struct Frame {
        const char* script;
        Pixel expected;
    };
    const Frame frames[] = {
        {"{r=1,g=0,b=0,a=1}", {255, 0, 0}},
        {"{r=0,g=1,b=0,a=1}", {0, 255, 0}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.script);
        clearColorFromScript(f.script);
        const unsigned int frameCount = director_->getTotalFrames();
        director_->drawScene();
        EXPECT_EQ(director_->getTotalFrames(), frameCount + 1);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // drawScene ends with a swap, after which neither buffer is defined
        // (Mesa's software path under Xvfb keeps no readable front). So the
        // frame's start is run once more on a back buffer painted blue first,
        // and read before any swap: only the clear can turn it the script's colour.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        director_->getRenderer()->beginFrame(view, director_->getClearColor());
        for (const auto& at : {std::make_pair(w / 2, h / 2), std::make_pair(0, 0), std::make_pair(w - 1, h - 1)}) {
            SCOPED_TRACE(std::to_string(at.first) + "," + std::to_string(at.second));
            Pixel p = backBufferPixel(at.first, at.second);
            EXPECT_NEAR(p.r, f.expected.r, 2);
            EXPECT_NEAR(p.g, f.expected.g, 2);
            EXPECT_NEAR(p.b, f.expected.b, 2);
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

}  // namespace

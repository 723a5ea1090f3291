// The director's frame: scene swaps between frames and headless pacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <functional>
#include <string>

#include "2d/CCScene.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "platform/CCApplication.h"
#include "platform/CCGLView.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "support/ScopedHeadless.h"

using cocos2d::Director;
using cocos2d::GLView;
using cocos2d::Node;
using cocos2d::Rect;
using cocos2d::ResolutionPolicy;
using cocos2d::Scene;

namespace {

class CountedScene : public Scene {
public:
    explicit CountedScene(int* deaths) : _deaths(deaths) { init(); }
    ~CountedScene() override { ++*_deaths; }

private:
    int* _deaths;
};

// Calls a hook from its update, as a game node replacing the scene would.
class Replacer : public Node {
public:
    void update(float) override {
        if (hook) hook();
    }
    std::function<void()> hook;
};

class HeadlessDirector : public ::testing::Test {
protected:
    void SetUp() override {
        director_ = Director::getInstance();
        director_->setOpenGLView(GLView::createWithRect("headless", Rect(0, 0, 64, 48)));
    }
    void TearDown() override {
        director_->setOpenGLView(nullptr);
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Director* director_ = nullptr;
    testsupport::ScopedHeadless headless_;
};

TEST_F(HeadlessDirector, AScenesReplacedFromInsideAnUpdateLivesUntilTheNextFrameStarts) {
    int deaths = 0;
    // The director keeps the running scene for the process; this test's
    // scenes take its place and give it back.
    Scene* original = director_->getRunningScene();
    if (original) original->retain();
    auto* first = new CountedScene(&deaths);
    auto* second = new CountedScene(&deaths);
    Replacer* node = new Replacer();
    first->addChild(node);
    if (original)
        director_->replaceScene(first);
    else
        director_->runWithScene(first);
    first->release();
    director_->drawScene();
    ASSERT_EQ(director_->getRunningScene(), first);

    bool firstAliveAfterReplace = false;
    bool replaced = false;
    node->hook = [&] {
        if (replaced) return;
        replaced = true;
        director_->replaceScene(second);
        // The caller is still inside the old scene's walk.
        firstAliveAfterReplace = deaths == 0 && node->getParent() == first && first->isRunning();
    };
    node->scheduleUpdate();
    director_->drawScene();
    EXPECT_TRUE(firstAliveAfterReplace);
    EXPECT_EQ(director_->getRunningScene(), first);
    node->release();
    director_->drawScene();  // the swap
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(director_->getRunningScene(), second);
    EXPECT_TRUE(second->isRunning());
    second->release();
    if (original) {
        director_->replaceScene(original);
        original->release();
        director_->drawScene();
        EXPECT_EQ(deaths, 2);
    }
}

// Runs headless frames one second apart until 300 have run: in real time
// that would be five minutes, far past the test's limit. The first frames
// set another view each, as a restart's main script or a switch to full
// screen does: the loop must not go on with the view that frame freed (the
// director ends once per process, so one run shows both).
class FrameCounterApp : public cocos2d::Application {
public:
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        d->setOpenGLView(GLView::createWithRect("headless", Rect(0, 0, 32, 32)));
        d->setAnimationInterval(1.0);
        d->getScheduler()->schedulePerFrame(
            [this, d](float) {
                if (++frames <= 5) d->setOpenGLView(GLView::createWithRect("next", Rect(0, 0, 32, 32)));
                if (frames == 300) d->end();
            },
            this, 0, false);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int frames = 0;
};

TEST_F(HeadlessDirector, HeadlessFramesRunBackToBackWithTheFixedDeltaThroughViewChanges) {
    const double savedInterval = director_->getAnimationInterval();
    FrameCounterApp app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames, 300);
    EXPECT_EQ(director_->getDeltaTime(), 1.0f);
    director_->getScheduler()->unscheduleUpdate(&app);
    director_->setAnimationInterval(savedInterval);
}

TEST_F(HeadlessDirector, IntervalsAndDesignSizesThatCannotPaceOrScaleAreRefused) {
    const double saved = director_->getAnimationInterval();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (double bad : {0.0, -1.0, nan, inf, -inf, 1e300, 1.5}) {
        director_->setAnimationInterval(0.25);
        director_->setAnimationInterval(bad);
        EXPECT_EQ(director_->getAnimationInterval(), 0.25) << bad;
    }
    for (double good : {1.0 / 60, 1.0}) {
        director_->setAnimationInterval(good);
        EXPECT_EQ(director_->getAnimationInterval(), good);
    }
    director_->setAnimationInterval(saved);

    GLView* view = director_->getOpenGLView();
    view->setDesignResolutionSize(40, 30, ResolutionPolicy::SHOW_ALL);
    const float finf = std::numeric_limits<float>::infinity(), fnan = std::nanf("");
    for (auto bad : {std::pair<float, float>{fnan, 30}, {40, finf}, {finf, finf}, {0, 30}, {40, -1}}) {
        view->setDesignResolutionSize(bad.first, bad.second, ResolutionPolicy::SHOW_ALL);
        EXPECT_EQ(view->getDesignResolutionSize().width, 40);
        EXPECT_EQ(view->getDesignResolutionSize().height, 30);
    }
}

TEST(ScriptHandlerMgr, CustomHandlerTypesAreNeverReusedSoLiveHandlersStay) {
    auto* mgr = cocos2d::ScriptHandlerMgr::getInstance();
    int owner = 0;
    using Type = cocos2d::ScriptHandlerMgr::HandlerType;
    const Type first = mgr->addCustomHandler(&owner, 1);
    for (int i = 0; i < 1500; ++i) mgr->addCustomHandler(&owner, 100 + i);
    EXPECT_EQ(mgr->getObjectHandler(&owner, first), 1);
    const Type later = mgr->addCustomHandler(&owner, 7);
    EXPECT_GT(static_cast<int>(later), static_cast<int>(first) + 1500);
    mgr->removeObjectAllHandlers(&owner);
}

TEST(ScriptHandlerMgr, CustomHandlersNeverTakeATypeTheObjectAlreadyHolds) {
    auto* mgr = cocos2d::ScriptHandlerMgr::getInstance();
    int owner = 0;
    using Type = cocos2d::ScriptHandlerMgr::HandlerType;
    mgr->addObjectHandler(&owner, 5, Type::NATIVE_CALLBACK);
    // What a script's registerScriptHandler with a number in the custom range makes.
    mgr->addObjectHandler(&owner, 6, Type::EVENT_CUSTOM_ENDED);
    // Far enough for the count to pass both fixed types wherever earlier tests left it.
    Type last = Type::EVENT_CUSTOM_BEGAN;
    for (int i = 0; i < 2001 || static_cast<int>(last) <= 12000; ++i) last = mgr->addCustomHandler(&owner, 100 + i);
    EXPECT_EQ(mgr->getObjectHandler(&owner, Type::NATIVE_CALLBACK), 5);
    EXPECT_EQ(mgr->getObjectHandler(&owner, Type::EVENT_CUSTOM_ENDED), 6);
    mgr->removeObjectAllHandlers(&owner);
}

}  // namespace

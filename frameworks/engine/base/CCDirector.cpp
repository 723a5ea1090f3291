#include "base/CCDirector.h"

#include <mutex>

#include "2d/CCActionManager.h"
#include "2d/CCScene.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCConsole.h"
#include "base/CCEventDispatcher.h"
#include "base/CCScheduler.h"
#include "base/ccLog.h"
#include "os/Process.h"
#include "platform/CCGLView.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTextureCache.h"

namespace cocos2d {

std::atomic<Director*> Director::s_instance{nullptr};

Director* Director::getInstance() {
    static std::once_flag once;
    std::call_once(once, [] { s_instance.store(new Director(), std::memory_order_release); });
    return s_instance.load(std::memory_order_acquire);
}

Director* Director::getInstanceIfCreated() { return s_instance.load(std::memory_order_acquire); }

Director::Director() {
    _scheduler = new Scheduler();
    // Actions move nodes before anything else of the tick reads them.
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    _console = new Console(_scheduler);
    _textureCache = new TextureCache();
}

void Director::setOpenGLView(GLView* view) {
    if (view == _openGLView) return;
    if (view) view->retain();
    if (_openGLView) _openGLView->release();
    _openGLView = view;
    _lastUpdate = -1;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene scene == null");
        return;
    }
    if (_runningScene || _nextScene) {
        log("Director::runWithScene a scene is already running; use replaceScene");
        return;
    }
    // Nothing runs yet, so there is no walk to protect: start it now.
    scene->retain();
    _nextScene = scene;
    setNextScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene scene == null");
        return;
    }
    if (scene == _nextScene) return;
    scene->retain();
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
}

void Director::setNextScene() {
    Scene* next = _nextScene;
    _nextScene = nullptr;
    if (!next) return;
    if (next == _runningScene) {
        next->release();
        return;
    }
    Scene* old = _runningScene;
    _runningScene = next;
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
    }
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

Mat4 Director::getProjectionMatrix() const {
    const Size size = getWinSize();
    if (size.width <= 0 || size.height <= 0) return Mat4::IDENTITY;
    return Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024);
}

void Director::end() { _ended = true; }

void Director::setAnimationInterval(double interval) {
    // A frame longer than a second leaves the window unanswering, and an
    // infinite or NaN interval (a frame rate of 0 turned into 1 / 0) would
    // let the loop spin without pacing.
    if (!(interval > 0 && interval <= kLongestAnimationInterval)) {
        log("Director::setAnimationInterval refused %f", interval);
        return;
    }
    _animationInterval = interval;
}

Vec2 Director::convertToGL(const Vec2& viewPoint) const { return Vec2(viewPoint.x, getWinSize().height - viewPoint.y); }
Vec2 Director::convertToUI(const Vec2& glPoint) const { return Vec2(glPoint.x, getWinSize().height - glPoint.y); }

Size Director::getWinSize() const { return _openGLView ? _openGLView->getDesignResolutionSize() : Size::ZERO; }
Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }
Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

void Director::calculateDeltaTime() {
    // Headless frames advance by the animation interval, so script runs are
    // repeatable whatever the machine's load.
    if (!_openGLView || _openGLView->isHeadless()) {
        _deltaTime = static_cast<float>(_animationInterval);
        return;
    }
    double now = os::monotonicSeconds();
    _deltaTime = _lastUpdate < 0 ? static_cast<float>(_animationInterval) : static_cast<float>(now - _lastUpdate);
    if (_deltaTime < 0) _deltaTime = 0;
    _lastUpdate = now;
}

void Director::drawScene() {
    calculateDeltaTime();
    // Before anything of the frame runs: nothing walks the old scene now.
    setNextScene();
    _scheduler->update(_deltaTime);
    if (_openGLView) {
        _renderer->beginFrame(_openGLView, _clearColor);
        if (_runningScene) _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
        _renderer->render();
        _openGLView->swapBuffers();
    }
    ++_totalFrames;
}

void Director::mainLoop() {
    if (_ended) return;
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::shutdownAtExit() {
    if (_console) _console->stop();
    // The sprite frames let go of their textures while the window's context
    // still exists to delete them.
    SpriteFrameCache::destroyInstance();
    if (_textureCache) {
        // The loaders are joined before the textures go, while the window's
        // context still exists for them.
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
    if (_openGLView) _openGLView->end();
}

}  // namespace cocos2d

#include "base/CCDirector.h"

#include <mutex>

#include "2d/CCScene.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCConsole.h"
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
    _renderer = new Renderer();
    _console = new Console();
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
    if (_runningScene) {
        log("Director::runWithScene a scene is already running; use replaceScene");
        return;
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == _runningScene) return;
    scene->retain();
    Scene* old = _runningScene;
    _runningScene = scene;
    if (old) {
        old->onExit();
        old->cleanup();
        old->release();
    }
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::end() { _ended = true; }

void Director::setAnimationInterval(double interval) {
    if (interval <= 0) {
        log("Director::setAnimationInterval refused %f", interval);
        return;
    }
    _animationInterval = interval;
}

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
    _scheduler->update(_deltaTime);
    if (_openGLView) {
        _renderer->beginFrame(_openGLView, _clearColor);
        if (_runningScene) _runningScene->visit(_renderer, AffineTransform::IDENTITY, false);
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

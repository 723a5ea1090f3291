#pragma once
#include <atomic>

#include "base/CCMat4.h"
#include "base/CCRef.h"
#include "base/ccTypes.h"

namespace cocos2d {

class ActionManager;
class Scheduler;
class Console;
class EventDispatcher;
class Scene;
class GLView;
class Renderer;
class TextureCache;

// Drives a frame: scheduler tick, scene visit and render, buffer swap, and the
// autorelease pool drain. There is one director for the life of the process:
// `end` only stops the loop, because the shutdown that follows still
// unschedules through the scheduler, so the director itself is never freed.
class Director : public Ref {
public:
    static Director* getInstance();
    // The director if it was made, without making it; safe from any thread.
    static Director* getInstanceIfCreated();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    Console* getConsole() const { return _console; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    // Null once the process has shut down.
    TextureCache* getTextureCache() const { return _textureCache; }

    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* view);

    void runWithScene(Scene* scene);
    // The swap happens at the start of the next frame, so a scene replaced
    // from inside its own update or a node's callback stays alive until its
    // walk has finished.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }

    // Points are pixels of the design resolution.
    float getContentScaleFactor() const { return 1.0f; }
    // The 2-D projection of the design resolution: points to clip space.
    Mat4 getProjectionMatrix() const;

    // Stops the application loop before its next frame.
    void end();
    bool isEnded() const { return _ended; }

    double getAnimationInterval() const { return _animationInterval; }
    // Seconds between frames, above 0 and at most kLongestAnimationInterval;
    // anything else is refused with a log line.
    static constexpr double kLongestAnimationInterval = 1.0;
    void setAnimationInterval(double interval);

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }

    // View points (y down from the top) to GL points (y up) and back.
    Vec2 convertToGL(const Vec2& viewPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;

    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // One frame: tick, draw, swap, drain the autorelease pool.
    void mainLoop();
    void drawScene();

    // Stops the debug console's and the texture loaders' threads and drops
    // the texture cache; called once when the process ends.
    void shutdownAtExit();

private:
    Director();
    void calculateDeltaTime();
    void setNextScene();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    Console* _console = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;
    TextureCache* _textureCache = nullptr;
    GLView* _openGLView = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;  // retained until the swap
    bool _ended = false;
    double _animationInterval = 1.0 / 60.0;
    Color4F _clearColor{0, 0, 0, 1};
    float _deltaTime = 0;
    double _lastUpdate = -1;
    unsigned int _totalFrames = 0;

    static std::atomic<Director*> s_instance;
};

}  // namespace cocos2d

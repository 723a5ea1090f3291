#pragma once
// The engine's window: the GLFW window or the headless view, the design
// resolution, and the mouse and keyboard input that becomes touches and text.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/CCRef.h"
#include "base/ccTypes.h"

struct GLFWwindow;

namespace cocos2d {

class Touch;

// One touch event on its way to the dispatcher.
struct TouchInput {
    enum class Phase { BEGAN = 0, MOVED, ENDED, CANCELLED };
    Phase phase = Phase::BEGAN;
    int id = 0;
    Vec2 point;  // frame pixels from the top left (mouse) or design points, y up (injected)
};

// What a modal dialog receives from the keyboard while it owns the window.
enum class ModalKey { TEXT, BACKSPACE, ENTER, ESCAPE };

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH, UNKNOWN };

// The view the director draws into. Two back ends: a GLFW window with an
// OpenGL context, and a headless one (no window, no GL) used when
// DORV_HEADLESS=1 is set or no display can be opened. Headless frames keep a
// fixed delta and the GL layer records the frame's GL work instead of issuing it.
class GLView : public Ref {
public:
    static GLView* create(const std::string& viewName);
    static GLView* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    static GLView* createWithFullScreen(const std::string& viewName);
    ~GLView() override;

    bool isHeadless() const { return _window == nullptr; }
    bool isOpenGLReady() const { return _window != nullptr; }

    void end();
    bool windowShouldClose() const;
    void pollEvents();
    void swapBuffers();
    // Only the game's modal dialog takes text on the desktop: no on-screen keyboard.
    void setIMEKeyboardState(bool) {}

    // Input. The window's mouse (button 1 as touch id 0), typed characters and
    // Backspace are collected while the window system's events are read, and
    // dispatched, with the next frame of injected touches, on the main thread
    // at the end of pollEvents: after the swap of one frame, before the tick
    // of the next.
    //
    // Touches in frame pixels (y down from the window's top), dispatched at once.
    void handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int num, const int ids[], const float xs[], const float ys[]);
    // Safe from any thread: touches in design points (y up), one inner vector
    // per frame, dispatched one frame's worth at each pollEvents after what
    // was queued before.
    void queueInjectedTouches(std::vector<std::vector<TouchInput>> frames);
    size_t getInjectedFramesPending() const;
    // Frame pixels (y down) to view points (design resolution, y down) and
    // design points (y up) to frame pixels.
    Vec2 framePixelsToView(const Vec2& pixels) const;
    Vec2 designToFramePixels(const Vec2& glPoint) const;
    // While set, keyboard input goes to the handler instead of the text
    // input dispatcher, and mouse input is dropped (a modal dialog is up).
    void setModalKeyHandler(std::function<void(ModalKey, const std::string&)> handler);

    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _screenSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getFrameZoomFactor() const { return _frameZoomFactor; }

    void setViewName(const std::string& name) { _viewName = name; }
    const std::string& getViewName() const { return _viewName; }

    // Viewport and scissor in design-resolution points, set through the GL
    // layer as pixels of the frame (scale and viewport origin applied).
    void setViewPortInPoints(float x, float y, float w, float h);
    void setScissorInPoints(float x, float y, float w, float h);
    // The GL layer's scissor switch, in both back ends.
    bool isScissorEnabled() const;
    // The scissor box in design points.
    Rect getScissorRect() const;

    GLFWwindow* getWindow() const { return _window; }

private:
    friend struct GLViewCallbacks;
    GLView() = default;
    void installCallbacks();
    void pushTouch(TouchInput::Phase phase);
    void handleTouches(TouchInput::Phase phase, int num, const int ids[], const float xs[], const float ys[]);
    void dispatchTouch(TouchInput::Phase phase, int id, const Vec2& viewPoint);
    void dispatchWindowInput();
    void releaseTouches();

    struct WindowInput {
        enum class Kind { TOUCH, TEXT, BACKSPACE } kind;
        TouchInput touch;
        std::string text;
    };
    std::vector<WindowInput> _windowInput;  // main thread: filled by the window's callbacks
    bool _mouseDown = false;
    bool _cursorKnown = false;
    Vec2 _cursor;
    std::map<int, Touch*> _touches;  // retained while down
    std::function<void(ModalKey, const std::string&)> _modalKeys;
    mutable std::mutex _injectMutex;
    std::deque<std::vector<TouchInput>> _injected;

    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    void updateDesignResolutionSize();

    GLFWwindow* _window = nullptr;
    std::string _viewName;
    Size _screenSize;
    Size _designResolutionSize;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    Rect _viewPortRect;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _frameZoomFactor = 1.0f;
};

}  // namespace cocos2d

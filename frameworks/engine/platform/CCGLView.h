#pragma once
#include <string>
#include <vector>

#include "base/CCRef.h"
#include "base/ccTypes.h"

struct GLFWwindow;

namespace cocos2d {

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
    void setIMEKeyboardState(bool) {}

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
    GLView() = default;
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

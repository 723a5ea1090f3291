#include "platform/CCGLView.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/ccLog.h"
#include "renderer/CCGL.h"

namespace cocos2d {

namespace {
bool headlessRequested() {
    const char* h = getenv("DORV_HEADLESS");
    if (h && strcmp(h, "1") == 0) return true;
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (!display || !*display) && (!wayland || !*wayland);
}

bool s_glfwReady = false;

void onGlfwError(int code, const char* text) { log("GLFW error %d: %s", code, text ? text : ""); }

bool initGlfw() {
    if (s_glfwReady) return true;
    glfwSetErrorCallback(onGlfwError);
    s_glfwReady = glfwInit() == GLFW_TRUE;
    return s_glfwReady;
}
}  // namespace

GLView* GLView::create(const std::string& viewName) { return createWithRect(viewName, Rect(0, 0, 960, 640)); }

GLView* GLView::createWithFullScreen(const std::string& viewName) {
    return createWithRect(viewName, Rect(0, 0, 960, 640));
}

GLView* GLView::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    GLView* view = new GLView();
    if (view->initWithRect(viewName, rect, frameZoomFactor)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool GLView::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    _viewName = viewName;
    _frameZoomFactor = frameZoomFactor > 0 ? frameZoomFactor : 1.0f;
    setFrameSize(rect.size.width, rect.size.height);
    if (headlessRequested()) {
        log("GLView: headless view \"%s\" %.0fx%.0f", viewName.c_str(), rect.size.width, rect.size.height);
        return true;
    }
    if (!initGlfw()) {
        log("GLView: no window system, running headless");
        return true;
    }
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);  // everything is drawn in order, nothing by depth
    int w = std::max(1, static_cast<int>(rect.size.width * _frameZoomFactor));
    int h = std::max(1, static_cast<int>(rect.size.height * _frameZoomFactor));
    _window = glfwCreateWindow(w, h, viewName.c_str(), nullptr, nullptr);
    if (!_window) {
        log("GLView: cannot create a %dx%d window, running headless", w, h);
        return true;
    }
    glfwMakeContextCurrent(_window);
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW may report "no GLX display" under some window systems while GL itself works.
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        log("GLView: GLEW failed: %s", reinterpret_cast<const char*>(glewGetErrorString(err)));
        glfwDestroyWindow(_window);
        _window = nullptr;
        return true;
    }
    glfwSwapInterval(0);  // the application loop paces frames itself
    GL::contextCreated();
    log("GLView: window \"%s\" %dx%d, OpenGL %s", viewName.c_str(), w, h,
        GL::getVersion().c_str());
    return true;
}

GLView::~GLView() { end(); }

void GLView::end() {
    if (_window) {
        // Only the current context is the GL layer's: a later window has made
        // its own current, and closing this one leaves that one drawing.
        if (glfwGetCurrentContext() == _window) GL::contextDestroyed();
        glfwDestroyWindow(_window);
        _window = nullptr;
    }
}

bool GLView::windowShouldClose() const { return _window && glfwWindowShouldClose(_window); }

void GLView::pollEvents() {
    if (_window) glfwPollEvents();
}

void GLView::swapBuffers() {
    if (_window) glfwSwapBuffers(_window);
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    if (_designResolutionSize.width <= 0) _designResolutionSize = _screenSize;
    updateDesignResolutionSize();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) {
        log("GLView::setDesignResolutionSize refused %fx%f", width, height);
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0)
        return;
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }
    float vw = _designResolutionSize.width * _scaleX;
    float vh = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_screenSize.width - vw) / 2, (_screenSize.height - vh) / 2, vw, vh);
}

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    GLBox box;
    box.x = static_cast<int>(x * _scaleX * _frameZoomFactor + _viewPortRect.origin.x * _frameZoomFactor);
    box.y = static_cast<int>(y * _scaleY * _frameZoomFactor + _viewPortRect.origin.y * _frameZoomFactor);
    box.width = static_cast<int>(w * _scaleX * _frameZoomFactor);
    box.height = static_cast<int>(h * _scaleY * _frameZoomFactor);
    GL::setViewport(box);
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    // Outward rounding: a box of whole points never loses its edge pixels.
    const float sx = _scaleX * _frameZoomFactor, sy = _scaleY * _frameZoomFactor;
    const float ox = _viewPortRect.origin.x * _frameZoomFactor, oy = _viewPortRect.origin.y * _frameZoomFactor;
    const float x0 = std::floor(x * sx + ox), y0 = std::floor(y * sy + oy);
    const float x1 = std::ceil((x + w) * sx + ox), y1 = std::ceil((y + h) * sy + oy);
    GLBox box;
    box.x = static_cast<int>(x0);
    box.y = static_cast<int>(y0);
    box.width = std::max(0, static_cast<int>(x1 - x0));
    box.height = std::max(0, static_cast<int>(y1 - y0));
    GL::setScissorBox(box);
}

bool GLView::isScissorEnabled() const { return GL::isScissorEnabled(); }

Rect GLView::getScissorRect() const {
    const GLBox box = GL::getScissorBox();
    const float sx = _scaleX * _frameZoomFactor, sy = _scaleY * _frameZoomFactor;
    const float ox = _viewPortRect.origin.x * _frameZoomFactor, oy = _viewPortRect.origin.y * _frameZoomFactor;
    return Rect((static_cast<float>(box.x) - ox) / sx, (static_cast<float>(box.y) - oy) / sy,
                static_cast<float>(box.width) / sx, static_cast<float>(box.height) / sy);
}

}  // namespace cocos2d

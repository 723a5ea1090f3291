/*
 * Opens the GLFW window, maps between design, frame and window coordinates, and turns mouse,
 * keyboard and injected input into engine events. When no window can be had, creation still
 * succeeds and the view runs without one. Window callbacks queue input or feed a modal key
 * handler; pollEvents then drains that queue and one injected frame through dispatchTouch, which
 * keeps the live touches by id. Drawing boxes and touch conversion share the scales and view port
 * computed in updateDesignResolutionSize. The window input queue has no lock and belongs to the
 * polling thread; injected frames have a mutex.
 */
#include "platform/CCGLView.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/CCDirector.h"
#include "base/CCEvent.h"
#include "base/CCEventDispatcher.h"
#include "base/CCIMEDispatcher.h"
#include "base/CCTouch.h"
#include "base/ccLog.h"
#include "os/Win32InputBox.h"
#include "platform/CCInputBoxDialog.h"
#include "renderer/CCGL.h"

namespace cocos2d {

namespace {
// The value "1" forces headless mode. Any other value leaves the choice to the display variables,
// and the view is headless when both are unset or empty.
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
    // GLFW accepts an error callback before glfwInit, so a failing init is logged too. Failure is
    // not remembered, and the next view tries again.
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
        // The reference from new goes to the autorelease pool, so a caller that keeps the view
        // must retain it.
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool GLView::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    _viewName = viewName;
    // Zero, negative and NaN zoom factors all fail the test and become 1, since the coordinate
    // conversions divide by this value.
    _frameZoomFactor = frameZoomFactor > 0 ? frameZoomFactor : 1.0f;
    // Done before the headless returns below, so that a view without a window still has valid
    // scales for touches and layout.
    setFrameSize(rect.size.width, rect.size.height);
    // The dialog looks up the director's view when it opens and cancels
    // with a log line when that view has no window.
    CWin32InputBox::setDialog(&runInputBoxDialog);
    if (headlessRequested()) {
        log("GLView: headless view \"%s\" %.0fx%.0f", viewName.c_str(), rect.size.width, rect.size.height);
        return true;
    }
    if (!initGlfw()) {
        log("GLView: no window system, running headless");
        return true;
    }
    // Hints affect windows created afterwards, so they must come before glfwCreateWindow.
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);  // everything is drawn in order, nothing by depth
    // The window is the frame times the zoom: 960x640 at 0.5 opens as 480x320. The lower bound of
    // 1 is there because GLFW refuses empty windows.
    int w = std::max(1, static_cast<int>(rect.size.width * _frameZoomFactor));
    int h = std::max(1, static_cast<int>(rect.size.height * _frameZoomFactor));
    _window = glfwCreateWindow(w, h, viewName.c_str(), nullptr, nullptr);
    if (!_window) {
        log("GLView: cannot create a %dx%d window, running headless", w, h);
        return true;
    }
    // glewInit loads its functions from the current context, so the context has to be current
    // first. glewExperimental must likewise be set before that call.
    glfwMakeContextCurrent(_window);
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW may report "no GLX display" under some window systems while GL itself works.
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        log("GLView: GLEW failed: %s", reinterpret_cast<const char*>(glewGetErrorString(err)));
        glfwDestroyWindow(_window);
        // Clearing the pointer makes the other methods treat this view as headless.
        _window = nullptr;
        return true;
    }
    glfwSwapInterval(0);  // the application loop paces frames itself
    // The GL layer hears of the context only after its functions are loaded, since it cannot make
    // GL calls before that.
    GL::contextCreated();
    installCallbacks();
    log("GLView: window \"%s\" %dx%d, OpenGL %s", viewName.c_str(), w, h,
        GL::getVersion().c_str());
    return true;
}

GLView::~GLView() {
    // The window closes first, then the touches still down are released without an ended or
    // cancelled event.
    end();
    releaseTouches();
}

// May be called repeatedly: the pointer is cleared, so the destructor finds nothing left to close.
// The GL layer is told while the context still exists.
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
    // The callbacks run inside glfwPollEvents, so input it reads is dispatched by the next call in
    // the same pass. Without a window, injected touches still go through.
    if (_window) glfwPollEvents();
    dispatchWindowInput();
    std::vector<TouchInput> frame;
    {
        // One frame is taken per call, so injected gestures spread over successive polls. The lock
        // ends before dispatch, which lets a touch handler queue more frames without deadlock.
        std::lock_guard<std::mutex> lock(_injectMutex);
        if (!_injected.empty()) {
            frame = std::move(_injected.front());
            _injected.pop_front();
        }
    }
    // Design points, y up, to view points, y down.
    for (const TouchInput& t : frame)
        dispatchTouch(t.phase, t.id, Vec2(t.point.x, _designResolutionSize.height - t.point.y));
}

void GLView::swapBuffers() {
    if (_window) glfwSwapBuffers(_window);
}

void GLView::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    // The first frame size also serves as the design size until setDesignResolutionSize sets
    // another.
    if (_designResolutionSize.width <= 0) _designResolutionSize = _screenSize;
    updateDesignResolutionSize();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // NaN or infinite sizes would turn every touch point into NaN.
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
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
    // Frame pixels per design point on each axis. A 960x640 frame with a 480x360 design gives 2
    // and about 1.78; the policy then decides which of them counts.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    // The larger scale fills the frame and crops the rest. In that example both become 2, the view
    // port is 960x720, and its origin y is -40: 40 pixels are cut at the top and at the bottom.
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    // The smaller scale keeps the whole design visible and leaves bars. With 1.78 the view port is
    // about 853 pixels wide, with a bar of about 53 on either side.
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    // The design height holds and the width is replaced to suit the frame: a 400x320 design in
    // 960x640 has scale 2 and becomes 480 wide. Rounding up keeps the frame covered.
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    // The mirror case: a 480x300 design in 960x640 has scale 2 and becomes 320 high.
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    // The two scales stay independent, so the design is stretched to fill the frame exactly.
    default:
        break;
    }
    float vw = _designResolutionSize.width * _scaleX;
    float vh = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_screenSize.width - vw) / 2, (_screenSize.height - vh) / 2, vw, vh);
}

Size GLView::getVisibleSize() const {
    // Only this policy crops. With a 960x640 frame, a 480x360 design and scale 2, 480x320 points
    // remain visible.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

// The corner of the visible part in design points. For the same sizes it is (0, 20), half of the
// 40 points cropped from the height.
Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2::ZERO;
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    GLBox box;
    // The view port offset is in frame pixels, so it takes the zoom but not the scale. The casts
    // drop fractions toward zero, unlike the outward rounding of scissor boxes.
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
    // With scale 1.5 and no offset, x 1 and width 1 span 1.5 to 3 pixels, which become 1 to 3 and
    // a box 2 wide. Rounding position and width separately could lose the far edge.
    const float x0 = std::floor(x * sx + ox), y0 = std::floor(y * sy + oy);
    const float x1 = std::ceil((x + w) * sx + ox), y1 = std::ceil((y + h) * sy + oy);
    GLBox box;
    box.x = static_cast<int>(x0);
    box.y = static_cast<int>(y0);
    // A negative width or height collapses to an empty box, as GL rejects negative scissor sizes.
    box.width = std::max(0, static_cast<int>(x1 - x0));
    box.height = std::max(0, static_cast<int>(y1 - y0));
    GL::setScissorBox(box);
}

bool GLView::isScissorEnabled() const { return GL::isScissorEnabled(); }

// Undoes the mapping of setScissorInPoints, but from the rounded pixels, so the result can be
// larger than what was set: x 1 and width 1 at scale 1.5 come back as about 0.67 and 1.33.
Rect GLView::getScissorRect() const {
    const GLBox box = GL::getScissorBox();
    const float sx = _scaleX * _frameZoomFactor, sy = _scaleY * _frameZoomFactor;
    const float ox = _viewPortRect.origin.x * _frameZoomFactor, oy = _viewPortRect.origin.y * _frameZoomFactor;
    return Rect((static_cast<float>(box.x) - ox) / sx, (static_cast<float>(box.y) - oy) / sy,
                static_cast<float>(box.width) / sx, static_cast<float>(box.height) / sy);
}

}  // namespace cocos2d

namespace cocos2d {

// The window system's callbacks, which only record; pollEvents dispatches.
struct GLViewCallbacks {
    static GLView* viewOf(GLFWwindow* window) { return static_cast<GLView*>(glfwGetWindowUserPointer(window)); }

    static void mouseButton(GLFWwindow* window, int button, int action, int) {
        GLView* v = viewOf(window);
        // While a modal handler is set, releases are dropped along with presses, which is why
        // setModalKeyHandler has to end a held press itself.
        if (!v || button != GLFW_MOUSE_BUTTON_LEFT || v->_modalKeys) return;
        // The position of the last motion event read, which is where the
        // pointer was when it was pressed; asking the server now would give
        // where it is after every event still queued.
        if (!v->_cursorKnown) {
            double x = 0, y = 0;
            glfwGetCursorPos(window, &x, &y);
            v->_cursor = Vec2(static_cast<float>(x), static_cast<float>(y));
            v->_cursorKnown = true;
        }
        // The flag pairs presses with releases. A press swallowed by a dialog leaves it false, so
        // its release after the dialog closes starts and ends nothing.
        if (action == GLFW_PRESS && !v->_mouseDown) {
            v->_mouseDown = true;
            v->pushTouch(TouchInput::Phase::BEGAN);
        } else if (action == GLFW_RELEASE && v->_mouseDown) {
            v->_mouseDown = false;
            v->pushTouch(TouchInput::Phase::ENDED);
        }
    }

    static void cursorPos(GLFWwindow* window, double x, double y) {
        GLView* v = viewOf(window);
        if (!v) return;
        // The position is followed even during a dialog, so the next press lands in the right
        // place; just the MOVED touch is held back.
        v->_cursor = Vec2(static_cast<float>(x), static_cast<float>(y));
        v->_cursorKnown = true;
        if (v->_mouseDown && !v->_modalKeys) v->pushTouch(TouchInput::Phase::MOVED);
    }

    static void character(GLFWwindow* window, unsigned int codepoint) {
        GLView* v = viewOf(window);
        if (!v) return;
        std::string utf8 = encodeUtf8(codepoint);
        if (utf8.empty()) return;
        // The modal handler gets its text straight from the callback, without waiting in the queue
        // for dispatchWindowInput.
        if (v->_modalKeys) {
            v->_modalKeys(ModalKey::TEXT, utf8);
            return;
        }
        GLView::WindowInput in{GLView::WindowInput::Kind::TEXT, {}, utf8};
        v->_windowInput.push_back(std::move(in));
    }

    static void key(GLFWwindow* window, int key, int, int action, int) {
        GLView* v = viewOf(window);
        if (!v || (action != GLFW_PRESS && action != GLFW_REPEAT)) return;
        if (v->_modalKeys) {
            // Key repeats pass for backspace, so holding it goes on deleting. Enter and Escape
            // need a fresh press, so a key held down does not confirm or cancel repeatedly.
            if (key == GLFW_KEY_BACKSPACE) v->_modalKeys(ModalKey::BACKSPACE, std::string());
            if ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && action == GLFW_PRESS)
                v->_modalKeys(ModalKey::ENTER, std::string());
            if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) v->_modalKeys(ModalKey::ESCAPE, std::string());
            return;
        }
        if (key == GLFW_KEY_BACKSPACE) v->_windowInput.push_back({GLView::WindowInput::Kind::BACKSPACE, {}, {}});
    }

    static std::string encodeUtf8(unsigned int c) {
        std::string out;
        // Control characters, DEL, surrogates and values beyond Unicode give an empty string,
        // which the caller takes as nothing typed.
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return out;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte holds the top bits and each following byte six more: U+00E9 becomes C3
            // A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    }
};

void GLView::installCallbacks() {
    // The callbacks find their view through this raw pointer, so the window must not outlive the
    // view; the destructor sees to that through end.
    glfwSetWindowUserPointer(_window, this);
    glfwSetMouseButtonCallback(_window, &GLViewCallbacks::mouseButton);
    glfwSetCursorPosCallback(_window, &GLViewCallbacks::cursorPos);
    glfwSetCharCallback(_window, &GLViewCallbacks::character);
    glfwSetKeyCallback(_window, &GLViewCallbacks::key);
}

void GLView::pushTouch(TouchInput::Phase phase) {
    WindowInput in{WindowInput::Kind::TOUCH, {}, {}};
    in.touch.phase = phase;
    // The mouse is touch 0 and shares the id map with injected touches, so an injected touch 0
    // cannot begin while the button's touch is down.
    in.touch.id = 0;
    // Stays in window coordinates; dispatchWindowInput converts it with the scales in force at
    // that time.
    in.touch.point = _cursor;
    _windowInput.push_back(std::move(in));
}

void GLView::dispatchWindowInput() {
    std::vector<WindowInput> input;
    // Handlers may push input during dispatch, as setModalKeyHandler does. Swapping first sends it
    // to the emptied queue for the next pass and keeps this loop's iterators valid.
    input.swap(_windowInput);
    for (const WindowInput& in : input) {
        switch (in.kind) {
        case WindowInput::Kind::TOUCH:
            dispatchTouch(in.touch.phase, in.touch.id, framePixelsToView(in.touch.point));
            break;
        case WindowInput::Kind::TEXT:
            IMEDispatcher::sharedDispatcher()->dispatchInsertText(in.text.data(), in.text.size());
            break;
        case WindowInput::Kind::BACKSPACE:
            IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            break;
        }
    }
}

Vec2 GLView::framePixelsToView(const Vec2& pixels) const {
    // Window coordinates are frame pixels times the zoom factor.
    const float zoom = _frameZoomFactor;
    // Zoom, offset and scale are undone in that order: window x 120 with zoom 0.5, offset 60 and
    // scale 1.5 gives 240, then 180, then 120.
    return Vec2((pixels.x / zoom - _viewPortRect.origin.x) / _scaleX,
                (pixels.y / zoom - _viewPortRect.origin.y) / _scaleY);
}

// The reverse of framePixelsToView, with y flipped first because design points count upward and
// view points downward. The zoom is applied, so the result is in window coordinates.
Vec2 GLView::designToFramePixels(const Vec2& glPoint) const {
    const float viewY = _designResolutionSize.height - glPoint.y;
    return Vec2((glPoint.x * _scaleX + _viewPortRect.origin.x) * _frameZoomFactor,
                (viewY * _scaleY + _viewPortRect.origin.y) * _frameZoomFactor);
}

void GLView::dispatchTouch(TouchInput::Phase phase, int id, const Vec2& viewPoint) {
    Touch* touch = nullptr;
    auto it = _touches.find(id);
    if (phase == TouchInput::Phase::BEGAN) {
        if (it != _touches.end()) {
            log("GLView: touch %d began again before it ended, ignored", id);
            return;
        }
        touch = new Touch();
        // The map holds the reference that came from new until the touch ends or releaseTouches
        // runs.
        _touches[id] = touch;
    } else {
        if (it == _touches.end()) return;  // a touch that never began here
        touch = it->second;
    }
    touch->setTouchInfo(id, viewPoint.x, viewPoint.y);

    EventTouch* event = new EventTouch();
    // The cast needs Phase and EventCode to give the same number to the same stage; changing one
    // enum means changing the other.
    event->setEventCode(static_cast<EventTouch::EventCode>(phase));
    event->setTouches({touch});
    // A handler may end this very touch or clear the map. This extra reference keeps the object
    // alive through the dispatch and is given back on the last line.
    touch->retain();
    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
    event->release();
    if (phase == TouchInput::Phase::ENDED || phase == TouchInput::Phase::CANCELLED) {
        // The earlier iterator may be stale after the handlers ran, so the id is looked up afresh.
        // Comparing pointers spares a new touch that has begun under the same id meanwhile.
        auto again = _touches.find(id);
        if (again != _touches.end() && again->second == touch) {
            _touches.erase(again);
            touch->release();
        }
    }
    touch->release();
}

void GLView::releaseTouches() {
    for (auto& entry : _touches) entry.second->release();
    _touches.clear();
}

// The points are window coordinates, and the three arrays must hold at least num entries. Each
// touch goes out at once as an event of its own, bypassing the queue.
void GLView::handleTouches(TouchInput::Phase phase, int num, const int ids[], const float xs[], const float ys[]) {
    for (int i = 0; i < num; ++i) dispatchTouch(phase, ids[i], framePixelsToView(Vec2(xs[i], ys[i])));
}
void GLView::handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchInput::Phase::BEGAN, num, ids, xs, ys);
}
void GLView::handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchInput::Phase::MOVED, num, ids, xs, ys);
}
void GLView::handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchInput::Phase::ENDED, num, ids, xs, ys);
}
void GLView::handleTouchesCancel(int num, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchInput::Phase::CANCELLED, num, ids, xs, ys);
}

void GLView::queueInjectedTouches(std::vector<std::vector<TouchInput>> frames) {
    std::lock_guard<std::mutex> lock(_injectMutex);
    // New frames line up behind those still pending. An empty frame is kept and uses up one
    // pollEvents call, so it works as a pause in a gesture.
    for (auto& f : frames) _injected.push_back(std::move(f));
}

size_t GLView::getInjectedFramesPending() const {
    std::lock_guard<std::mutex> lock(_injectMutex);
    // Counts frames rather than touches, and a frame leaves the count as soon as pollEvents takes
    // it, before its touches are dispatched.
    return _injected.size();
}

void GLView::setModalKeyHandler(std::function<void(ModalKey, const std::string&)> handler) {
    // An empty handler ends modal mode and returns keys and mouse to the normal queue.
    _modalKeys = std::move(handler);
    // A press that began before the dialog opened ends with the dialog.
    if (_modalKeys && _mouseDown) {
        _mouseDown = false;
        // The cancel is queued rather than dispatched here, so listeners hear of it at the next
        // dispatchWindowInput.
        pushTouch(TouchInput::Phase::CANCELLED);
    }
}

}  // namespace cocos2d

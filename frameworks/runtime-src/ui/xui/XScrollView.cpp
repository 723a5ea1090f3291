/*
 * Scrolls content held in an inner layout by moving that layout inside a clipped view. Child calls
 * are forwarded to the inner layout, so callers treat the view as the direct parent. Touches,
 * whether its own or passed up by descendants, go through down, drag and up handlers; the release
 * may start inertia or a way back to the edge. Timed scrolls and inertia share a velocity, an
 * acceleration and a state per axis, which update advances each frame through scrollStep and
 * axisStep. Starting a movement, jumping or touching down first calls stopScroll, so two automatic
 * movements do not mix. Listeners run in the middle of these steps and may change the view.
 */
#include "XScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CCTouch.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace xui {

namespace {
const float kEpsilon = std::numeric_limits<float>::epsilon();
// The drag distance past which a touch scrolls instead of pressing.
const float kMoveThreshold = 5.0f;
// The squared travel after which a new movement sample is taken.
const float kSampleDistanceSq = 100.0f;
// A release this long after the last sample counts as a rest: no inertia.
const float kRestTime = 0.1f;
// These apply per axis, in view units and seconds: the least braking of inertia, the least speed
// of a way back, and the time in which a way back should cross the full bounce allowance.
const float kMinDeceleration = 1000.0f;
const float kMinReturnSpeed = 500.0f;
const float kReturnTime = 0.3f;
float lengthSq(const Vec2& v) { return v.x * v.x + v.y * v.y; }
float length(const Vec2& v) { return std::sqrt(lengthSq(v)); }
// A zero vector stays zero.
Vec2 normalized(const Vec2& v) {
    const float n = length(v);
    return n > 0 ? Vec2(v.x / n, v.y / n) : Vec2(0, 0);
}
}  // namespace

// The object is deleted by hand when initialisation fails, because it joins the autorelease pool
// only after success.
XScrollView* XScrollView::create(int direction) {
    auto* view = new XScrollView();
    if (!view->initWithDirection(direction)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

XScrollView::~XScrollView() = default;

std::string XScrollView::getDescription() const { return "XScrollView"; }

bool XScrollView::initWithDirection(int direction) {
    if (!XLayout::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    _direction = direction;
    _inner = XLayout::create();
    if (!_inner) return false;
    // With the anchor at the lower left, the inner position is the offset of the content's lower
    // left corner; the limits minX and minY rely on this.
    _inner->setAnchorPoint(Vec2(0, 0));
    _inner->setTouchEnabled(false);
    // Calls the base class directly: this class's addChild would forward to _inner and try to add
    // the layout to itself.
    Node::addChild(_inner, 0, 0);
    return true;
}

// --- children: everything but the inner container and the background lives inside

void XScrollView::addChild(Node* child) {
    if (!child) {
        log("XScrollView::addChild(Node* child) child == null");
        return;
    }
    // Passes on the child's own order and tag, so the shorter overloads do not reset them.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void XScrollView::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("XScrollView::addChild(Node *child, int localZOrder) child == null");
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void XScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        log("XScrollView::addChild(Node *child, int zOrder, int tag) child == null");
        return;
    }
    _inner->addChild(child, localZOrder, tag);
}

void XScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        log("XScrollView::addChild(Node *child, int zOrder, const std::string &name) child == null");
        return;
    }
    _inner->addChild(child, localZOrder, name);
}

// Lookups, counts and removals see only the inner layout's children; the inner layout itself
// cannot be reached or removed through them.
Node* XScrollView::getChildByTag(int tag) const { return _inner->getChildByTag(tag); }
Node* XScrollView::getChildByName(const std::string& name) const { return _inner->getChildByName(name); }
Vector<Node*>& XScrollView::getChildren() { return _inner->getChildren(); }
const Vector<Node*>& XScrollView::getChildren() const { return _inner->getChildren(); }
ssize_t XScrollView::getChildrenCount() const { return _inner->getChildrenCount(); }
void XScrollView::removeChild(Node* child, bool cleanup) { _inner->removeChild(child, cleanup); }
void XScrollView::removeAllChildren() { _inner->removeAllChildrenExInner(true); }
void XScrollView::removeAllChildrenWithCleanup(bool cleanup) { _inner->removeAllChildrenExInner(cleanup); }
void XScrollView::removeAllChildrenExInner(bool cleanup) { _inner->removeAllChildrenExInner(cleanup); }

// --- lifecycle

void XScrollView::onEnter() {
    XLayout::onEnter();
    // Automatic movement and touch timing both run in update, so neither advances while the view
    // is off the stage.
    scheduleUpdate();
}

void XScrollView::onExit() {
    unscheduleUpdate();
    XLayout::onExit();
}

void XScrollView::onSizeChanged() {
    // The background and the clip rectangle follow the new size at once.
    XLayout::onSizeChanged();
    const Size& view = getContentSize();
    const Size& inner = _inner->getContentSize();
    // The inner layout is kept at least as large as the view, which keeps minX and minY at zero or
    // below. The clamping code depends on that order of its limits.
    _inner->setContentSize(Size(std::max(inner.width, view.width), std::max(inner.height, view.height)));
}

void XScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    _inner->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
}

void XScrollView::setInnerPosition(const Vec2& position) { _inner->setPosition(position); }

// Needed because clampInnerPosition leaves the locked axis where it is, so an offset there would
// otherwise stay.
void XScrollView::resetCrossAxis() {
    const Vec2& p = getInnerPosition();
    if (isVertical() && p.x != 0) setInnerPosition(Vec2(0, p.y));
    if (isHorizontal() && p.y != 0) setInnerPosition(Vec2(p.x, 0));
}

// The frame's autorelease pool is cleared after its render.
void XScrollView::holdUntilTheFrameEnds() {
    // Retains this view and each ancestor and autoreleases it at once: the counts balance when the
    // pool is cleared, and a handler may detach any of them until then.
    for (Node* n = this; n; n = n->getParent()) {
        n->retain();
        n->autorelease();
    }
}

// Called through a copy: the listener may install another in its place.
void XScrollView::dispatchScrollEvent(ScrollEventType type, float dx, float dy) {
    if (!_scrollListener) return;
    // The listener may remove the view from its parent; the extra count keeps the view alive until
    // the call returns.
    retain();
    ScrollListener listener = _scrollListener;
    listener(this, type, dx, dy);
    release();
}

// --- geometry

float XScrollView::minX() const { return getContentSize().width - _inner->getContentSize().width; }
// A y of 0 shows the bottom of the content and minY shows its top. With a view 400 high and
// content 1000 high, minY is -600 and y ranges from -600 to 0.
float XScrollView::minY() const { return getContentSize().height - _inner->getContentSize().height; }

// Two fifths of the view's size: a view 400 high lets the content overshoot by 160 at either end.
float XScrollView::bounceAllowance(Axis axis) const {
    return (axis == AXIS_X ? getContentSize().width : getContentSize().height) / 2.5f;
}

// Brings a target within the edges, without bounce room. With minY = -600, a y of -750 becomes
// -600 and a y of 20 becomes 0. On a one-way view the other coordinate is replaced by the current
// one.
Vec2 XScrollView::clampInnerPosition(Vec2 target) const {
    target.x = std::min(target.x, 0.0f);
    target.y = std::min(target.y, 0.0f);
    if (isVertical()) {
        target.x = getInnerPosition().x;
        target.y = std::max(target.y, minY());
    } else if (isHorizontal()) {
        target.y = getInnerPosition().y;
        target.x = std::max(target.x, minX());
    } else {
        target.x = std::max(target.x, minX());
        target.y = std::max(target.y, minY());
    }
    return target;
}

// 0 is the left edge and 100 the right. For content 500 wide in a view of 300, 25 gives -50.
float XScrollView::percentX(float percent) const {
    return -percent * (_inner->getContentSize().width - getContentSize().width) / 100.0f;
}

// Counts from the top, so 0 gives minY and 100 gives 0. With minY = -600, 25 gives -450. Values
// outside 0 to 100 are limited later by clampInnerPosition.
float XScrollView::percentY(float percent) const { return minY() - percent * minY() / 100.0f; }

// --- jumps and timed scrolls

void XScrollView::jumpTo(const Vec2& target) {
    Hold hold(this);
    // Stops first, or a running scroll would overwrite the new position in the next frame. This
    // can call the listener, so the target is clamped afterwards against the current sizes.
    stopScroll();
    setInnerPosition(clampInnerPosition(target));
}

void XScrollView::scrollTo(const Vec2& target, float time, bool attenuated) {
    const Vec2 clamped = clampInnerPosition(target);
    // A time of zero or less becomes a jump, because startScrollTo divides by the time.
    if (time <= 0) {
        jumpTo(clamped);
        return;
    }
    startScrollTo(clamped, time, attenuated);
}

void XScrollView::jumpToBottom() { jumpTo(Vec2(getInnerPosition().x, 0)); }
void XScrollView::jumpToTop() { jumpTo(Vec2(getInnerPosition().x, minY())); }
void XScrollView::jumpToLeft() { jumpTo(Vec2(0, getInnerPosition().y)); }
void XScrollView::jumpToRight() { jumpTo(Vec2(minX(), getInnerPosition().y)); }
void XScrollView::jumpToBottomLeft() { jumpTo(Vec2(0, 0)); }
void XScrollView::jumpToBottomRight() { jumpTo(Vec2(minX(), 0)); }
void XScrollView::jumpToTopLeft() { jumpTo(Vec2(0, minY())); }
void XScrollView::jumpToTopRight() { jumpTo(Vec2(minX(), minY())); }
void XScrollView::jumpToPosition(const Vec2& position) { jumpTo(position); }
void XScrollView::jumpToPositionX(float x) { jumpTo(Vec2(x, getInnerPosition().y)); }
void XScrollView::jumpToPositionY(float y) { jumpTo(Vec2(getInnerPosition().x, y)); }
void XScrollView::jumpToPercentHorizontal(float p) { jumpTo(Vec2(percentX(p), getInnerPosition().y)); }
void XScrollView::jumpToPercentVertical(float p) { jumpTo(Vec2(getInnerPosition().x, percentY(p))); }
void XScrollView::jumpToPercentBoth(const Vec2& p) { jumpTo(Vec2(percentX(p.x), percentY(p.y))); }

// The timed scrolls use the same targets as the jumps above, and scrollTo clamps them.
void XScrollView::scrollToBottom(float t, bool a) { scrollTo(Vec2(getInnerPosition().x, 0), t, a); }
void XScrollView::scrollToTop(float t, bool a) { scrollTo(Vec2(getInnerPosition().x, minY()), t, a); }
void XScrollView::scrollToLeft(float t, bool a) { scrollTo(Vec2(0, getInnerPosition().y), t, a); }
void XScrollView::scrollToRight(float t, bool a) { scrollTo(Vec2(minX(), getInnerPosition().y), t, a); }
void XScrollView::scrollToBottomLeft(float t, bool a) { scrollTo(Vec2(0, 0), t, a); }
void XScrollView::scrollToBottomRight(float t, bool a) { scrollTo(Vec2(minX(), 0), t, a); }
void XScrollView::scrollToTopLeft(float t, bool a) { scrollTo(Vec2(0, minY()), t, a); }
void XScrollView::scrollToTopRight(float t, bool a) { scrollTo(Vec2(minX(), minY()), t, a); }
void XScrollView::scrollToPosition(const Vec2& p, float t, bool a) { scrollTo(p, t, a); }
void XScrollView::scrollToPositionX(float x, float t, bool a) { scrollTo(Vec2(x, getInnerPosition().y), t, a); }
void XScrollView::scrollToPositionY(float y, float t, bool a) { scrollTo(Vec2(getInnerPosition().x, y), t, a); }
void XScrollView::scrollToPercentHorizontal(float p, float t, bool a) {
    scrollTo(Vec2(percentX(p), getInnerPosition().y), t, a);
}
void XScrollView::scrollToPercentVertical(float p, float t, bool a) {
    scrollTo(Vec2(getInnerPosition().x, percentY(p)), t, a);
}
void XScrollView::scrollToPercentBoth(const Vec2& p, float t, bool a) {
    scrollTo(Vec2(percentX(p.x), percentY(p.y)), t, a);
}

// --- touches

bool XScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool claimed = XLayout::onTouchBegan(touch, event);
    // The base handler runs first because it settles the hit state tested here.
    if (isHitted()) {
        _moved = false;
        handleTouchDown(touch);
    }
    return claimed;
}

void XScrollView::onTouchMoved(Touch* touch, Event* event) {
    XLayout::onTouchMoved(touch, event);
    handleTouchDrag(touch);
}

void XScrollView::onTouchEnded(Touch* touch, Event* event) {
    // Read before the base handler, so a change it makes to the hit state cannot hide the release.
    const bool wasHit = isHitted();
    XLayout::onTouchEnded(touch, event);
    if (wasHit) handleTouchUp(touch);
}

void XScrollView::onTouchCancelled(Touch* touch, Event* event) {
    XLayout::onTouchCancelled(touch, event);
    handleTouchUp(touch);
}

// A descendant's touch entry holds the descendant, not this view.
void XScrollView::interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    Hold hold(this);
    switch (type) {
    case XuiTouchEventType::BEGAN:
        _moved = false;
        handleTouchDown(touch);
        break;
    case XuiTouchEventType::MOVED:
        handleTouchDrag(touch);
        // The drag comes first, so _moved already reflects this event. The sender is switched over
        // once, in the first move past the threshold.
        if (_moved && sender && !sender->isOnlyPropagate()) sender->changeOnlyPropagate(touch);
        break;
    case XuiTouchEventType::ENDED:
    case XuiTouchEventType::CANCELED: handleTouchUp(touch); break;
    default: break;
    }
}

void XScrollView::handleTouchDown(Touch*) {
    // A touch catches moving content. The stop has to come before the positions are recorded,
    // since its listener call may still move the content.
    stopScroll();
    _touching = true;
    _touchTime = 0;
    _touchDownPosition = _lastSamplePosition = getInnerPosition();
    _lastMoveTime = 0;
    dispatchScrollEvent(ScrollEventType::TOUCH_BEGAN, 0, 0);
}

void XScrollView::handleTouchDrag(Touch* touch) {
    // Both points are converted so that the difference is in the view's own units: in a view
    // scaled by 2, a finger travel of 10 moves the content by 5.
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    if (isVertical())
        moveInnerBy(0, delta.y);
    else if (isHorizontal())
        moveInnerBy(delta.x, 0);
    else
        moveInnerBy(delta.x, delta.y);
    // Measures how far the content went, not the finger. Content pinned at an edge without bounce
    // therefore leaves the touch a press. Once set, the flag holds until the next touch down.
    if (!_moved && length(getInnerPosition() - _touchDownPosition) > kMoveThreshold) _moved = true;
}

void XScrollView::moveInnerBy(float dx, float dy) {
    const Vec2 p = getInnerPosition();
    const float ax = _bounceEnabled ? bounceAllowance(AXIS_X) : 0;
    const float ay = _bounceEnabled ? bounceAllowance(AXIS_Y) : 0;
    const Vec2 next(std::max(minX() - ax, std::min(p.x + dx, ax)), std::max(minY() - ay, std::min(p.y + dy, ay)));
    // Listeners get the distance really moved. With an allowance of 160, a drag of 30 from y = 150
    // stops at 160 and reports 10.
    const Vec2 step = next - p;
    setInnerPosition(next);
    dispatchScrollEvent(ScrollEventType::SCROLLING, step.x, step.y);
}

void XScrollView::handleTouchUp(Touch*) {
    dispatchScrollEvent(ScrollEventType::TOUCH_ENDED, 0, 0);
    if (_touchTime == 0) return;
    const Vec2 p = getInnerPosition();
    if (_touchTime - _lastMoveTime >= kRestTime) {
        stopScroll();
        // The way back goes to the edge: a destination left over from an
        // earlier timed scroll would end the first step there instead.
        _hasTarget = false;
        const bool outX = p.x > 0 || p.x < minX();
        const bool outY = p.y > 0 || p.y < minY();
        // The state is set with zero velocity on purpose: axisStep sees an axis that has stopped
        // outside the edge and, with bounce on, starts the way back from there.
        if (outX) _state[AXIS_X] = AXIS_MOVING;
        if (outY) _state[AXIS_Y] = AXIS_MOVING;
        if (outX || outY) dispatchScrollEvent(ScrollEventType::AUTO_SCROLL_BEGAN, 0, 0);
    } else {
        const Vec2 d = p - _touchDownPosition;
        // The average over the whole touch. 300 units up in 0.25 seconds give 1200, and a third of
        // that, 400, is raised to the minimum braking of 1000, so the content coasts for 1.2
        // seconds and 720 units. The early return above keeps the divisor from being zero.
        const float speed = length(d) / _touchTime;
        startInertia(normalized(d), speed, -speed / 3.0f);
    }
    endTouch();
}

// --- automatic movement

void XScrollView::update(float dt) {
    Hold hold(this);
    if (_touching) {
        _touchTime += dt;
        // A sample is taken after more than 10 units of travel, so a finger that rests lets
        // _lastMoveTime fall behind _touchTime; handleTouchUp tells a rest from a fling by that
        // gap.
        if (lengthSq(getInnerPosition() - _lastSamplePosition) > kSampleDistanceSq) {
            _lastSamplePosition = getInnerPosition();
            _lastMoveTime = _touchTime;
        }
    }
    scrollStep(dt);
}

void XScrollView::startInertia(const Vec2& u, float speed, float deceleration) {
    // Clears both axes, so the axis skipped on a one-way view keeps zero velocity and ends up idle
    // below.
    stopScroll();
    _hasTarget = false;
    auto start = [&](int axis, float unit) {
        // The deceleration comes in negative, so multiplying both by the same unit gives opposite
        // signs in either direction of travel.
        _velocity[axis] = speed * unit;
        _acceleration[axis] = deceleration * unit;
        // Never slower to stop than the minimum deceleration against the motion.
        if (-kMinDeceleration < _acceleration[axis] && _acceleration[axis] < kMinDeceleration)
            _acceleration[axis] = _velocity[axis] > 0 ? -kMinDeceleration : kMinDeceleration;
    };
    if (!isVertical()) start(AXIS_X, u.x);
    if (!isHorizontal()) start(AXIS_Y, u.y);
    for (int axis = 0; axis < 2; ++axis)
        _state[axis] = std::fabs(_velocity[axis]) >= kEpsilon ? AXIS_MOVING : AXIS_IDLE;
    dispatchScrollEvent(ScrollEventType::AUTO_SCROLL_BEGAN, 0, 0);
}

// Needs a time above zero and a destination already clamped, as scrollTo provides.
void XScrollView::startScrollTo(const Vec2& destination, float time, bool attenuated) {
    Hold hold(this);
    stopScroll();
    const Vec2 delta = destination - getInnerPosition();
    _state[AXIS_X] = std::fabs(delta.x) >= kEpsilon ? AXIS_MOVING : AXIS_IDLE;
    _state[AXIS_Y] = std::fabs(delta.y) >= kEpsilon ? AXIS_MOVING : AXIS_IDLE;
    // Already there: no movement starts, so no begin event is sent.
    if (!isAutoScrolling()) return;
    _hasTarget = true;
    _destination = destination;
    const float d[2] = {delta.x, delta.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (attenuated) {
            // Starts at twice the average speed and brakes to zero exactly at the end. For -300 in
            // 0.5 seconds the velocity is -1200 and the acceleration 2400, which covers 1200 * 0.5
            // / 2 = 300 units.
            _velocity[axis] = 2 * d[axis] / time;
            _acceleration[axis] = -_velocity[axis] / time;
        } else {
            _velocity[axis] = d[axis] / time;
            _acceleration[axis] = 0;
        }
    }
    dispatchScrollEvent(ScrollEventType::AUTO_SCROLL_BEGAN, 0, 0);
}

void XScrollView::stopScroll() {
    // Noted before the state is cleared, so the end event goes out only for a movement that was
    // running, and the listener already finds the view at rest.
    const bool wasMoving = isAutoScrolling();
    _state[AXIS_X] = _state[AXIS_Y] = AXIS_IDLE;
    _velocity[AXIS_X] = _velocity[AXIS_Y] = 0;
    _acceleration[AXIS_X] = _acceleration[AXIS_Y] = 0;
    if (wasMoving) dispatchScrollEvent(ScrollEventType::AUTO_SCROLL_ENDED, 0, 0);
}

void XScrollView::scrollStep(float dt) {
    if (!isAutoScrolling()) return;
    const Vec2 p = getInnerPosition();
    // Both axes are worked out before the position is set, because axisStep reads the current
    // position.
    const float x = axisStep(AXIS_X, dt);
    const float y = axisStep(AXIS_Y, dt);
    setInnerPosition(Vec2(x, y));
    dispatchScrollEvent(ScrollEventType::AUTO_SCROLLING, x - p.x, y - p.y);
    // The axes finish on their own; the end event waits until both are idle.
    if (!isAutoScrolling()) dispatchScrollEvent(ScrollEventType::AUTO_SCROLL_ENDED, 0, 0);
}

// Returns the axis's position after dt and updates its state and velocity. It assumes constant
// acceleration within the step, so the distance is the mean of the old and new velocity times the
// time.
float XScrollView::axisStep(Axis axis, float dt) {
    const float p = axis == AXIS_X ? getInnerPosition().x : getInnerPosition().y;
    if (_state[axis] == AXIS_IDLE) return p;
    const float v = _velocity[axis];
    const float a = _acceleration[axis];
    const float min = axis == AXIS_X ? minX() : minY();
    const float e = bounceAllowance(axis);
    float v2 = a * dt + v;
    float t = dt;
    bool stopped = false;
    // The velocity would reach zero or change sign within this step, so the movement is cut at the
    // moment of rest. With v = 10, a = -1000 and dt = 0.016, v2 would be -6; instead t becomes
    // 0.01 and the distance 0.05.
    if (v2 * v <= 0) {
        if (a != 0) t = -v / a;
        v2 = 0;
        stopped = true;
    }
    _velocity[axis] = v2;
    float q = (v + v2) * t / 2 + p;

    if (_hasTarget) {
        const float dest = axis == AXIS_X ? _destination.x : _destination.y;
        // Returns the destination itself, so rounding leaves no gap and a long frame cannot
        // overshoot. Going from -290 to -310 with a destination of -300 ends at -300.
        if (stopped || q == dest || (p > dest) != (q > dest)) {
            _state[axis] = AXIS_IDLE;
            return dest;
        }
    }
    auto startReturn = [&](float from) {
        _state[axis] = AXIS_RETURNING;
        _acceleration[axis] = 0;
        // The way back runs at constant speed. An allowance of 400 gives 400 / 0.3, about 1333;
        // one of 120 would give 400 and is raised to 500.
        const float s = std::max(e / kReturnTime, kMinReturnSpeed);
        _velocity[axis] = from > 0 ? -s : s;
    };
    if (stopped) {
        // Inertia ran out beyond an edge: with bounce the way back starts from here, without it
        // the content is set on the edge.
        if (q > 0 || q < min) {
            if (_bounceEnabled) {
                startReturn(q);
                return q;
            }
            q = q >= 0 ? 0 : min;
        }
        _state[axis] = AXIS_IDLE;
        return q;
    }
    if (!_bounceEnabled) {
        if (q >= 0 || q <= min) {
            _state[axis] = AXIS_IDLE;
            q = q >= 0 ? 0 : min;
        }
        return q;
    }
    if (_state[axis] == AXIS_RETURNING) {
        // The way back ends as it crosses the edge, and its direction tells which one: a positive
        // velocity means it came from below min. With min = -600, a step from -605 to -597 ends at
        // -600.
        if ((p >= 0 && q <= 0) || (p <= min && q >= min)) {
            _state[axis] = AXIS_IDLE;
            q = _velocity[axis] >= 0 ? min : 0;
        }
        return q;
    }
    // Inertia may run past the edge only as far as the allowance. With min = -600 and e = 160, it
    // turns back at -760 or at 160.
    if (q >= e || q <= min - e) {
        startReturn(q);
        q = q > 0 ? e : min - e;
    }
    return q;
}

}  // namespace xui
}  // namespace cocos2d

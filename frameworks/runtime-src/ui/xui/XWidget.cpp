/*
 * Carries the touch handling and shared state on which the widgets are built. The engine's
 * one-by-one listener calls the four onTouch methods, which pass each event to the widget parents
 * before calling the widget's own listeners, and update the pressed state on the way. _hitted
 * drives the press scale and the end of long-touch timing, while _onlyPropagate mutes the widget's
 * own listeners once an ancestor has taken the touch over. An ancestor may set that flag while it
 * handles an event, so the moved, ended and cancelled handlers test it after passing the event up.
 */
#include "ui/xui/XWidget.h"

#include "base/CCDirector.h"
#include "base/CCEventDispatcher.h"
#include "base/CCEventListener.h"
#include "base/CCTouch.h"
#include "base/CCRetained.h"

namespace cocos2d {
namespace xui {

namespace {
// Ticks of this length add up their time, and the first to reach the delay below calls the
// long-touch listener: about the fifth, at 0.5 seconds.
constexpr float kLongTouchInterval = 0.1f;
constexpr float kLongTouchDelay = 0.5f;
}  // namespace

XWidget::XWidget() = default;

XWidget::~XWidget() {
    stopLongTouch();
    // The listener's lambdas capture a plain this, so it has to leave the dispatcher before the
    // object is gone.
    setTouchEnabled(false);
}

std::string XWidget::getDescription() const { return "XWidget"; }

void XWidget::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // Runs on each call, even when the size is unchanged, so an override must bear being repeated.
    onSizeChanged();
}

bool XWidget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void XWidget::setContentWH(float width, float height) { setContentSize(Size(width, height)); }

bool XWidget::isClippingEnabled() const { return false; }

void XWidget::addTouchEventListener(const XuiTouchEventCallback& callback) {
    _touchEventCallback = std::make_unique<XuiTouchEventCallback>(callback);
}

void XWidget::addClickEventListener(const XuiClickEventCallback& callback) {
    _clickEventCallback = std::make_unique<XuiClickEventCallback>(callback);
}

void XWidget::addLongTouchEventListener(const XuiLongTouchEventCallback& callback) {
    _longTouchEventCallback = std::make_unique<XuiLongTouchEventCallback>(callback);
}

void XWidget::setTouchEnabled(bool enabled) {
    // isTouchEnabled reads the listener pointer, so this test stops a second enable from
    // registering another listener and a second disable from releasing a null one.
    if (enabled == isTouchEnabled()) return;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // This reference is the widget's own, beside whatever the dispatcher holds; the disabling
        // branch gives it back.
        _touchListener->retain();
        _touchListener->setSwallowTouches(_swallowTouches);
        // Each entry holds the widget, so a listener that removes it from
        // the scene cannot free it while its own handling still runs. A
        // began that misses a widget not pressed is refused before the hold:
        // no script runs on that path, and it is the one nearly every
        // widget takes for nearly every touch (no retain and release per
        // widget per tap).
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) {
            if (!_hitted && !mayTakeTouchAt(t->getLocation())) return false;
            Hold hold(this);
            return onTouchBegan(t, e);
        };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) {
            Hold hold(this);
            onTouchMoved(t, e);
        };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) {
            Hold hold(this);
            onTouchEnded(t, e);
        };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) {
            Hold hold(this);
            onTouchCancelled(t, e);
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        // A widget can be destroyed after the director, so the director is looked up without
        // creating it. The widget's own reference is released either way.
        if (Director* d = Director::getInstanceIfCreated())
            d->getEventDispatcher()->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void XWidget::setSwallowTouches(bool swallow) {
    if (swallow == _swallowTouches) return;
    _swallowTouches = swallow;
    // While touch is off the value is just stored; setTouchEnabled hands it to the listener it
    // creates.
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

void XWidget::changeOnlyPropagate(Touch* touch) {
    // The CANCELED below still goes out, because dispatchTouchEvent does not look at this flag;
    // its callers do. With _hitted cleared first, a repeated call sends nothing more, and a widget
    // that is not pressed hears nothing.
    _onlyPropagate = true;
    if (_hitted) {
        setHitted(false);
        dispatchTouchEvent(XuiTouchEventType::CANCELED, touch);
    }
}

void XWidget::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    onEnabledChanged();
}

void XWidget::setFlippedX(bool flipped) {
    if (flipped == _flippedX) return;
    _flippedX = flipped;
    updateFlippedX();
}

void XWidget::setFlippedY(bool flipped) {
    if (flipped == _flippedY) return;
    _flippedY = flipped;
    updateFlippedY();
}

bool XWidget::isContainsPoint(const Vec2& worldPoint) const {
    // Node space starts at the lower left corner whatever the anchor, so plain bounds suffice: in
    // a 100 x 50 widget (100, 50) is inside and (101, 50) is not.
    const Vec2 p = convertToNodeSpace(worldPoint);
    return p.x >= 0 && p.y >= 0 && p.x <= _contentSize.width && p.y <= _contentSize.height;
}

XWidget* XWidget::getWidgetParent() const { return dynamic_cast<XWidget*>(_parent); }

bool XWidget::isFamilyVisible() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool XWidget::isFamilyEnabled() const {
    if (!_enabled) return false;
    for (const Node* p = _parent; p; p = p->getParent()) {
        // Plain nodes have no enabled flag, so they are passed over and the walk goes on above
        // them.
        const auto* w = dynamic_cast<const XWidget*>(p);
        if (w && !w->isEnabled()) return false;
    }
    return true;
}

bool XWidget::mayTakeTouchAt(const Vec2& worldPoint) const {
    return isVisible() && _enabled && isContainsPoint(worldPoint);
}

// The conditions are independent tests, so their order leaves the answer as
// it is; the cheapest come first. A touch outside the widget costs one
// conversion, and only a point inside pays for the walk up the chain, which
// looks at each ancestor once for all three of its tests: every node
// visible, every widget enabled, and every clipping widget of the unbroken
// run of widget parents containing the point (as isClippingParentContainsPoint).
bool XWidget::takesTouchAt(const Vec2& worldPoint) const {
    if (!mayTakeTouchAt(worldPoint)) return false;
    bool widgetRun = true;
    for (const Node* n = _parent; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        const auto* w = dynamic_cast<const XWidget*>(n);
        if (!w) {
            widgetRun = false;  // clipping is looked for through widget parents only
            continue;
        }
        if (!w->isEnabled()) return false;
        if (widgetRun && w->isClippingEnabled() && !w->isContainsPoint(worldPoint)) return false;
    }
    return true;
}

void XWidget::resetLocalZOrder() {
    const int z = _localZOrder;
    // Moving the stored value off z first gives setLocalZOrder a change to carry out, though the
    // order ends where it began: 3 becomes 4, then 3 again.
    _localZOrder = z + 1;
    setLocalZOrder(z);
}

bool XWidget::hitTest(const Vec2& worldPoint) {
    // Serves a touch already in progress. Clipping is asked through the virtual method, so a
    // subclass's override counts here.
    return isVisible() && _enabled && isContainsPoint(worldPoint) && isClippingParentContainsPoint(worldPoint);
}

bool XWidget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    // The loop finds the nearest clipping ancestor and the recursion continues from it, so nested
    // clips must all contain the point. A parent that is not a widget ends the search.
    for (XWidget* p = getWidgetParent(); p; p = p->getWidgetParent()) {
        if (p->isClippingEnabled())
            return p->isContainsPoint(worldPoint) && p->isClippingParentContainsPoint(worldPoint);
    }
    return true;
}

bool XWidget::onTouchBegan(Touch* touch, Event*) {
    if (!takesTouchAt(touch->getLocation())) return false;
    // A takeover lasts for one touch; the next one taken reaches the widget's own listeners again.
    _onlyPropagate = false;
    // A began on a widget already pressed must not enter setHitted again, which would save the
    // enlarged scale as the normal one.
    if (!_hitted) {
        setHitted(true);
        if (_longTouchEventCallback && !_longTouchScheduled) {
            _longTouchScheduled = true;
            _longTouchTime = 0.0f;
            schedule(CC_SCHEDULE_SELECTOR(XWidget::updateLongTouch), kLongTouchInterval);
        }
    }
    if (_propagateTouchEvent) propagateTouchEvent(XuiTouchEventType::BEGAN, this, touch);
    dispatchTouchEvent(XuiTouchEventType::BEGAN, touch);
    return true;
}

void XWidget::onTouchMoved(Touch* touch, Event*) {
    if (!_onlyPropagate) {
        const bool hit = hitTest(touch->getLocation());
        // Sliding off lifts the press and stops the long-touch timer. Sliding back presses again
        // without restarting it, since scheduling happens in onTouchBegan.
        if (hit != _hitted) setHitted(!_hitted);
    }
    if (_propagateTouchEvent) propagateTouchEvent(XuiTouchEventType::MOVED, this, touch);
    if (!_onlyPropagate) dispatchTouchEvent(XuiTouchEventType::MOVED, touch);
}

void XWidget::onTouchEnded(Touch* touch, Event* event) {
    // A release while not pressed, because the touch slid off or was taken over, follows the
    // cancelled path: ancestors hear CANCELED and no click comes.
    if (!_hitted) {
        onTouchCancelled(touch, event);
        return;
    }
    if (_propagateTouchEvent) propagateTouchEvent(XuiTouchEventType::ENDED, this, touch);
    // Lifted before the listeners run, so they see the widget at its normal scale. The flag is
    // tested after the pass upward: a takeover made there suppresses both ENDED and the click.
    setHitted(false);
    if (!_onlyPropagate) {
        dispatchTouchEvent(XuiTouchEventType::ENDED, touch);
        dispatchClickEvent();
    }
}

void XWidget::onTouchCancelled(Touch* touch, Event*) {
    if (_propagateTouchEvent) propagateTouchEvent(XuiTouchEventType::CANCELED, this, touch);
    if (_hitted) setHitted(false);
    if (!_onlyPropagate) dispatchTouchEvent(XuiTouchEventType::CANCELED, touch);
}

void XWidget::interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    // The event climbs parent by parent until an override keeps it or a parent is not a widget.
    // The sender stays the widget that was touched.
    if (XWidget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

void XWidget::setHitted(bool hitted) {
    _hitted = hitted;
    if (hitted) {
        if (_hittedScaleEnabled) {
            // The scale in force at the press is what the release restores: 2.0 with a factor of
            // 1.1 becomes 2.2, then 2.0 again.
            _savedScaleX = getScaleX();
            _savedScaleY = getScaleY();
            setScaleX(_savedScaleX * _hittedScale);
            setScaleY(_savedScaleY * _hittedScale);
        }
    } else {
        if (_hittedScaleEnabled) {
            setScaleX(_savedScaleX);
            setScaleY(_savedScaleY);
        }
        stopLongTouch();
    }
    onPressStateChanged();
}

void XWidget::propagateTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) {
    if (XWidget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

// The listeners are called through a copy: a listener may replace itself.
void XWidget::dispatchTouchEvent(XuiTouchEventType type, Touch* touch) {
    if (!_touchEventCallback) return;
    // Keeps the widget alive until the callback returns, should the callback drop the last other
    // reference to it.
    Hold hold(this);
    XuiTouchEventCallback callback = *_touchEventCallback;
    callback(this, type, touch);
}

void XWidget::dispatchClickEvent() {
    if (!_clickEventCallback) return;
    Hold hold(this);
    XuiClickEventCallback callback = *_clickEventCallback;
    callback(this);
}

void XWidget::dispatchLongTouchEvent() {
    if (!_longTouchEventCallback) return;
    Hold hold(this);
    XuiLongTouchEventCallback callback = *_longTouchEventCallback;
    callback(this, _longTouchTime);
}

void XWidget::stopLongTouch() {
    if (!_longTouchScheduled) return;
    _longTouchScheduled = false;
    unschedule(CC_SCHEDULE_SELECTOR(XWidget::updateLongTouch));
}

void XWidget::updateLongTouch(float dt) {
    _longTouchTime += dt;
    // The time keeps growing past the delay, so the listener is called on each further tick, with
    // about 0.5, then 0.6, until the press is lifted.
    if (_longTouchTime >= kLongTouchDelay) dispatchLongTouchEvent();
}

}  // namespace xui
}  // namespace cocos2d

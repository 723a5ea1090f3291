#pragma once
#include <functional>
#include <memory>
#include <string>

#include "2d/CCNode.h"

namespace cocos2d {

class Event;
class EventListenerTouchOneByOne;
class Touch;

namespace xui {

enum class XuiTouchEventType : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };

class XWidget;

using XuiTouchEventCallback = std::function<void(Ref*, XuiTouchEventType, Touch*)>;
using XuiClickEventCallback = std::function<void(Ref*)>;
using XuiLongTouchEventCallback = std::function<void(Ref*, float)>;

// The base of every widget of the library: an enabled flag, a pressed state
// with an optional pressed scale, flip flags, its own one-by-one touch
// handling with touch, click and long-touch listeners, and the passing of
// every touch event up to the parent widget, so that containers can react to
// touches that begin on their children.
class XWidget : public Node {
public:
    XWidget();
    ~XWidget() override;

    std::string getDescription() const override;
    // The node's size, then onSizeChanged.
    void setContentSize(const Size& size) override;
    bool init() override;

    virtual void setContentWH(float width, float height);
    virtual bool isClippingEnabled() const;

    // Bound to the engine touch listener; subclasses override them. An
    // override of onTouchBegan leaves alone, with no effect of its own, a
    // touch the base refuses while the widget is not pressed: the entry
    // refuses a touch outside such a widget without calling it.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Every clipping widget ancestor contains the world point.
    virtual bool isClippingParentContainsPoint(const Vec2& worldPoint);

    // Hears every touch event of a descendant widget (`sender`) before the
    // descendant's own listener; the default passes it on to its own parent.
    virtual void interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch);

    void addTouchEventListener(const XuiTouchEventCallback& callback);
    void addClickEventListener(const XuiClickEventCallback& callback);
    void addLongTouchEventListener(const XuiLongTouchEventCallback& callback);

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    void setPropagateTouchEvent(bool propagate) { _propagateTouchEvent = propagate; }
    bool isPropagateTouchEvent() const { return _propagateTouchEvent; }
    // An ancestor container takes the touch in progress over: this widget
    // hears one CANCELED and from then on only passes the touch's events up.
    void changeOnlyPropagate(Touch* touch);
    bool isOnlyPropagate() const { return _onlyPropagate; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    void setIsHittedScale(bool enabled) { _hittedScaleEnabled = enabled; }
    bool isHittedScale() const { return _hittedScaleEnabled; }
    void setHittedScale(float scale) { _hittedScale = scale; }
    float getHittedScale() const { return _hittedScale; }
    bool isHitted() const { return _hitted; }

    // The world point lies in (0, 0, width, height) of this node, edges included.
    bool isContainsPoint(const Vec2& worldPoint) const;
    // The direct parent when it is a widget, else null.
    XWidget* getWidgetParent() const;
    bool isFamilyVisible() const;
    bool isFamilyEnabled() const;
    // Draws this widget above its siblings of the same Z order, keeping its Z.
    void resetLocalZOrder();

protected:
    virtual void onPressStateChanged() {}
    virtual void onEnabledChanged() {}
    virtual void onSizeChanged() {}
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}

    void setHitted(bool hitted);
    void propagateTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch);
    void dispatchTouchEvent(XuiTouchEventType type, Touch* touch);
    void dispatchClickEvent();
    void dispatchLongTouchEvent();
    void stopLongTouch();
    void updateLongTouch(float dt);
    bool hitTest(const Vec2& worldPoint);

    bool _hitted = false;
    bool _enabled = true;
    bool _propagateTouchEvent = true;
    bool _onlyPropagate = false;
    bool _longTouchScheduled = false;
    bool _swallowTouches = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _hittedScaleEnabled = false;
    float _savedScaleX = 1.0f;
    float _savedScaleY = 1.0f;
    float _hittedScale = 1.1f;
    float _longTouchTime = 0.0f;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    std::unique_ptr<XuiTouchEventCallback> _touchEventCallback;
    std::unique_ptr<XuiClickEventCallback> _clickEventCallback;
    std::unique_ptr<XuiLongTouchEventCallback> _longTouchEventCallback;

private:
    // Visible, enabled and the point inside: what the widget itself decides.
    bool mayTakeTouchAt(const Vec2& worldPoint) const;
    // That, every ancestor visible, every widget ancestor enabled and every
    // clipping widget parent containing the point: a began is taken.
    bool takesTouchAt(const Vec2& worldPoint) const;
};

}  // namespace xui
}  // namespace cocos2d

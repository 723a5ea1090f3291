#pragma once
#include <functional>
#include <string>

#include "XLayout.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace xui {

enum class ScrollEventType {
    TOUCH_BEGAN = 0,
    SCROLLING = 1,
    TOUCH_ENDED = 2,
    AUTO_SCROLL_BEGAN = 3,
    AUTO_SCROLLING = 4,
    AUTO_SCROLL_ENDED = 5,
};

// A clipping layout that shows a window onto its inner container (a layout at
// least as large as the view) and moves it under the finger, with inertia
// after a flick, an elastic overshoot at the edges, timed scrolls and jumps.
// Children added to the view go into the inner container.
class XScrollView : public XLayout {
public:
    using ScrollListener = std::function<void(Ref*, ScrollEventType, float, float)>;
    // The scroll directions, as scripts give them. The view stores any int and
    // scrolls both ways for every value but these two (3 by default).
    enum Direction { DIRECTION_VERTICAL = 1, DIRECTION_HORIZONTAL = 2, DIRECTION_BOTH = 3 };

    static XScrollView* create(int direction);
    ~XScrollView() override;
    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeAllChildrenExInner(bool cleanup) override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(XuiTouchEventType type, XWidget* sender, Touch* touch) override;

    virtual void setScorllDirection(int direction) { _direction = direction; }
    int getScorllDirection() const { return _direction; }
    virtual void setInnerContainerSize(const Size& size);
    virtual bool initWithDirection(int direction);

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    XLayout* getInnerContainer() const { return _inner; }
    const Size& getInnerContainerSize() const { return _inner->getContentSize(); }
    const Vec2& getInnerPosition() const { return _inner->getPosition(); }
    void addScrollEventListener(const ScrollListener& listener) { _scrollListener = listener; }

    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToPosition(const Vec2& position);
    void jumpToPositionX(float x);
    void jumpToPositionY(float y);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentVertical(float percent);
    void jumpToPercentBoth(const Vec2& percent);

    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToPosition(const Vec2& position, float time, bool attenuated);
    void scrollToPositionX(float x, float time, bool attenuated);
    void scrollToPositionY(float y, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentBoth(const Vec2& percent, float time, bool attenuated);

    // Whether the content moved more than 5 points since the touch went down.
    bool isMoved() const { return _moved; }
    float getTouchTime() const { return _touchTime; }
    const Vec2& getTouchDownPosition() const { return _touchDownPosition; }

protected:
    // Makes `child` a child of this view at `index` of `list` (the list views'
    // items, the page view's pages). A null child, one that has a parent
    // (logged as "ERROR <caller> item has parent") and an index outside
    // 0..size are refused.
    template <class T>
    bool adoptAt(Vector<T*>& list, T* child, ssize_t index, const char* caller) {
        if (!child) return false;
        if (child->getParent()) {
            cocos2d::log("ERROR %s item has parent", caller);
            return false;
        }
        if (index < 0 || index > static_cast<ssize_t>(list.size())) return false;
        addChild(child, 0, 0);
        list.insert(index, child);
        return true;
    }
    // The drawing of a view that lays out and culls lazily (the list and page
    // views): a pending layout (`refresh`), then a pending culling (`cull`),
    // each flag cleared before its step, then the layout's own drawing.
    template <class Refresh, class Cull>
    void visitLaidOut(bool& refreshPending, Refresh refresh, bool& cullPending, Cull cull, Renderer* renderer,
                      const Mat4& parentTransform, uint32_t parentFlags) {
        if (refreshPending) {
            refreshPending = false;
            holdUntilTheFrameEnds();
            refresh();
        }
        if (cullPending) {
            cullPending = false;
            cull();
        }
        XLayout::visit(renderer, parentTransform, parentFlags);
    }
    // Shows each child of `list` whose extent along the scroll axis (its
    // position plus or minus half its size: the layouts centre them) overlaps
    // the window onto the inner container, and hides the rest.
    template <class T>
    void cullAlongTheAxis(const Vector<T*>& list) {
        const bool horizontal = isHorizontal();
        const float lo = horizontal ? -getInnerPosition().x : -getInnerPosition().y;
        const float hi = lo + (horizontal ? getContentSize().width : getContentSize().height);
        for (T* child : list) {
            const float centre = horizontal ? child->getPositionX() : child->getPositionY();
            const float half = (horizontal ? child->getContentSize().width : child->getContentSize().height) / 2;
            child->setVisible(centre + half > lo && centre - half < hi);
        }
    }
    virtual void handleTouchDown(Touch* touch);
    virtual void handleTouchDrag(Touch* touch);
    virtual void handleTouchUp(Touch* touch);
    // The one place that moves the inner container.
    virtual void setInnerPosition(const Vec2& position);
    void onSizeChanged() override;

    // Called before a list's or page view's layout runs from the view's
    // drawing: its listeners may take the view or an ancestor out of the scene
    // while what they queued still waits for this frame's render, so the view
    // and its ancestors live until the frame ends.
    void holdUntilTheFrameEnds();
    void dispatchScrollEvent(ScrollEventType type, float dx, float dy);
    void stopScroll();
    // A view that scrolls on one axis only has one place on the other: its
    // inner container spans the view there. A list or page view whose
    // direction changed would otherwise keep the old axis's offset.
    void resetCrossAxis();
    // The finger is up: movement sampling stops until the next touch-down.
    void endTouch() {
        _touching = false;
        _touchTime = 0;
    }
    bool isVertical() const { return _direction == DIRECTION_VERTICAL; }
    bool isHorizontal() const { return _direction == DIRECTION_HORIZONTAL; }
    // The list and page views scroll on one axis: they take only these two.
    static bool isOneAxis(int direction) {
        return direction == DIRECTION_VERTICAL || direction == DIRECTION_HORIZONTAL;
    }

    int _direction = DIRECTION_BOTH;
    Retained<XLayout> _inner;

private:
    enum Axis { AXIS_X, AXIS_Y };
    // Automatic movement on one axis.
    enum AxisState : signed char {
        AXIS_IDLE = 0,
        AXIS_MOVING = 1,
        AXIS_RETURNING = 2,  // bouncing back into range
    };
    bool isAutoScrolling() const { return _state[AXIS_X] != AXIS_IDLE || _state[AXIS_Y] != AXIS_IDLE; }
    float minX() const;
    float minY() const;
    float bounceAllowance(Axis axis) const;
    Vec2 clampInnerPosition(Vec2 target) const;
    void jumpTo(const Vec2& target);
    void scrollTo(const Vec2& target, float time, bool attenuated);
    void moveInnerBy(float dx, float dy);
    void startInertia(const Vec2& direction, float speed, float deceleration);
    void startScrollTo(const Vec2& destination, float time, bool attenuated);
    void scrollStep(float dt);
    float axisStep(Axis axis, float dt);
    float percentX(float percent) const;
    float percentY(float percent) const;

    bool _bounceEnabled = false;
    bool _hasTarget = false;
    AxisState _state[2] = {AXIS_IDLE, AXIS_IDLE};
    Vec2 _destination;
    float _velocity[2] = {0, 0};
    float _acceleration[2] = {0, 0};
    bool _touching = false;
    bool _moved = false;
    float _touchTime = 0;
    Vec2 _touchDownPosition;
    Vec2 _lastSamplePosition;
    float _lastMoveTime = 0;
    ScrollListener _scrollListener;
};

}  // namespace xui
}  // namespace cocos2d

#pragma once
// The base of the ui module's widgets: touch handling with a hit test and a
// highlight, touch and click listeners, the hand-off of touches to the parent
// widget, a custom size that the widget may ignore for its renderer's size,
// and protected children (the widget's own renderers) drawn beside the
// ordinary ones by their local z-order.
#include <functional>
#include <string>

#include "2d/CCNode.h"
#include "base/CCVector.h"
#include "base/CCRetained.h"

namespace cocos2d {

class EventListenerTouchOneByOne;
class Event;
class Sprite;
class Touch;

namespace ui {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    // Where an image name is looked up: a file, or a sprite frame of the cache.
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    typedef std::function<void(Ref*, TouchEventType)> ccWidgetTouchCallback;
    typedef std::function<void(Ref*)> ccWidgetClickCallback;

    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;
    std::string getDescription() const override { return "Widget"; }

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // World point inside the content rectangle.
    virtual bool hitTest(const Vec2& worldPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A child widget's touch, passed up while the widgets on the way let it.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // False keeps this widget's touches, and those its children pass up
    // through it, from its parent widget.
    void setEventIsToParent(bool toParent) { eventIsToParent = toParent; }

    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }

    Widget* getWidgetParent() const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }

    // Ignoring the custom size, the content size follows the renderer's.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setContentSize(const Size& size) override;
    const Size& getCustomSize() const { return _customSize; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }
    virtual Node* getVirtualRenderer() { return this; }

    // Protected children: owned and drawn like children, not listed by getChildren.
    void addProtectedChild(Node* child, int localZOrder, int tag);
    Node* getProtectedChildByTag(int tag) const;
    void removeProtectedChild(Node* child, bool cleanup = true);
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

protected:
    virtual void initRenderer() {}
    virtual void onSizeChanged() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    void sendTouchEvent(TouchEventType type);
    // The node's own size change with the widget's reaction to it.
    void updateContentSize(const Size& size);
    // Shows the named image on the sprite: the cache's frame of that name for
    // PLIST when there is one, else the file. False when nothing loaded.
    static bool loadSpriteImage(Sprite* sprite, const std::string& name, TextureResType type);

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _hitted = false;
    bool _ignoreSize = false;
    Size _customSize;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    Vector<Node*> _protectedChildren;
    bool _protectedReorderDirty = false;
    bool eventIsToParent = true;
};

}  // namespace ui
}  // namespace cocos2d

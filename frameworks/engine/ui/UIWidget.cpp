/*
 * Base behaviour for interface nodes: touch handling, visual state, sizing, and a second list of
 * protected children kept apart from the ordinary ones. A touch enters through the listener made
 * by setTouchEnabled, updates the highlight, is offered to the parent widgets and then reaches the
 * registered callbacks. Both size setters end in updateContentSize, which notifies the subclass
 * through onSizeChanged. Protected children are missing from Node's own list, so drawing, enter,
 * exit and cleanup are passed on to them here.
 */
#include "ui/UIWidget.h"

#include <algorithm>
#include <vector>

#include "2d/CCSprite.h"
#include "2d/CCSpriteFrameCache.h"
#include "base/CCDirector.h"
#include "base/CCEventDispatcher.h"
#include "base/CCEventListener.h"
#include "base/CCTouch.h"
#include "base/ccLog.h"

namespace cocos2d {
namespace ui {

Widget* Widget::create() {
    auto* w = new Widget();
    if (w->init()) {
        w->autorelease();
        return w;
    }
    delete w;
    return nullptr;
}

Widget::Widget() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Widget::~Widget() {
    // The listener's closures capture a bare pointer to this widget, so the listener has to be
    // taken off the dispatcher before the widget is gone.
    setTouchEnabled(false);
    // A protected child may outlive the widget if something else retains it; clearing the parent
    // keeps it from pointing at a destroyed node.
    for (Node* c : _protectedChildren.raw()) c->setParent(nullptr);
}

bool Widget::init() {
    // Runs before setBright, whose state hooks may need the renderer. Both rely on virtual calls
    // reaching the subclass, which a constructor could not give.
    initRenderer();
    setBright(true);
    return true;
}

void Widget::setTouchEnabled(bool enabled) {
    // Keeps a repeated enable from registering a second listener and losing track of the first.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // Balanced by the release in the disabling branch.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        // Each entry holds the widget: a listener that removes or releases
        // it cannot free it while its own handling, a subclass's included,
        // still runs.
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) {
            const Hold hold(this);
            return onTouchBegan(t, e);
        };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) {
            const Hold hold(this);
            onTouchMoved(t, e);
        };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) {
            const Hold hold(this);
            onTouchEnded(t, e);
        };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) {
            const Hold hold(this);
            onTouchCancelled(t, e);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setEnabled(bool enabled) {
    // The touch listener stays registered; onTouchBegan turns new touches away while the widget is
    // disabled.
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    // There is no early return for an unchanged value, so the hook runs on each call. Disabled
    // wins over highlighted, but the highlight is remembered and shown again once the widget is
    // bright.
    _bright = bright;
    if (!_bright)
        onPressStateChangedToDisabled();
    else if (_highlight)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    if (!_bright) return;
    if (_highlight)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

bool Widget::hitTest(const Vec2& worldPoint) {
    const Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(p);
}

// Null when the direct parent is a plain node, which also ends the passing of touches upwards.
Widget* Widget::getWidgetParent() const { return dynamic_cast<Widget*>(getParent()); }

// A script may call the touch slots with nil for the touch.
bool Widget::onTouchBegan(Touch* touch, Event*) {
    // Cleared first so that a refused touch does not leave the previous touch's hit behind.
    _hitted = false;
    if (!touch) return false;
    if (isVisible() && isEnabled()) {
        _touchBeganPosition = touch->getLocation();
        _hitted = hitTest(_touchBeganPosition);
    }
    if (!_hitted) return false;
    setHighlighted(true);
    if (eventIsToParent)
        if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (!touch) return;
    _touchMovePosition = touch->getLocation();
    setHighlighted(hitTest(_touchMovePosition));
    if (eventIsToParent)
        if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (!touch) return;
    _touchEndPosition = touch->getLocation();
    if (eventIsToParent)
        if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    // Read before the highlight is cleared, and after the parents have seen the event, so a parent
    // that removes the highlight turns the release into a cancel. The highlight reflects the last
    // began or moved position; the end position is not tested again.
    const bool inside = _highlight;
    setHighlighted(false);
    if (inside)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch*, Event*) {
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The sender stays the widget that was touched, however far up the event goes. Each ancestor's
    // own flag can stop it there.
    if (!eventIsToParent) return;
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

// The listeners may drop the last reference to the widget, or set other
// listeners in their place: each runs from a copy, with the widget held.
void Widget::sendTouchEvent(TouchEventType type) {
    const Hold hold(this);
    if (ccWidgetTouchCallback callback = _touchEventCallback) callback(this, type);
}

void Widget::pushDownEvent() { sendTouchEvent(TouchEventType::BEGAN); }

void Widget::moveEvent() { sendTouchEvent(TouchEventType::MOVED); }

void Widget::releaseUpEvent() {
    // sendTouchEvent's hold ends when it returns, so this one keeps the widget alive between the
    // two callbacks. The click callback is looked up after the first has run and may have been
    // replaced by it.
    const Hold hold(this);
    sendTouchEvent(TouchEventType::ENDED);
    if (ccWidgetClickCallback callback = _clickEventListener) callback(this);
}

void Widget::cancelUpEvent() { sendTouchEvent(TouchEventType::CANCELED); }

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    updateContentSize(ignore ? getVirtualRendererSize() : _customSize);
}

void Widget::setContentSize(const Size& size) {
    // Remembered even while the renderer's size is in force: after setting 200 by 50,
    // ignoreContentAdaptWithSize(false) applies 200 by 50.
    _customSize = size;
    updateContentSize(_ignoreSize ? getVirtualRendererSize() : size);
}

void Widget::updateContentSize(const Size& size) {
    // The qualified call matters: the virtual setContentSize would come straight back here and
    // recurse without end.
    Node::setContentSize(size);
    onSizeChanged();
}

bool Widget::loadSpriteImage(Sprite* sprite, const std::string& name, TextureResType type) {
    if (!sprite || name.empty()) return false;
    if (type == TextureResType::PLIST) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            sprite->setSpriteFrame(frame);
            return true;
        }
    }
    // Also reached when a PLIST name has no cached frame; the name is then tried as a texture
    // file.
    sprite->setTexture(name);
    return sprite->getTexture() != nullptr;
}

void Widget::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!child || child->getParent()) {
        log("Widget::addProtectedChild child == null || child->_parent != null");
        return;
    }
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    _protectedReorderDirty = true;
    // A child added to a running widget has missed the enter calls, so it gets them now.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

Node* Widget::getProtectedChildByTag(int tag) const {
    for (Node* c : _protectedChildren.raw())
        if (c->getTag() == tag) return c;
    return nullptr;
}

void Widget::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || !_protectedChildren.contains(child)) return;
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // Done before the erase, which may drop the last reference to the child.
    child->setParent(nullptr);
    _protectedChildren.eraseObject(child);
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    if (_protectedReorderDirty) {
        // The sort is stable, so children of equal order keep their existing sequence. The loops
        // below need sorted lists because they stop at the first order that is not negative.
        std::stable_sort(_protectedChildren.raw().begin(), _protectedChildren.raw().end(),
                         [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
        _protectedReorderDirty = false;
    }
    // Retained snapshots: a child's visit may change either list. Order: the
    // renderers below zero, the children below zero, this node, then the rest
    // of each list in the same order.
    std::vector<Node*> prot(_protectedChildren.raw());
    std::vector<Node*> kids(_children.raw());
    for (Node* c : prot) c->retain();
    for (Node* c : kids) c->retain();
    size_t i = 0, j = 0;
    // Protected children at -1 and 5 with ordinary ones at -2 and 0 draw as protected -1, ordinary
    // -2, this node, protected 5, ordinary 0. The parent test skips a child removed during an
    // earlier visit; the snapshot's reference keeps it valid for that test.
    for (; i < prot.size() && prot[i]->getLocalZOrder() < 0; ++i)
        if (prot[i]->getParent() == this) prot[i]->visit(renderer, _modelViewTransform, flags);
    for (; j < kids.size() && kids[j]->getLocalZOrder() < 0; ++j)
        if (kids[j]->getParent() == this) kids[j]->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    for (; i < prot.size(); ++i)
        if (prot[i]->getParent() == this) prot[i]->visit(renderer, _modelViewTransform, flags);
    for (; j < kids.size(); ++j)
        if (kids[j]->getParent() == this) kids[j]->visit(renderer, _modelViewTransform, flags);
    for (Node* c : prot) c->release();
    for (Node* c : kids) c->release();
}

namespace {
// Works on a retained copy, since a callback may add or remove protected children while the loop
// runs.
template <class F>
void eachProtected(const Vector<Node*>& list, F&& f) {
    std::vector<Node*> snapshot(list.raw());
    for (Node* c : snapshot) c->retain();
    for (Node* c : snapshot) f(c);
    for (Node* c : snapshot) c->release();
}
}  // namespace

void Widget::onEnter() {
    // Node handles the ordinary children first; the protected ones follow, as in the four methods
    // below.
    Node::onEnter();
    eachProtected(_protectedChildren, [](Node* c) { c->onEnter(); });
}
void Widget::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    eachProtected(_protectedChildren, [](Node* c) { c->onEnterTransitionDidFinish(); });
}
void Widget::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    eachProtected(_protectedChildren, [](Node* c) { c->onExitTransitionDidStart(); });
}
void Widget::onExit() {
    Node::onExit();
    eachProtected(_protectedChildren, [](Node* c) { c->onExit(); });
}
void Widget::cleanup() {
    Node::cleanup();
    eachProtected(_protectedChildren, [](Node* c) { c->cleanup(); });
}

}  // namespace ui
}  // namespace cocos2d

#include "2d/CCNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "2d/CCActionManager.h"
#include "base/CCDirector.h"
#include "base/CCEventDispatcher.h"
#include "base/CCScheduler.h"
#include "base/ccLog.h"
#include "renderer/CCGLProgram.h"

namespace cocos2d {

namespace {
unsigned int s_globalOrderOfArrival = 1;

// The child lists being walked (visit, the enter and exit passes, cleanup,
// colour cascades), nested walks stacked one after the other, so a walk costs
// no allocation once the stack has grown. Main thread.
//
// A walk copies the list's pointers without retaining them: while no child
// list loses a member, nothing on the stack can be freed, since each entry is
// held by the list it was copied from. Every removal (detachChild,
// removeAllChildren, a parent's destructor) first pins the stack: it retains
// each entry not yet held, so a callback that removes siblings, itself or the
// walked node leaves every walk with live nodes whose parent it checks, as a
// snapshot retained up front did. That saves a retain and a release of every
// child of every visited node each frame (a long list's hidden items cost
// little else: about 45% of a 5,000-item list's headless frame).
struct WalkStack {
    std::vector<Node*> nodes;
    size_t pinned = 0;  // nodes[0, pinned) are retained by their walks
};

WalkStack& walkStack() {
    static WalkStack* s = new WalkStack();
    return *s;
}

// Pushes a copy of `children`; returns where it starts.
size_t beginWalk(const std::vector<Node*>& children) {
    std::vector<Node*>& nodes = walkStack().nodes;
    const size_t base = nodes.size();
    nodes.insert(nodes.end(), children.begin(), children.end());
    return base;
}

// A walk's entries are either all pinned or none: a pin covers the whole
// stack, and a walk pushes its entries at once.
void endWalk(size_t base) {
    WalkStack& s = walkStack();
    if (s.pinned > base) {
        // Released in order with the entries still stacked and counted as
        // pinned: a node freed here pins nothing of this walk again.
        const size_t end = s.nodes.size();
        for (size_t i = base; i < end; ++i) s.nodes[i]->release();
        s.pinned = base;
    }
    s.nodes.resize(base);
}

// Called before any child list lets go of a member.
void pinWalks() {
    WalkStack& s = walkStack();
    for (; s.pinned < s.nodes.size(); ++s.pinned) s.nodes[s.pinned]->retain();
}

// A schedule key per member function: the bytes of the member pointer.
std::string selectorKey(SEL_SCHEDULE selector) {
    unsigned char bytes[sizeof(SEL_SCHEDULE)];
    memcpy(bytes, &selector, sizeof(bytes));
    static const char* hex = "0123456789abcdef";
    std::string key = "selector:";
    for (unsigned char b : bytes) {
        key.push_back(hex[b >> 4]);
        key.push_back(hex[b & 15]);
    }
    return key;
}
}  // namespace

template <class F>
void Node::forEachChild(F&& f) {
    if (_children.empty()) return;
    const std::vector<Node*>& nodes = walkStack().nodes;  // indexed: nested walks may grow it
    const size_t base = beginWalk(_children.raw());
    const size_t end = base + _children.size();
    for (size_t i = base; i < end; ++i) {
        Node* c = nodes[i];
        if (c->_parent == this) f(c);
    }
    endWalk(base);
}

Node* Node::create() {
    Node* n = new Node();
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

Node::Node() = default;

Node::~Node() {
    // A node freed without its cleanup must not stay a scheduler target.
    unscheduleAllSelectors();
    // Nor an event target.
    if (Director* d = Director::getInstanceIfCreated())
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    pinWalks();  // the children go with the list
    for (Node* child : _children.raw()) child->_parent = nullptr;
    if (_glProgram) _glProgram->release();
}

std::string Node::getDescription() const { return "<Node | Tag = " + std::to_string(_tag) + ">"; }

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }
void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child ? child->_tag : INVALID_TAG); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr || child->_parent != nullptr) {
        log("Node::addChild(Node *child, int localZOrder, int tag) child == null || child->_parent != null");
        return;
    }
    if (insertChild(child, localZOrder)) child->_tag = tag;
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr || child->_parent != nullptr) {
        log("Node::addChild(Node* child, int localZOrder, const std::string &name) child == null || child->_parent != null");
        return;
    }
    if (insertChild(child, localZOrder)) child->_name = name;
}

bool Node::insertChild(Node* child, int z) {
    for (const Node* n = this; n; n = n->_parent) {
        if (n == child) {
            log("Node::addChild a node cannot be a child of itself or of its own descendants");
            return false;
        }
    }
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = z;
    child->_orderOfArrival = s_globalOrderOfArrival++;
    child->_parent = this;
    child->_transformUpdated = true;  // its world transform is this node's now
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return true;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : _children.raw())
        if (c->_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* c : _children.raw())
        if (c->_name == name) return c;
    return nullptr;
}

void Node::detachChild(Node* child, bool cleanup) {
    // Out of the list before the exit callbacks run: a callback that removes
    // this child again, or its siblings, then finds the list already settled.
    pinWalks();
    child->retain();
    _children.eraseObject(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->_parent = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (_children.contains(child)) detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Take the list first: a child's exit may add or remove children of ours.
    pinWalks();
    Vector<Node*> children;
    children.swap(_children);
    for (Node* child : children.raw()) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
    }
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) {
        log("Node::reorderChild child == null || child->_parent != this");
        return;
    }
    _reorderChildDirty = true;
    child->_orderOfArrival = s_globalOrderOfArrival++;
    child->_localZOrder = localZOrder;
}

void Node::setLocalZOrder(int z) {
    if (z == _localZOrder) return;
    if (_parent)
        _parent->reorderChild(this, z);
    else
        _localZOrder = z;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    auto& v = _children.raw();
    std::stable_sort(v.begin(), v.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    });
    _reorderChildDirty = false;
}

void Node::setPosition(const Vec2& p) {
    _position = p;
    _transformDirty = _transformUpdated = true;
}

void Node::setAnchorPoint(const Vec2& p) {
    _anchorPoint = p;
    _anchorPointInPoints = Vec2(_contentSize.width * p.x, _contentSize.height * p.y);
    _transformDirty = _transformUpdated = true;
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    _anchorPointInPoints = Vec2(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
    _transformDirty = _transformUpdated = true;
}

void Node::setScale(float s) {
    _scaleX = _scaleY = s;
    _transformDirty = _transformUpdated = true;
}
void Node::setScaleX(float s) {
    _scaleX = s;
    _transformDirty = _transformUpdated = true;
}
void Node::setScaleY(float s) {
    _scaleY = s;
    _transformDirty = _transformUpdated = true;
}
void Node::setRotation(float degrees) {
    _rotation = degrees;
    _transformDirty = _transformUpdated = true;
}
void Node::ignoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
    _transformDirty = _transformUpdated = true;
}

const Mat4& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    // Rotation is clockwise in degrees, as the engine's scripts expect.
    float c = 1, s = 0;
    if (_rotation != 0) {
        const float radians = -_rotation * static_cast<float>(M_PI) / 180.0f;
        c = std::cos(radians);
        s = std::sin(radians);
    }
    AffineTransform t;
    t.a = c * _scaleX;
    t.b = s * _scaleX;
    t.c = -s * _scaleY;
    t.d = c * _scaleY;
    Vec2 anchor = _ignoreAnchorPointForPosition ? Vec2::ZERO : _anchorPointInPoints;
    t.tx = _position.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = _position.y - (t.b * anchor.x + t.d * anchor.y);
    _transform = Mat4(t);
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& p) const { return getNodeToWorldTransform().transformPoint(p); }
Vec2 Node::convertToNodeSpace(const Vec2& p) const { return getWorldToNodeTransform().transformPoint(p); }

// --- colour and opacity ------------------------------------------------------

void Node::setColor(const Color3B& color) {
    _realColor = color;
    Color3B parent = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parent = _parent->getDisplayedColor();
    updateDisplayedColor(parent);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255);
    updateColor();
    if (_cascadeColorEnabled) forEachChild([this](Node* c) { c->updateDisplayedColor(_displayedColor); });
}

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    uint8_t parent = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) parent = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parent);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    updateColor();
    if (_cascadeOpacityEnabled) forEachChild([this](Node* c) { c->updateDisplayedOpacity(_displayedOpacity); });
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    const Color3B pass = enabled ? _displayedColor : Color3B::WHITE;
    forEachChild([&pass](Node* c) { c->updateDisplayedColor(pass); });
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    const uint8_t pass = enabled ? _displayedOpacity : 255;
    forEachChild([pass](Node* c) { c->updateDisplayedOpacity(pass); });
}

void Node::setGLProgram(GLProgram* program) {
    if (program == _glProgram) return;
    if (program) program->retain();
    if (_glProgram) _glProgram->release();
    _glProgram = program;
}

void Node::releaseFromScript() {
    if (_parent && getScriptRetainCount() == 0) {
        log("Node::release refused: node %u is held by its parent and the release is not the script's own", _ID);
        return;
    }
    Ref::releaseFromScript();
}

void Node::onEnter() {
    _running = true;
    if (Director* d = Director::getInstanceIfCreated()) {
        d->getScheduler()->resumeTarget(this);
        d->getActionManager()->resumeTarget(this);
        d->getEventDispatcher()->resumeEventListenersForTarget(this);
    }
    forEachChild([](Node* c) { c->onEnter(); });
}

void Node::onEnterTransitionDidFinish() {
    forEachChild([](Node* c) { c->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChild([](Node* c) { c->onExitTransitionDidStart(); });
}

void Node::onExit() {
    _running = false;
    if (Director* d = Director::getInstanceIfCreated()) {
        d->getScheduler()->pauseTarget(this);
        d->getActionManager()->pauseTarget(this);
        d->getEventDispatcher()->pauseEventListenersForTarget(this);
    }
    forEachChild([](Node* c) { c->onExit(); });
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    if (Director* d = Director::getInstanceIfCreated())
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    forEachChild([](Node* c) { c->cleanup(); });
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (flags & FLAGS_TRANSFORM_DIRTY) _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    const size_t n = _children.size();
    if (n == 0) {
        draw(renderer, _modelViewTransform, flags);
        return;
    }
    // A walk as in forEachChild, with this node's draw placed between the
    // children below zero and the rest.
    const std::vector<Node*>& nodes = walkStack().nodes;
    const size_t base = beginWalk(_children.raw());
    const size_t end = base + n;
    size_t i = base;
    for (; i < end; ++i) {
        Node* c = nodes[i];
        if (c->_localZOrder >= 0) break;
        if (c->_parent == this) c->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < end; ++i) {
        Node* c = nodes[i];
        if (c->_parent == this) c->visit(renderer, _modelViewTransform, flags);
    }
    endWalk(base);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

EventDispatcher* Node::getEventDispatcher() const { return Director::getInstance()->getEventDispatcher(); }
Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }
void Node::scheduleUpdateWithPriority(int priority) { getScheduler()->scheduleUpdate(this, priority, !_running); }
void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }
void Node::unscheduleAllSelectors() {
    if (Director* d = Director::getInstanceIfCreated()) d->getScheduler()->unscheduleAllForTarget(this);
}
void Node::update(float) {}

ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction action == null");
        return nullptr;
    }
    // Out of the running scene it waits, paused, for onEnter.
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }

void Node::stopAllActions() {
    if (Director* d = Director::getInstanceIfCreated()) d->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, CC_REPEAT_FOREVER, 0.0f); }
void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, CC_REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!selector) {
        log("Node::schedule selector == null");
        return;
    }
    getScheduler()->schedule([this, selector](float dt) { (this->*selector)(dt); }, this, interval, repeat, delay,
                             !_running, selectorKey(selector));
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (!selector) return;
    if (Director* d = Director::getInstanceIfCreated()) d->getScheduler()->unschedule(selectorKey(selector), this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    Director* d = Director::getInstanceIfCreated();
    return selector && d && d->getScheduler()->isScheduled(selectorKey(selector), const_cast<Node*>(this));
}

}  // namespace cocos2d

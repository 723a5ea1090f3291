#include "2d/CCNode.h"

#include <algorithm>
#include <cmath>

#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccLog.h"

namespace cocos2d {

namespace {
unsigned int s_globalOrderOfArrival = 1;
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
    for (Node* child : _children.raw()) child->_parent = nullptr;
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

void Node::setPosition(const Vec2& p) { _position = p; }

void Node::setAnchorPoint(const Vec2& p) {
    _anchorPoint = p;
    _anchorPointInPoints = Vec2(_contentSize.width * p.x, _contentSize.height * p.y);
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    _anchorPointInPoints = Vec2(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
}

void Node::setScale(float s) { _scaleX = _scaleY = s; }
void Node::setScaleX(float s) { _scaleX = s; }
void Node::setScaleY(float s) { _scaleY = s; }
void Node::setRotation(float degrees) { _rotation = degrees; }
void Node::ignoreAnchorPointForPosition(bool ignore) { _ignoreAnchorPointForPosition = ignore; }

AffineTransform Node::getNodeToParentTransform() const {
    // Rotation is clockwise in degrees, as the engine's scripts expect.
    float radians = -_rotation * static_cast<float>(M_PI) / 180.0f;
    float c = std::cos(radians), s = std::sin(radians);
    AffineTransform t;
    t.a = c * _scaleX;
    t.b = s * _scaleX;
    t.c = -s * _scaleY;
    t.d = c * _scaleY;
    Vec2 anchor = _ignoreAnchorPointForPosition ? Vec2::ZERO : _anchorPointInPoints;
    t.tx = _position.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = _position.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& p) const { return getNodeToWorldTransform().apply(p); }

void Node::onEnter() {
    _running = true;
    if (Director* d = Director::getInstanceIfCreated()) d->getScheduler()->resumeTarget(this);
    for (size_t i = 0; i < _children.size(); ++i) _children.raw()[i]->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    for (size_t i = 0; i < _children.size(); ++i) _children.raw()[i]->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (size_t i = 0; i < _children.size(); ++i) _children.raw()[i]->onExitTransitionDidStart();
}

void Node::onExit() {
    _running = false;
    if (Director* d = Director::getInstanceIfCreated()) d->getScheduler()->pauseTarget(this);
    for (size_t i = 0; i < _children.size(); ++i) _children.raw()[i]->onExit();
}

void Node::cleanup() {
    unscheduleAllSelectors();
    for (size_t i = 0; i < _children.size(); ++i) _children.raw()[i]->cleanup();
}

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (!_visible) return;
    AffineTransform transform = parentTransform.concat(getNodeToParentTransform());
    sortAllChildren();
    auto& children = _children.raw();
    size_t i = 0;
    for (; i < children.size() && children[i]->_localZOrder < 0; ++i)
        children[i]->visit(renderer, transform, parentDirty);
    draw(renderer, transform);
    for (; i < children.size(); ++i) children[i]->visit(renderer, transform, parentDirty);
}

void Node::draw(Renderer*, const AffineTransform&) {}

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }
void Node::scheduleUpdateWithPriority(int priority) { getScheduler()->scheduleUpdate(this, priority, !_running); }
void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }
void Node::unscheduleAllSelectors() {
    if (Director* d = Director::getInstanceIfCreated()) d->getScheduler()->unscheduleAllForTarget(this);
}
void Node::update(float) {}

}  // namespace cocos2d

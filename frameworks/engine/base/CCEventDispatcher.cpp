#include "base/CCEventDispatcher.h"

#include <algorithm>

#include "2d/CCNode.h"
#include "2d/CCScene.h"
#include "base/CCDirector.h"
#include "base/CCEvent.h"
#include "base/CCEventListener.h"
#include "base/CCTouch.h"
#include "base/ccLog.h"

namespace cocos2d {

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority listener == null || node == null");
        return;
    }
    if (listener->_isRegistered || listener->_node) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority the listener is already registered");
        return;
    }
    if (!listener->checkAvailable()) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority the listener has no onTouchBegan");
        return;
    }
    listener->retain();
    listener->_node = node;
    listener->_isRegistered = true;
    listener->_paused = !node->isRunning();
    _nodeListeners[node].push_back(listener);
    if (_inDispatch > 0)
        _toAdd.push_back(listener);
    else
        _listeners.push_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_isRegistered) return;
    listener->_isRegistered = false;
    auto it = _nodeListeners.find(listener->_node);
    if (it != _nodeListeners.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), listener), v.end());
        if (v.empty()) _nodeListeners.erase(it);
    }
    // The node may be going away; nothing reaches it through this listener again.
    listener->_node = nullptr;
    if (_inDispatch == 0) sweep();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node) {
    auto it = _nodeListeners.find(node);
    if (it == _nodeListeners.end()) return;
    for (EventListener* l : it->second) l->_paused = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* node) {
    auto it = _nodeListeners.find(node);
    if (it == _nodeListeners.end()) return;
    for (EventListener* l : it->second) l->_paused = false;
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    auto it = _nodeListeners.find(node);
    if (it == _nodeListeners.end()) return;
    std::vector<EventListener*> listeners = it->second;
    for (EventListener* l : listeners) removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> all = _listeners;
    all.insert(all.end(), _toAdd.begin(), _toAdd.end());
    for (EventListener* l : all) removeEventListener(l);
}

size_t EventDispatcher::getListenerCount() const {
    size_t n = 0;
    for (const auto& entry : _nodeListeners) n += entry.second.size();
    return n;
}

void EventDispatcher::sweep() {
    auto dropUnregistered = [](std::vector<EventListener*>& v) {
        std::vector<EventListener*> gone;
        auto keep = std::stable_partition(v.begin(), v.end(), [](EventListener* l) { return l->_isRegistered; });
        gone.assign(keep, v.end());
        v.erase(keep, v.end());
        for (EventListener* l : gone) l->release();
    };
    dropUnregistered(_listeners);
    dropUnregistered(_toAdd);
    _listeners.insert(_listeners.end(), _toAdd.begin(), _toAdd.end());
    _toAdd.clear();
}

void EventDispatcher::collectListeners(Node* node, std::vector<EventListener*>& out) {
    // The reverse of Node::visit's draw order (children below zero, the
    // node, the rest), walked backwards at once: the children from zero up
    // from the last, the node, then those below zero from the last. The raw
    // list, because widgets override getChildren.
    const bool listenersBelow = _listenersBelow.count(node) != 0;
    const auto& children = node->_children.raw();
    size_t below = 0;
    if (listenersBelow) {
        node->sortAllChildren();
        while (below < children.size() && children[below]->getLocalZOrder() < 0) ++below;
        for (size_t i = children.size(); i > below; --i) collectListeners(children[i - 1], out);
    }
    auto found = _nodeListeners.find(node);
    // Among the listeners of one node, the later registered goes first.
    if (found != _nodeListeners.end()) out.insert(out.end(), found->second.rbegin(), found->second.rend());
    if (listenersBelow)
        for (size_t i = below; i > 0; --i) collectListeners(children[i - 1], out);
}

void EventDispatcher::sortedListeners(std::vector<EventListener*>& out) {
    out.clear();
    if (_nodeListeners.empty()) return;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return;
    // The walk goes down only into nodes with a listener somewhere below
    // them: the rest of a scene (sprites, labels, the parts of widgets) has
    // none to give, and would cost a visit per node at every touch. A node
    // with listeners is a live one: its destructor unregisters them.
    _listenersBelow.clear();
    for (const auto& entry : _nodeListeners)
        for (Node* p = entry.first->_parent; p && _listenersBelow.insert(p).second; p = p->_parent) {
        }
    collectListeners(scene, out);
}

bool EventDispatcher::anyListenerHolds(const std::vector<Touch*>& touches) const {
    for (const auto& entry : _nodeListeners)
        for (EventListener* base : entry.second) {
            const auto& held = static_cast<EventListenerTouchOneByOne*>(base)->_claimedTouches;
            for (Touch* t : touches)
                if (std::find(held.begin(), held.end(), t) != held.end()) return true;
        }
    return false;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event || !_isEnabled) return;
    if (event->getType() != Event::Type::TOUCH) return;
    event->retain();
    ++_inDispatch;
    dispatchTouchEvent(static_cast<EventTouch*>(event));
    --_inDispatch;
    if (_inDispatch == 0) sweep();
    event->release();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const auto code = event->getEventCode();
    // A moved, ended or cancelled touch that no listener holds reaches
    // nobody: a tap that hit nothing ends without a second walk of the scene.
    if (code != EventTouch::EventCode::BEGAN && !anyListenerHolds(event->getTouches())) return;
    std::vector<EventListener*> order;
    sortedListeners(order);
    // Retained for the dispatch: a callback may remove any listener, its own included.
    for (EventListener* l : order) l->retain();

    for (Touch* touch : event->getTouches()) {
        for (EventListener* base : order) {
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            if (!l->_isRegistered || !l->_isEnabled) continue;
            Node* node = l->_node;
            event->setCurrentTarget(node);
            bool swallow = false;
            if (code == EventTouch::EventCode::BEGAN) {
                if (l->_paused || !l->onTouchBegan) continue;
                bool claimed = l->onTouchBegan(touch, event);
                if (claimed && l->_isRegistered) {
                    l->_claimedTouches.push_back(touch);
                    swallow = l->_swallowTouches;
                }
            } else {
                auto found = std::find(l->_claimedTouches.begin(), l->_claimedTouches.end(), touch);
                if (found == l->_claimedTouches.end()) continue;
                if (code != EventTouch::EventCode::MOVED) l->_claimedTouches.erase(found);
                swallow = l->_swallowTouches;
                // A claim whose node left the scene meanwhile ends quietly.
                if (!l->_paused) {
                    if (code == EventTouch::EventCode::MOVED && l->onTouchMoved)
                        l->onTouchMoved(touch, event);
                    else if (code == EventTouch::EventCode::ENDED && l->onTouchEnded)
                        l->onTouchEnded(touch, event);
                    else if (code == EventTouch::EventCode::CANCELLED && l->onTouchCancelled)
                        l->onTouchCancelled(touch, event);
                }
            }
            if (event->isStopped()) break;
            if (swallow) break;
        }
        if (event->isStopped()) break;
    }
    event->setCurrentTarget(nullptr);
    for (EventListener* l : order) l->release();
}

}  // namespace cocos2d

#pragma once
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

class Event;
class EventListener;
class EventTouch;
class Node;
class Touch;

// Hands touch events to the listeners attached to nodes, front-most node
// first: the reverse of the order in which the running scene is drawn.
//
// Listeners may be added and removed from inside their own callbacks: a
// removed listener is unregistered at once (it receives nothing more) and
// dropped after the dispatch; one added during a dispatch takes part from the
// next event on.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // The listener is retained; it is paused until its node runs. A listener
    // can be registered once; a second registration is refused with a log line.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    // Onto the node only, not its children: the node's own enter/exit/cleanup
    // walk its children.
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();

    // Touch events only; the event's touches go one by one.
    void dispatchEvent(Event* event);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    // Registered listeners (not counting those removed during a dispatch).
    size_t getListenerCount() const;

private:
    void dispatchTouchEvent(EventTouch* event);
    // The registered listeners, front-most node first.
    void sortedListeners(std::vector<EventListener*>& out);
    void collectListeners(Node* node, std::vector<EventListener*>& out);
    // Some registered listener has claimed one of the touches.
    bool anyListenerHolds(const std::vector<Touch*>& touches) const;
    void sweep();

    std::vector<EventListener*> _listeners;  // retained, in registration order
    std::vector<EventListener*> _toAdd;      // registered during a dispatch, retained
    std::unordered_map<Node*, std::vector<EventListener*>> _nodeListeners;
    // The ancestors of the nodes with listeners, found again at each walk.
    std::unordered_set<Node*> _listenersBelow;
    int _inDispatch = 0;
    bool _isEnabled = true;
};

}  // namespace cocos2d

#pragma once
#include <functional>
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

class Event;
class Node;
class Touch;

// A registration with the event dispatcher. A listener attached to a node is
// paused while its node is out of the running scene.
class EventListener : public Ref {
public:
    enum class Type { UNKNOWN, TOUCH_ONE_BY_ONE };

    Type getType() const { return _type; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _isRegistered; }
    Node* getAssociatedNode() const { return _node; }
    virtual bool checkAvailable() = 0;

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;
    Type _type;
    bool _isEnabled = true;
    bool _paused = true;
    bool _isRegistered = false;
    Node* _node = nullptr;
};

// One touch at a time. A listener whose onTouchBegan answers true claims the
// touch: it alone among the listeners that did not claim it receives the
// touch's moved, ended and cancelled events, wherever the touch goes. A
// swallowing claim also hides the touch from the listeners behind.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
    bool isSwallowTouches() const { return _swallowTouches; }
    bool checkAvailable() override { return static_cast<bool>(onTouchBegan); }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}
    bool _swallowTouches = false;
    std::vector<Touch*> _claimedTouches;
};

}  // namespace cocos2d

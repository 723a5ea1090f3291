#pragma once
#include <vector>

#include "base/CCRef.h"

namespace cocos2d {

class Node;
class Touch;

// What a listener receives beside the touch. A listener may stop the event
// from reaching the listeners behind it.
class Event : public Ref {
public:
    enum class Type { TOUCH = 0, KEYBOARD, ACCELERATION, MOUSE, FOCUS, CUSTOM };

    explicit Event(Type type = Type::TOUCH) : _type(type) {}

    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node whose listener is being called; null outside a dispatch.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN = 0, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace cocos2d

#pragma once
#include "base/CCRef.h"

namespace cocos2d {

class Node;

// Something a node does over time, stepped by the action manager once per
// frame from the frame after it was run. The target is not retained: the
// manager holds it while the action runs.
class Action : public Ref {
public:
    // Binds the action to the node it changes; nothing changes yet.
    virtual void startWithTarget(Node* target);
    // Unbinds it; the action may then run again on any node.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // One frame of `dt` seconds.
    virtual void step(float dt);
    // Applies progress `t`, 0 at the start and 1 at the end.
    virtual void update(float t);
    Node* getTarget() const { return _target; }

protected:
    Action() = default;
    Node* _target = nullptr;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }

protected:
    float _duration = 0;
};

}  // namespace cocos2d

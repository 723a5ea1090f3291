#pragma once
#include "2d/CCAction.h"
#include "base/ccTypes.h"

namespace cocos2d {

// An action spread over its duration. The first step only starts the clock
// (progress 0), so the frame's delta that includes the time before the
// action was run does not count; each later step adds its delta, and the
// progress reaches exactly 1 on the step at which the elapsed time reaches
// the duration.
class ActionInterval : public FiniteTimeAction {
public:
    // A duration that is not positive (or not a number) ends the action on
    // its second step.
    bool initWithDuration(float duration);
    bool isDone() const override { return _elapsed >= _duration; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    float getElapsed() const { return _elapsed; }

protected:
    float _elapsed = 0;
    bool _firstTick = true;
};

// Moves a node's position in a straight line, at an even pace, to a point
// of its parent's space.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo() = default;
    Vec2 _endPosition;
    Vec2 _startPosition;
    Vec2 _positionDelta;
};

}  // namespace cocos2d

/*
 * Turns frame deltas into progress from 0 to 1, which step() hands to the virtual update(). MoveTo
 * maps that progress to a point between two positions.
 */
#include "2d/CCActionInterval.h"

#include <algorithm>
#include <cfloat>

#include "2d/CCNode.h"

namespace cocos2d {

bool ActionInterval::initWithDuration(float duration) {
    // The smallest duration keeps the progress a division by a positive number.
    _duration = duration > FLT_EPSILON ? duration : FLT_EPSILON;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    // With a duration of 2, deltas 0.5, 0.5 and 1.75 give progress 0, 0.25 and 1; the clamp cuts
    // the overshoot of 1.125.
    update(std::max(0.0f, std::min(1.0f, _elapsed / _duration)));
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new MoveTo();
    action->initWithDuration(duration, position);
    action->autorelease();
    return action;
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read here rather than at creation, so a rerun moves from wherever the node then stands.
    _startPosition = target->getPosition();
    _positionDelta = _endPosition - _startPosition;
}

void MoveTo::update(float t) {
    // After stop() the target is null and an update changes nothing.
    if (!_target) return;
    // The end itself at t = 1, free of rounding in start + delta.
    _target->setPosition(t >= 1.0f ? _endPosition : _startPosition + _positionDelta * t);
}

}  // namespace cocos2d

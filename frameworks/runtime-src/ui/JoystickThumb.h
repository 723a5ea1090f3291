#pragma once
// The thumb's move that both joysticks share (the engine-ui `Joystick` and
// xui's `XJoystick`): what they keep apart, where a touch is claimed and the
// offset of the end event, stays in each of them. Here, beside both widget
// folders, so each library reaches it through the runtime's include root.
#include <cmath>

#include "2d/CCActionInterval.h"
#include "2d/CCSprite.h"

namespace cocos2d {

// The glide of a thumb let go back to the centre.
constexpr float kJoystickGlideSeconds = 0.2f;

// Moves `thumb` to `point`, or, beyond `radius` of `centre`, to the rim on
// the line from the centre to it; animated, it glides there instead. Any
// glide under way stops first. A point on the centre stays there whatever
// the radius (a negative one included), so the thumb never gets a position
// divided by a zero distance.
inline void moveJoystickThumb(Sprite* thumb, const Vec2& point, const Vec2& centre, float radius, bool animated) {
    thumb->stopAllActions();
    Vec2 target = point;
    const Vec2 d = point - centre;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    if (distance > radius && distance > 0) target = centre + d * (radius / distance);
    if (animated)
        thumb->runAction(MoveTo::create(kJoystickGlideSeconds, target));
    else
        thumb->setPosition(target);
}

}  // namespace cocos2d

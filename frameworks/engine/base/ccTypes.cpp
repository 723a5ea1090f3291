/*
 * Defines the shared constants of the value types; IDENTITY takes its numbers from the member
 * defaults.
 */
#include "base/ccTypes.h"

namespace cocos2d {
const Vec2 Vec2::ZERO(0, 0);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Size Size::ZERO(0, 0);
const Rect Rect::ZERO(0, 0, 0, 0);
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const AffineTransform AffineTransform::IDENTITY{};
}  // namespace cocos2d

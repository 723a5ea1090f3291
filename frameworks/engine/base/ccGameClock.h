#pragma once

namespace cocos2d {
// Seconds of game time: the sum of the frame deltas since the first frame.
// Engine classes read it as their clock; only the application's update writes it.
extern double gameClock;
}  // namespace cocos2d

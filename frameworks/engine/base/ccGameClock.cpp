/*
 * Defines the shared game clock, which reads zero until first written.
 */
#include "base/ccGameClock.h"

namespace cocos2d {
double gameClock = 0.0;
}

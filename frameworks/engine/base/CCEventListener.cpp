/*
 * Creates one-by-one touch listeners whose initial reference is handed to the current autorelease
 * pool.
 */
#include "base/CCEventListener.h"

namespace cocos2d {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

}  // namespace cocos2d

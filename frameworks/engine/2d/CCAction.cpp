/*
 * Base actions only bind and unbind their target; stepping changes nothing.
 */
#include "2d/CCAction.h"

namespace cocos2d {

void Action::startWithTarget(Node* target) { _target = target; }
void Action::stop() { _target = nullptr; }
void Action::step(float) {}
void Action::update(float) {}

}  // namespace cocos2d

/*
 * Builds an autoreleased root node that takes the director's window size once, at init, with a
 * middle anchor point that is ignored when the scene is positioned.
 */
#include "2d/CCScene.h"

#include "base/CCDirector.h"

namespace cocos2d {

Scene* Scene::create() {
    Scene* s = new Scene();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Scene::init() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const { return "<Scene | tag = " + std::to_string(_tag) + ">"; }

}  // namespace cocos2d

/*
 * Loads particle systems from a particle list and gives them world positions measured inside their
 * render group.
 */
#include "ParticleSystemCommon.h"

#include <typeinfo>

#include "GameScene.h"

namespace cocos2d {

ParticleSystemCommon* ParticleSystemCommon::create(const std::string& plistFile) {
    auto* system = new ParticleSystemCommon();
    if (!system->initWithFile(plistFile)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystemCommon::~ParticleSystemCommon() = default;

Mat4 ParticleSystemCommon::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so a point passes through the node's own transform
    // first.
    for (const Node* p = getParent(); p && typeid(*p) != typeid(RenderGroup); p = p->getParent())
        t = p->getNodeToParentTransform() * t;
    return t;
}

}  // namespace cocos2d

#pragma once
// A particle system whose world is the render group that holds it: its
// node-to-world transform stops below the nearest enclosing RenderGroup, so
// scrolling the view or scaling the camera, which move and scale the group,
// never enter its world positions (free particles stay put in the group).
#include <string>

#include "2d/CCParticleSystemQuad.h"

namespace cocos2d {

class ParticleSystemCommon : public ParticleSystemQuad {
public:
    // Null when the particle list cannot be used.
    static ParticleSystemCommon* create(const std::string& plistFile);

    ~ParticleSystemCommon() override;

    // The transforms of this node and its ancestors up to, not including, the
    // first whose exact type is RenderGroup (a class derived from it does not
    // stop the walk); without one, the ordinary world transform.
    Mat4 getNodeToWorldTransform() const override;
};

}  // namespace cocos2d

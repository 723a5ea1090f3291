#pragma once
#include <string>
#include <vector>

#include "2d/CCParticleSystem.h"
#include "renderer/CCRenderCommand.h"

namespace cocos2d {

// A particle system drawn as one textured quad a particle, all of them in a
// single quad command a frame, so the renderer batches them with any
// neighbour of the same texture, program and blend. Without a texture it
// draws nothing, like a sprite.
class ParticleSystemQuad : public ParticleSystem {
public:
    // Null, with the log line of initWithFile, when the list or its texture
    // cannot be used.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ParticleSystemQuad();
    ~ParticleSystemQuad() override;
    std::string getDescription() const override;

    bool initWithTotalParticles(int numberOfParticles) override;
    void setTexture(Texture2D* texture) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Texture coordinates of the whole texture on every quad.
    void initTexCoords();
    // Positions and colours of the live particles' quads, in the coordinates
    // `transform` draws them in.
    template <bool Premultiply>
    void writeQuads(const Mat4& transform);

    std::vector<V3F_C4B_T2F_Quad> _quads;
    QuadCommand _quadCommand;
};

}  // namespace cocos2d

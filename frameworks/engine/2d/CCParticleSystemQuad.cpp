#include "2d/CCParticleSystemQuad.h"

#include "base/CCCreate.h"

#include <algorithm>
#include <cmath>

#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"

namespace cocos2d {

namespace {
uint8_t toByte(float v) { return static_cast<uint8_t>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f); }
}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return createAutoreleased<ParticleSystemQuad>([&](ParticleSystemQuad* p) { return p->initWithFile(plistFile); });
}
ParticleSystemQuad* ParticleSystemQuad::create() {
    return createAutoreleased<ParticleSystemQuad>([](ParticleSystemQuad* p) { return p->init(); });
}
ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createAutoreleased<ParticleSystemQuad>([=](ParticleSystemQuad* p) { return p->initWithTotalParticles(numberOfParticles); });
}

ParticleSystemQuad::ParticleSystemQuad() = default;
ParticleSystemQuad::~ParticleSystemQuad() = default;

std::string ParticleSystemQuad::getDescription() const {
    return "<ParticleSystemQuad | Tag = " + std::to_string(_tag) + ", Particles = " + std::to_string(_totalParticles) +
           ">";
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    _quads.assign(static_cast<size_t>(numberOfParticles), V3F_C4B_T2F_Quad());
    initTexCoords();
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    ParticleSystem::setTexture(texture);
    initTexCoords();
}

void ParticleSystemQuad::initTexCoords() {
    // Image rows are stored top first, so v = 0 is the picture's top edge:
    // upright, the quad's bottom takes v = 1.
    const float bottom = _yCoordFlipped ? 1.0f : 0.0f;
    const float top = 1.0f - bottom;
    for (V3F_C4B_T2F_Quad& q : _quads) {
        q.bl.texCoords = Tex2F(0, bottom);
        q.br.texCoords = Tex2F(1, bottom);
        q.tl.texCoords = Tex2F(0, top);
        q.tr.texCoords = Tex2F(1, top);
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!renderer || !_texture || _particleCount == 0) return;
    forEachDrawnPosition([this](int i, const Vec2& at) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        V3F_C4B_T2F_Quad& q = _quads[static_cast<size_t>(i)];
        Color4B c(toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a));
        if (_opacityModifyRGB) {
            c.r = static_cast<uint8_t>(c.r * c.a / 255);
            c.g = static_cast<uint8_t>(c.g * c.a / 255);
            c.b = static_cast<uint8_t>(c.b * c.a / 255);
        }
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
        const float h = p.size / 2;
        if (p.rotation == 0) {
            q.bl.vertices = Vec3(at.x - h, at.y - h, 0);
            q.br.vertices = Vec3(at.x + h, at.y - h, 0);
            q.tl.vertices = Vec3(at.x - h, at.y + h, 0);
            q.tr.vertices = Vec3(at.x + h, at.y + h, 0);
            return;
        }
        // Clockwise degrees, as nodes turn.
        const float r = -p.rotation * static_cast<float>(M_PI) / 180.0f;
        const float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) { return Vec3(x * cr - y * sr + at.x, x * sr + y * cr + at.y, 0); };
        q.bl.vertices = corner(-h, -h);
        q.br.vertices = corner(h, -h);
        q.tl.vertices = corner(-h, h);
        q.tr.vertices = corner(h, h);
    });
    _quadCommand.init(_globalZOrder, _texture, _glProgram, _blendFunc, _quads.data(),
                      static_cast<size_t>(_particleCount), transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace cocos2d

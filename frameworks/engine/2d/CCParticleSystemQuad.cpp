#include "2d/CCParticleSystemQuad.h"

#include "base/CCCreate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "renderer/CCGLProgram.h"
#include "renderer/CCQuadTransform.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"

namespace cocos2d {

namespace {

// A colour in bytes: each channel clamped to [0, 1] (NaN to 0), times 255,
// rounded. With SSE2 all four channels at once, which takes the drawing's
// cost a particle down by a third; the same numbers either way.
Color4B toBytes(const Color4F& c) {
#if defined(__SSE2__)
    __m128 v = _mm_loadu_ps(&c.r);
    v = _mm_max_ps(v, _mm_setzero_ps());  // v > 0 ? v : 0, per channel
    v = _mm_min_ps(v, _mm_set1_ps(1.0f));
    v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    __m128i i = _mm_cvttps_epi32(v);
    i = _mm_packs_epi32(i, i);
    i = _mm_packus_epi16(i, i);
    const int rgba = _mm_cvtsi128_si32(i);  // r, g, b, a from the lowest byte up, as Color4B lies
    Color4B out;
    memcpy(static_cast<void*>(&out), &rgba, sizeof(out));
    return out;
#else
    auto byte = [](float v) {
        v = v > 0.0f ? v : 0.0f;
        v = v < 1.0f ? v : 1.0f;
        return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
    };
    return Color4B(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
#endif
}

// A quad turned by the particle's rotation, or under a model-view that turns
// or shears: the corners in the node's space, then through the model-view.
__attribute__((noinline)) void placeTurned(V3F_C4B_T2F_Quad* q, Vec2 at, float h, float rotation,
                                           const Mat4& transform, bool affine2d) {
    Vec3 bl(at.x - h, at.y - h, 0), br(at.x + h, at.y - h, 0), tl(at.x - h, at.y + h, 0), tr(at.x + h, at.y + h, 0);
    if (rotation != 0) {
        // Clockwise degrees, as nodes turn.
        const float r = -rotation * static_cast<float>(M_PI) / 180.0f;
        const float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) { return Vec3(x * cr - y * sr + at.x, x * sr + y * cr + at.y, 0); };
        bl = corner(-h, -h);
        br = corner(h, -h);
        tl = corner(-h, h);
        tr = corner(h, h);
    }
    q->bl.vertices = transformVertex(transform, affine2d, bl);
    q->br.vertices = transformVertex(transform, affine2d, br);
    q->tl.vertices = transformVertex(transform, affine2d, tl);
    q->tr.vertices = transformVertex(transform, affine2d, tr);
}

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
    // The quads are written once, in the coordinates they are drawn in, and
    // drawn where they lie: the renderer neither copies nor moves them.
    if (_opacityModifyRGB)
        writeQuads<true>(transform);
    else
        writeQuads<false>(transform);
    _quadCommand.initInPlace(_globalZOrder, _texture, _glProgram, _blendFunc, _quads.data(),
                             static_cast<size_t>(_particleCount));
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

// The arithmetic is the renderer's (transformVertex), so the floats are the
// ones it would give for the particle's quad in the node's space.
template <bool Premultiply>
void ParticleSystemQuad::writeQuads(const Mat4& transform) {
    const bool affine2d = isAffine2d(transform);
    const bool scaleTranslate = isScaleTranslate(transform);
    const bool allUpright = scaleTranslate && !_spinning;
    const float sx = transform.m[0], sy = transform.m[5], tx = transform.m[12], ty = transform.m[13];
    const float z = 0.0f + transform.m[14];
    const Placement place = drawnPlacement();
    const size_t count = static_cast<size_t>(_particleCount);
    for (size_t i = 0; i < count; ++i) {
        const Particle& p = _particles[i];
        V3F_C4B_T2F_Quad& q = _quads[i];
        const Vec2 at = place.at(p);
        Color4B c = toBytes(p.color);
        if (Premultiply) {
            c.r = static_cast<uint8_t>(c.r * c.a / 255);
            c.g = static_cast<uint8_t>(c.g * c.a / 255);
            c.b = static_cast<uint8_t>(c.b * c.a / 255);
        }
        q.bl.colors = c;
        q.br.colors = c;
        q.tl.colors = c;
        q.tr.colors = c;
        const float h = p.size / 2;
        if (allUpright || (p.rotation == 0 && scaleTranslate)) {
            // An upright square under scrolling and scaling: two x and two y.
            const float x1 = sx * (at.x - h) + tx, x2 = sx * (at.x + h) + tx;
            const float y1 = sy * (at.y - h) + ty, y2 = sy * (at.y + h) + ty;
            q.bl.vertices = Vec3(x1, y1, z);
            q.br.vertices = Vec3(x2, y1, z);
            q.tl.vertices = Vec3(x1, y2, z);
            q.tr.vertices = Vec3(x2, y2, z);
        } else {
            placeTurned(&q, at, h, p.rotation, transform, affine2d);
        }
    }
}

}  // namespace cocos2d

#include "2d/CCDrawNode.h"

#include <cmath>

#include "renderer/CCGL.h"
#include "renderer/CCGLProgram.h"
#include "renderer/CCRenderer.h"

namespace cocos2d {

namespace {
constexpr int kCapSegments = 12;  // per half disc
}

DrawNode* DrawNode::create() {
    auto* d = new DrawNode();
    if (d->init()) {
        d->autorelease();
        return d;
    }
    delete d;
    return nullptr;
}

bool DrawNode::init() {
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    _customCommand.func = [this] { onDraw(); };
    _customCommand.describe = [this](GLRecord& e) {
        if (_glProgram) {
            e.program = _glProgram->getProgram();
            e.name = _glProgram->getName();
        }
        e.blend = BlendFunc::ALPHA_PREMULTIPLIED;  // as onDraw sets it
        e.triangles = _world;
    };
    return true;
}

void DrawNode::clear() { _triangles.clear(); }

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    // Drawn with ONE, ONE_MINUS_SRC_ALPHA, so the colour goes in premultiplied.
    auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
    const Color4B c(byte(color.r * color.a), byte(color.g * color.a), byte(color.b * color.a), byte(color.a));
    auto vertex = [&c](float x, float y) {
        V3F_C4B_T2F v;
        v.vertices = Vec3(x, y, 0);
        v.colors = c;
        return v;
    };
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Unit direction; a zero-length segment is a disc.
    const float ux = len > 0 ? dx / len : 1.0f, uy = len > 0 ? dy / len : 0.0f;
    const float nx = -uy * radius, ny = ux * radius;  // left normal scaled by radius
    // The body: two triangles.
    const V3F_C4B_T2F a = vertex(from.x + nx, from.y + ny), b = vertex(from.x - nx, from.y - ny);
    const V3F_C4B_T2F d = vertex(to.x + nx, to.y + ny), e = vertex(to.x - nx, to.y - ny);
    _triangles.insert(_triangles.end(), {a, b, d, d, b, e});
    // The caps: fans of half discs facing away from the body, so nothing is
    // covered twice (a translucent segment stays even).
    const float base = std::atan2(ny, nx);  // angle of the left normal
    auto cap = [&](const Vec2& centre, float start) {
        for (int i = 0; i < kCapSegments; ++i) {
            const float a0 = start + static_cast<float>(M_PI) * i / kCapSegments;
            const float a1 = start + static_cast<float>(M_PI) * (i + 1) / kCapSegments;
            _triangles.push_back(vertex(centre.x, centre.y));
            _triangles.push_back(vertex(centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)));
            _triangles.push_back(vertex(centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)));
        }
    };
    cap(from, base);                                 // left normal round the back to the right one
    cap(to, base + static_cast<float>(M_PI));        // right normal round the front to the left one
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!renderer || _triangles.empty()) return;
    _world.resize(_triangles.size());
    const float* m = transform.m;
    for (size_t i = 0; i < _triangles.size(); ++i) {
        _world[i] = _triangles[i];
        const Vec3& p = _triangles[i].vertices;
        _world[i].vertices = Vec3(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13], p.z);
    }
    _customCommand.init(_globalZOrder);
    _customCommand.setOwner(this);
    renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw() {
    if (!_glProgram) return;
    _glProgram->use();
    _glProgram->setUniformsForBuiltins();
    GL::bindTexture(0);
    GL::setBlend(BlendFunc::ALPHA_PREMULTIPLIED);
    GL::drawTriangles(_world.data(), _world.size());
}

}  // namespace cocos2d

#pragma once
// Vertex and blend types shared by the renderer, the GL layer and the nodes
// that draw. Blend factors carry OpenGL's own enum values, so the GL back end
// passes them through and the record shows what GL was asked for.
#include <cstdint>

#include "base/ccTypes.h"

namespace cocos2d {

namespace glconst {
constexpr uint32_t ZERO = 0;
constexpr uint32_t ONE = 1;
constexpr uint32_t SRC_COLOR = 0x0300;
constexpr uint32_t ONE_MINUS_SRC_COLOR = 0x0301;
constexpr uint32_t SRC_ALPHA = 0x0302;
constexpr uint32_t ONE_MINUS_SRC_ALPHA = 0x0303;
constexpr uint32_t DST_ALPHA = 0x0304;
constexpr uint32_t ONE_MINUS_DST_ALPHA = 0x0305;
constexpr uint32_t DST_COLOR = 0x0306;
constexpr uint32_t ONE_MINUS_DST_COLOR = 0x0307;
}  // namespace glconst

struct BlendFunc {
    uint32_t src = glconst::ONE;
    uint32_t dst = glconst::ONE_MINUS_SRC_ALPHA;
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    // Pictures whose colour is already multiplied by alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // Straight alpha: colour is scaled by alpha at blend time.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // Overwrites what is below.
    static const BlendFunc DISABLE;
    static const BlendFunc ADDITIVE;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct Tex2F {
    float u = 0, v = 0;
    Tex2F() = default;
    Tex2F(float u_, float v_) : u(u_), v(v_) {}
};

// One vertex as the shaders read it: a_position (3 floats), a_color (4 bytes,
// normalised), a_texCoord (2 floats); 24 bytes.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex layout the GL layer describes to GL");

// A quad's corners in the order top-left, bottom-left, top-right, bottom-right;
// drawn as the triangles (tl, bl, tr) and (tr, bl, br).
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

}  // namespace cocos2d

#pragma once
// How a model-view moves quad vertices. The renderer moves node-space quads
// into its batch with it, and nodes that write their quads in place (in the
// coordinates they are drawn in) use the same arithmetic, so both give the
// same floats.
#include "base/CCMat4.h"
#include "renderer/CCGLTypes.h"

namespace cocos2d {

// Most model-views are 2-D affine: z is left alone and a vertex takes four
// products.
inline bool isAffine2d(const Mat4& mv) {
    const float* m = mv.m;
    return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 &&
           m[15] == 1;
}

// A 2-D affine model-view without rotation or shear (scrolling and scaling):
// x' = m0 x + m12, y' = m5 y + m13, which gives what the affine products give
// (their cross terms are zeros).
inline bool isScaleTranslate(const Mat4& mv) { return isAffine2d(mv) && mv.m[1] == 0 && mv.m[4] == 0; }

inline Vec3 transformVertex(const Mat4& mv, bool affine2d, const Vec3& p) {
    const float* m = mv.m;
    if (affine2d) return Vec3(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13], p.z + m[14]);
    return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

}  // namespace cocos2d

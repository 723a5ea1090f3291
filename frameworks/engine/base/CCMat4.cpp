/*
 * Builds, multiplies, inverts and applies 4 x 4 matrices for column vectors. The factories start
 * from the identity that the default constructor sets and overwrite only the elements they need.
 * Products and inverses are worked out in a local array before being stored, so an operand may
 * also be the destination.
 */
#include "base/CCMat4.h"

#include <cmath>
#include <cstring>

namespace cocos2d {

const Mat4 Mat4::IDENTITY;

// Transposes the arguments into column-major storage: m14, at row 0 and column 3, lands in m[12],
// the x translation.
Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
           float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    const float rows[16] = {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[c * 4 + r] = rows[r * 4 + c];
}

Mat4::Mat4(const float* columnMajor) { memcpy(m, columnMajor, sizeof(m)); }

// a and b fill the first column, c and d the second, giving x' = a*x + c*y + tx and y' = b*x + d*y
// + ty; z passes through unchanged.
Mat4::Mat4(const AffineTransform& t) {
    setIdentity();
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[12] = t.tx;
    m[13] = t.ty;
}

void Mat4::setIdentity() {
    memset(m, 0, sizeof(m));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

bool Mat4::isIdentity() const { return *this == Mat4(); }

Mat4 Mat4::operator*(const Mat4& o) const {
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = m[0 * 4 + row] * o.m[c * 4 + 0] + m[1 * 4 + row] * o.m[c * 4 + 1] +
                               m[2 * 4 + row] * o.m[c * 4 + 2] + m[3 * 4 + row] * o.m[c * 4 + 3];
    return Mat4(r);
}

// Compares bits with no tolerance, so 0.0 and -0.0 count as different; isIdentity is just as
// strict.
bool Mat4::operator==(const Mat4& o) const { return memcmp(m, o.m, sizeof(m)) == 0; }

void Mat4::transformPoint(float x, float y, float z, float* outX, float* outY, float* outZ) const {
    float tx = m[0] * x + m[4] * y + m[8] * z + m[12];
    float ty = m[1] * x + m[5] * y + m[9] * z + m[13];
    float tz = m[2] * x + m[6] * y + m[10] * z + m[14];
    float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    // A w of 0 has no finite point to divide down to, so the undivided values are returned; a w of
    // 1 needs no division.
    if (w != 1.0f && w != 0.0f) {
        tx /= w;
        ty /= w;
        tz /= w;
    }
    *outX = tx;
    *outY = ty;
    if (outZ) *outZ = tz;
}

// With z = 0 the third column adds nothing, and the resulting z is discarded.
Vec2 Mat4::transformPoint(const Vec2& p) const {
    Vec2 r;
    transformPoint(p.x, p.y, 0, &r.x, &r.y, nullptr);
    return r;
}

bool Mat4::inverse(Mat4* out) const {
    // Cofactor expansion over 2 x 2 sub-determinants.
    const float* a = m;
    // a0 to a5 come from the first two columns and b0 to b5 from the last two; the determinant and
    // all sixteen cofactors reuse them.
    float a0 = a[0] * a[5] - a[1] * a[4];
    float a1 = a[0] * a[6] - a[2] * a[4];
    float a2 = a[0] * a[7] - a[3] * a[4];
    float a3 = a[1] * a[6] - a[2] * a[5];
    float a4 = a[1] * a[7] - a[3] * a[5];
    float a5 = a[2] * a[7] - a[3] * a[6];
    float b0 = a[8] * a[13] - a[9] * a[12];
    float b1 = a[8] * a[14] - a[10] * a[12];
    float b2 = a[8] * a[15] - a[11] * a[12];
    float b3 = a[9] * a[14] - a[10] * a[13];
    float b4 = a[9] * a[15] - a[11] * a[13];
    float b5 = a[10] * a[15] - a[11] * a[14];
    float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // The limit is absolute, not relative to the size of the elements: a scale of 1e-7 in x and y
    // with z at 1 has a determinant near 1e-14 and counts as singular.
    if (std::fabs(det) <= 1e-12f) {
        out->setIdentity();
        return false;
    }
    // Kept apart from out because a still points at this matrix, and out may be the same object.
    float inv[16];
    inv[0] = a[5] * b5 - a[6] * b4 + a[7] * b3;
    inv[1] = -a[1] * b5 + a[2] * b4 - a[3] * b3;
    inv[2] = a[13] * a5 - a[14] * a4 + a[15] * a3;
    inv[3] = -a[9] * a5 + a[10] * a4 - a[11] * a3;
    inv[4] = -a[4] * b5 + a[6] * b2 - a[7] * b1;
    inv[5] = a[0] * b5 - a[2] * b2 + a[3] * b1;
    inv[6] = -a[12] * a5 + a[14] * a2 - a[15] * a1;
    inv[7] = a[8] * a5 - a[10] * a2 + a[11] * a1;
    inv[8] = a[4] * b4 - a[5] * b2 + a[7] * b0;
    inv[9] = -a[0] * b4 + a[1] * b2 - a[3] * b0;
    inv[10] = a[12] * a4 - a[13] * a2 + a[15] * a0;
    inv[11] = -a[8] * a4 + a[9] * a2 - a[11] * a0;
    inv[12] = -a[4] * b3 + a[5] * b1 - a[6] * b0;
    inv[13] = a[0] * b3 - a[1] * b1 + a[2] * b0;
    inv[14] = -a[12] * a3 + a[13] * a1 - a[14] * a0;
    inv[15] = a[8] * a3 - a[9] * a1 + a[10] * a0;
    for (int i = 0; i < 16; ++i) out->m[i] = inv[i] / det;
    return true;
}

// A singular matrix yields the identity with no sign of it; call inverse directly where the
// difference matters.
Mat4 Mat4::getInversed() const {
    Mat4 r;
    inverse(&r);
    return r;
}

// Undoes the AffineTransform constructor exactly; the bottom row is dropped too, so a perspective
// part is lost.
AffineTransform Mat4::toAffine() const {
    AffineTransform t;
    t.a = m[0];
    t.b = m[1];
    t.c = m[4];
    t.d = m[5];
    t.tx = m[12];
    t.ty = m[13];
    return t;
}

Mat4 Mat4::createTranslation(float x, float y, float z) {
    Mat4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Mat4 Mat4::createScale(float x, float y, float z) {
    Mat4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// A positive angle turns the x axis towards the y axis: a quarter turn takes (1, 0) to about (0,
// 1).
Mat4 Mat4::createRotationZ(float radians) {
    Mat4 r;
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Maps the box onto -1 to 1 on each axis. With left 0 and right 800, m[0] is 0.0025 and m[12] is
// -1, so x = 0 gives -1 and x = 800 gives 1. The two bounds of each pair must differ, since their
// difference is a divisor. The z scale is negated, so z = -zNear maps to -1 and z = -zFar to 1.
Mat4 Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar) {
    Mat4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

}  // namespace cocos2d

#pragma once
// A 4 x 4 matrix of floats in column-major order (m[column * 4 + row]), the
// order GL's uniform upload reads; the translation sits in m[12], m[13], m[14].
#include "base/ccTypes.h"

namespace cocos2d {


class Mat4 {
public:
    float m[16];

    Mat4() { setIdentity(); }
    // Row-major arguments, as a matrix is written on paper.
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
         float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    // From 16 values already in column-major order.
    explicit Mat4(const float* columnMajor);
    // The 2-D affine transform in the x-y plane.
    explicit Mat4(const AffineTransform& t);

    void setIdentity();
    bool isIdentity() const;

    // this * other: `other` applies first.
    Mat4 operator*(const Mat4& other) const;
    Mat4& operator*=(const Mat4& other) { return *this = *this * other; }
    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }

    // A point (w = 1) through the matrix, divided by w when w is not 1.
    Vec2 transformPoint(const Vec2& p) const;
    void transformPoint(float x, float y, float z, float* outX, float* outY, float* outZ) const;
    // The inverse; false (and the identity) when the matrix is singular.
    bool inverse(Mat4* out) const;
    Mat4 getInversed() const;
    // The x-y part as an affine transform (z ignored).
    AffineTransform toAffine() const;

    static Mat4 createTranslation(float x, float y, float z);
    static Mat4 createScale(float x, float y, float z);
    static Mat4 createRotationZ(float radians);
    // GL's glOrtho.
    static Mat4 createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar);
    static const Mat4 IDENTITY;
};

}  // namespace cocos2d

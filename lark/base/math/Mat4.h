// 4x4 float matrix, column-major: the element in row r and column c is
// m[4c + r], and m[12], m[13], m[14] hold the translation.
//
// Builders for view and projection matrices, inversion, decomposition and
// the products used by nodes, cameras and render commands. Products go
// through MathUtil (fused multiply-add, exact results on every processor).
#pragma once

#include "lark/base/math/MathUtil.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"

namespace lark {

class Quaternion;

class Mat4 {
public:
    // Identity.
    constexpr Mat4()
        : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

    // Sixteen elements in column-major order (m0 is row 0 column 0, m1 row 1
    // column 0, ...).
    constexpr Mat4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                   float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    // From an array of 16 floats in column-major order.
    explicit Mat4(const float* mat) { set(mat); }

    void set(const float* mat);
    void setIdentity();
    void setZero();

    // View matrix looking from eye towards target with the given up vector.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);

    // Perspective projection; the field of view is in degrees. When the
    // half angle is a multiple of pi/2 (0 or 180 degrees) or not finite, the
    // tangent is undefined or zero and dst is left untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);

    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);

    // Rotation matrix of a (unit) quaternion.
    static void createRotation(const Quaternion& q, Mat4* dst);

    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);

    float determinant() const;

    // Inverts in place. False, with the matrix unchanged, when the
    // determinant is within kMathTolerance of zero or not finite.
    bool inverse();

    // An inverted copy; the unchanged copy when not invertible.
    Mat4 getInversed() const {
        Mat4 mat(*this);
        mat.inverse();
        return mat;
    }

    // Scale (the third negated for a mirrored matrix), rotation and
    // translation; any pointer may be null. False when a rotation is asked
    // for and a scale is zero (or not finite), so no rotation exists.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;

    // The rotation part, as decompose() with only a rotation.
    bool getRotation(Quaternion* rotation) const;

    // this = this * mat.
    void multiply(const Mat4& mat) { MathUtil::multiplyMatrix(m, mat.m, m); }
    // dst = m1 * m2; dst may alias either.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
        MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
    }
    // Every element times scalar.
    void multiply(float scalar) { MathUtil::multiplyMatrix(m, scalar, m); }

    Mat4 operator*(const Mat4& mat) const {
        Mat4 result;
        MathUtil::multiplyMatrix(m, mat.m, result.m);
        return result;
    }
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }

    // M * (x, y, z, w); the x, y, z of the result into dst (no division by w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const {
        MathUtil::transformVec4(m, x, y, z, w, &dst->x);
    }
    // Direction (w = 0) in place.
    void transformVector(Vec3* vector) const {
        transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
    }
    // Direction (w = 0) into dst.
    void transformVector(const Vec3& vector, Vec3* dst) const {
        transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
    }
    // All four components, in place.
    void transformVector(Vec4* vector) const { MathUtil::transformVec4(m, &vector->x, &vector->x); }
    // All four components, into dst.
    void transformVector(const Vec4& vector, Vec4* dst) const {
        MathUtil::transformVec4(m, &vector.x, &dst->x);
    }

    // Point (w = 1) in place, and into dst.
    void transformPoint(Vec3* point) const { MathUtil::transformPoint3(m, &point->x, &point->x); }
    void transformPoint(const Vec3& point, Vec3* dst) const {
        MathUtil::transformPoint3(m, &point.x, &dst->x);
    }

    void transpose() { MathUtil::transposeMatrix(m, m); }

    // Exact element-wise comparison.
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

    float m[16];
};

inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace lark

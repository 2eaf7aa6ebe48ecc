// Conversions between the engine's math values and Bullet's.
//
// Mat4 is column-major (m[4c + r]); Bullet keeps a row-major basis and a
// separate origin. Only rigid transforms survive the trip: a Mat4 with
// scale must have it removed before conversion.
#pragma once

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec3.h"

namespace lark {
namespace bullet {

inline btVector3 toBullet(const Vec3& v) {
    return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
}

inline Vec3 toVec3(const btVector3& v) {
    return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}

inline btTransform toBullet(const Mat4& m) {
    btMatrix3x3 basis(btScalar(m.m[0]), btScalar(m.m[4]), btScalar(m.m[8]),  //
                      btScalar(m.m[1]), btScalar(m.m[5]), btScalar(m.m[9]),  //
                      btScalar(m.m[2]), btScalar(m.m[6]), btScalar(m.m[10]));
    return btTransform(basis, btVector3(btScalar(m.m[12]), btScalar(m.m[13]), btScalar(m.m[14])));
}

inline Mat4 toMat4(const btTransform& t) {
    Mat4 result;
    const btMatrix3x3& basis = t.getBasis();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            result.m[4 * column + row] = static_cast<float>(basis[row][column]);
        }
        result.m[4 * column + 3] = 0.0f;
    }
    const btVector3& origin = t.getOrigin();
    result.m[12] = static_cast<float>(origin.x());
    result.m[13] = static_cast<float>(origin.y());
    result.m[14] = static_cast<float>(origin.z());
    result.m[15] = 1.0f;
    return result;
}

}  // namespace bullet
}  // namespace lark

// One contact between two objects of a Physics3DWorld, as handed to their
// collision callbacks after a step.
#pragma once

#include <vector>

#include "lark/base/math/Vec3.h"

namespace lark {

class Physics3DObject;

struct Physics3DCollisionInfo {
    struct CollisionPoint {
        Vec3 localPositionOnA;
        Vec3 worldPositionOnA;
        Vec3 localPositionOnB;
        Vec3 worldPositionOnB;
        Vec3 worldNormalOnB;
    };

    // Not retained; both stay alive while their callbacks run.
    Physics3DObject* objA = nullptr;
    Physics3DObject* objB = nullptr;
    std::vector<CollisionPoint> collisionPointList;
};

}  // namespace lark

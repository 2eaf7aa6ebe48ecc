// A ball-and-socket constraint: a pivot point of body A is held at a pivot
// point of body B, or at a fixed place in the world when there is no body B.
#pragma once

#include "lark/base/math/Vec3.h"
#include "lark/physics/3d/Physics3DConstraint.h"

namespace lark {

class Physics3DPointToPointConstraint : public Physics3DConstraint {
public:
    // Holds pivotPointInA (in A's space) where it is in the world now.
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    // Joins pivotPointInA (in A's space) to pivotPointInB (in B's space).
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                   const Vec3& pivotPointInA, const Vec3& pivotPointInB);

private:
    Physics3DPointToPointConstraint() = default;
};

}  // namespace lark

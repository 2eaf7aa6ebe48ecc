/*
 * Builds point-to-point constraints for one body or two, checking the bodies first and then
 * passing the new Bullet constraint to adopt(), which retains them. The result is autoreleased, so
 * a caller that wants to keep it must retain it or add it to a world.
 */
#include "lark/physics/3d/Physics3DPointToPointConstraint.h"

#include <btBulletDynamicsCommon.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/3d/BulletConversions.h"
#include "lark/physics/3d/Physics3DRigidBody.h"

namespace lark {

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         const Vec3& pivotPointInA) {
    // Checked first because the body is dereferenced below to reach its Bullet body.
    if (rbA == nullptr) {
        log("Physics3DPointToPointConstraint::create: body A is null");
        return nullptr;
    }
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) {
        return nullptr;
    }
    // Bullet works out the fixed anchor from the body's transform at this moment, so place the
    // body first. An unrotated body at (0, 5, 0) with pivot (0, 1, 0) is held at (0, 6, 0).
    constraint->adopt(new btPoint2PointConstraint(*rbA->getRigidBody(), bullet::toBullet(pivotPointInA)), rbA,
                      nullptr);
    constraint->autorelease();
    return constraint;
}

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA,
                                                                         const Vec3& pivotPointInB) {
    if (rbA == nullptr || rbB == nullptr) {
        log("Physics3DPointToPointConstraint::create: body %s is null", rbA == nullptr ? "A" : "B");
        return nullptr;
    }
    if (rbA == rbB) {
        log("Physics3DPointToPointConstraint::create: a body cannot be joined to itself");
        return nullptr;
    }
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) {
        return nullptr;
    }
    constraint->adopt(
        new btPoint2PointConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(),
                                    bullet::toBullet(pivotPointInA), bullet::toBullet(pivotPointInB)),
        rbA, rbB);
    constraint->autorelease();
    return constraint;
}

}  // namespace lark

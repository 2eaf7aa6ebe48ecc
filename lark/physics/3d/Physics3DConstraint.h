// The base of the constraints that join rigid bodies in a Physics3DWorld.
//
// Owns one Bullet constraint and retains the bodies it joins (so their
// Bullet bodies outlive it). While the constraint is in a world, both
// bodies list it; removing either body from the world removes it.
#pragma once

#include "lark/base/Ref.h"

class btTypedConstraint;

namespace lark {

class Physics3DRigidBody;
class Physics3DWorld;

class Physics3DConstraint : public Ref {
public:
    ~Physics3DConstraint() override;

    btTypedConstraint* getbtContraint() const { return _constraint; }
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    // Null for a constraint that joins body A to the world.
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    // The world the constraint is in, or null.
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

    Physics3DConstraint(const Physics3DConstraint&) = delete;
    Physics3DConstraint& operator=(const Physics3DConstraint&) = delete;

protected:
    Physics3DConstraint() = default;
    // Takes the Bullet constraint and retains the bodies.
    void adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);

private:
    friend class Physics3DWorld;

    btTypedConstraint* _constraint = nullptr;
    Physics3DRigidBody* _bodyA = nullptr;
    Physics3DRigidBody* _bodyB = nullptr;
    Physics3DWorld* _physicsWorld = nullptr;
};

}  // namespace lark

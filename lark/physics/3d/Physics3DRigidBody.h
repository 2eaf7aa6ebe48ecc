// A rigid body of a Physics3DWorld: one Bullet rigid body with its motion
// state, made from a shape (retained) and a mass.
//
// A mass of 0 makes a static body. The body lists the constraints that join
// it to other bodies while they are in a world (retained), so that removing
// the body removes them too.
#pragma once

#include "lark/base/Vector.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/3d/Physics3DConstraint.h"
#include "lark/physics/3d/Physics3DObject.h"

class btRigidBody;
class btMotionState;

namespace lark {

class Physics3DShape;

struct Physics3DRigidBodyDes {
    // 0: a static body.
    float mass = 0.0f;
    // Zero: computed from the shape and the mass.
    Vec3 localInertia = Vec3::ZERO;
    // Required.
    Physics3DShape* shape = nullptr;
    // The starting placement; rotation and translation only.
    Mat4 originalTransform = Mat4::IDENTITY;
    // Keeps the body awake when it comes to rest.
    bool disableSleep = false;
};

class Physics3DRigidBody : public Physics3DObject {
public:
    // Null (with a log line) without a shape or with a negative mass.
    static Physics3DRigidBody* create(const Physics3DRigidBodyDes& info);

    ~Physics3DRigidBody() override;

    PhysicsObjType getObjType() const override { return PhysicsObjType::RIGID_BODY; }
    Mat4 getWorldTransform() const override;

    btRigidBody* getRigidBody() const { return _btRigidBody; }
    btMotionState* getMotionState() const;
    Physics3DShape* getShape() const { return _shape; }

    const Vector<Physics3DConstraint*>& getConstraints() const { return _constraintList; }
    size_t getConstraintCount() const { return _constraintList.size(); }

private:
    friend class Physics3DWorld;

    Physics3DRigidBody() = default;
    bool init(const Physics3DRigidBodyDes& info);

    btRigidBody* _btRigidBody = nullptr;
    Physics3DShape* _shape = nullptr;
    Vector<Physics3DConstraint*> _constraintList;
};

}  // namespace lark

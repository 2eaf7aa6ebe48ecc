/*
 * Builds a Bullet body from a description and ties the lifetimes of its motion state and shape to
 * the wrapper. create() allocates, init() checks the description and makes the Bullet objects, and
 * the destructor copes with a body whose init() failed early.
 */
#include "lark/physics/3d/Physics3DRigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/3d/BulletConversions.h"
#include "lark/physics/3d/Physics3DConstraint.h"
#include "lark/physics/3d/Physics3DShape.h"

namespace lark {

Physics3DRigidBody* Physics3DRigidBody::create(const Physics3DRigidBodyDes& info) {
    auto* body = new (std::nothrow) Physics3DRigidBody();
    if (body == nullptr) {
        return nullptr;
    }
    if (!body->init(info)) {
        // Drops the creation reference; the destructor then finds null pointers and skips them.
        body->release();
        return nullptr;
    }
    body->autorelease();
    return body;
}

bool Physics3DRigidBody::init(const Physics3DRigidBodyDes& info) {
    if (info.shape == nullptr || info.shape->getbtShape() == nullptr) {
        log("Physics3DRigidBody::create: a rigid body needs a shape");
        return false;
    }
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    if (!(info.mass >= 0.0f)) {
        log("Physics3DRigidBody::create: mass %g must not be negative", info.mass);
        return false;
    }
    _shape = info.shape;
    _shape->retain();

    btCollisionShape* shape = _shape->getbtShape();
    btVector3 inertia = bullet::toBullet(info.localInertia);
    // Inertia is computed only for a moving body whose description left it zero. A box of extent
    // (2, 2, 2) with mass 12 gets 12 / 12 * (4 + 4) = 8 on each axis.
    if (info.mass > 0.0f && inertia.isZero()) {
        shape->calculateLocalInertia(btScalar(info.mass), inertia);
    }
    auto* motionState = new btDefaultMotionState(bullet::toBullet(info.originalTransform));
    btRigidBody::btRigidBodyConstructionInfo construction(btScalar(info.mass), motionState, shape, inertia);
    _btRigidBody = new btRigidBody(construction);
    if (info.disableSleep) {
        _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    }
    return true;
}

Physics3DRigidBody::~Physics3DRigidBody() {
    // Constraints are listed only while in a world, and the world empties
    // the list before it lets the body go.
    _constraintList.clear();
    if (_btRigidBody != nullptr) {
        // The motion state is reached through the body, so it is deleted first; the shape is
        // released last because the Bullet body refers to it.
        delete _btRigidBody->getMotionState();
        delete _btRigidBody;
    }
    if (_shape != nullptr) {
        _shape->release();
    }
}

// Reads the motion state, which Bullet updates for moving bodies during a step, rather than the
// body's own transform.
Mat4 Physics3DRigidBody::getWorldTransform() const {
    btTransform transform;
    _btRigidBody->getMotionState()->getWorldTransform(transform);
    return bullet::toMat4(transform);
}

btMotionState* Physics3DRigidBody::getMotionState() const {
    return _btRigidBody->getMotionState();
}

}  // namespace lark

/*
 * Builds a Bullet ghost object over a retained shape and reads its state back in engine types.
 * Creation either hands out a fully set up, autoreleased collider or nothing, and the destructor
 * copes with one that was only partly set up. The trigger state has no field of its own but lives
 * in the ghost's collision flags.
 */
#include "lark/physics/3d/Physics3DCollider.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>

#include <new>

#include "lark/base/Log.h"
#include "lark/physics/3d/BulletConversions.h"
#include "lark/physics/3d/Physics3DShape.h"

namespace lark {

Physics3DCollider* Physics3DCollider::create(const Physics3DColliderDes& info) {
    auto* collider = new (std::nothrow) Physics3DCollider();
    if (collider == nullptr) {
        return nullptr;
    }
    if (!collider->init(info)) {
        // Runs the destructor, which accepts the null ghost and shape that a refused init leaves
        // behind.
        collider->release();
        return nullptr;
    }
    collider->autorelease();
    return collider;
}

bool Physics3DCollider::init(const Physics3DColliderDes& info) {
    if (info.shape == nullptr || info.shape->getbtShape() == nullptr) {
        log("Physics3DCollider::create: a collider needs a shape");
        return false;
    }
    _shape = info.shape;
    _shape->retain();
    _btGhostObject = new btPairCachingGhostObject();
    _btGhostObject->setCollisionShape(_shape->getbtShape());
    _btGhostObject->setWorldTransform(bullet::toBullet(info.originalTransform));
    if (info.isTrigger) {
        // Added with OR so that the flags Bullet set itself survive.
        _btGhostObject->setCollisionFlags(_btGhostObject->getCollisionFlags() |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    return true;
}

Physics3DCollider::~Physics3DCollider() {
    // The ghost points at the shape's Bullet object without owning it, so it goes before the shape
    // is released.
    delete _btGhostObject;
    if (_shape != nullptr) {
        _shape->release();
    }
}

Mat4 Physics3DCollider::getWorldTransform() const {
    return bullet::toMat4(_btGhostObject->getWorldTransform());
}

bool Physics3DCollider::isTrigger() const {
    return (_btGhostObject->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace lark

#include "lark/physics/3d/Physics3DObject.h"

#include "lark/physics/3d/Physics3DWorld.h"

namespace lark {

Physics3DObject::~Physics3DObject() = default;

void Physics3DObject::setCollisionCallback(const CollisionCallbackFunc& callback) {
    _collisionCallback = callback;
    // The world caches whether any of its objects wants contact reports.
    if (_physicsWorld != nullptr) {
        _physicsWorld->setCollisionCheckDirty();
    }
}

}  // namespace lark

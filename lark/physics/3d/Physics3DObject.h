// The base of the objects a Physics3DWorld simulates: rigid bodies and
// colliders.
//
// An object belongs to at most one world at a time; the world retains it
// while it is listed. An object may carry a collision callback, which the
// world calls after a step for every contact manifold the object is part
// of. Main thread only.
#pragma once

#include <functional>

#include "lark/base/Ref.h"
#include "lark/base/math/Mat4.h"

namespace lark {

class Physics3DWorld;
struct Physics3DCollisionInfo;

class Physics3DObject : public Ref {
public:
    enum class PhysicsObjType {
        UNKNOWN = 0,
        RIGID_BODY = 1,
        COLLIDER = 2,
    };

    using CollisionCallbackFunc = std::function<void(const Physics3DCollisionInfo&)>;

    ~Physics3DObject() override;

    // The order of these two is fixed: the kind comes first.
    virtual PhysicsObjType getObjType() const = 0;
    virtual Mat4 getWorldTransform() const = 0;

    // An empty function removes the callback.
    void setCollisionCallback(const CollisionCallbackFunc& callback);
    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    // The world that lists the object, or null.
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

    Physics3DObject(const Physics3DObject&) = delete;
    Physics3DObject& operator=(const Physics3DObject&) = delete;

protected:
    Physics3DObject() = default;

private:
    friend class Physics3DWorld;

    CollisionCallbackFunc _collisionCallback;
    // Not retained: the world retains the object, not the other way round.
    Physics3DWorld* _physicsWorld = nullptr;
};

}  // namespace lark

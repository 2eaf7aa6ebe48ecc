// A collider of a Physics3DWorld: a Bullet ghost object over a shape
// (retained). It reports contacts and overlaps without being moved by the
// simulation; a trigger collider also lets bodies pass through it.
#pragma once

#include "lark/base/math/Mat4.h"
#include "lark/physics/3d/Physics3DObject.h"

class btPairCachingGhostObject;

namespace lark {

class Physics3DShape;

struct Physics3DColliderDes {
    // Required.
    Physics3DShape* shape = nullptr;
    // Rotation and translation only.
    Mat4 originalTransform = Mat4::IDENTITY;
    // Contacts are reported but bodies are not pushed back.
    bool isTrigger = false;
};

class Physics3DCollider : public Physics3DObject {
public:
    // Null (with a log line) without a shape.
    static Physics3DCollider* create(const Physics3DColliderDes& info);

    ~Physics3DCollider() override;

    PhysicsObjType getObjType() const override { return PhysicsObjType::COLLIDER; }
    Mat4 getWorldTransform() const override;

    btPairCachingGhostObject* getGhostObject() const { return _btGhostObject; }
    Physics3DShape* getShape() const { return _shape; }
    bool isTrigger() const;

private:
    Physics3DCollider() = default;
    bool init(const Physics3DColliderDes& info);

    btPairCachingGhostObject* _btGhostObject = nullptr;
    Physics3DShape* _shape = nullptr;
};

}  // namespace lark

// Ties a node to a physics object of its scene's Physics3DWorld.
//
// While the node is in a scene that has a 3D world, the component is
// registered with that world and its object is in it. Around every step the
// world asks the component to copy the node's world transform (without
// scale) into the object and, afterwards, the object's transform back into
// the node's 3D position and rotation, as the sync flag says. The transform
// in physics places the object relative to the node.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Vec3.h"
#include "lark/scene/Component.h"

namespace lark {

class Physics3DObject;
class Physics3DWorld;

class Physics3DComponent : public Component {
public:
    enum class PhysicsSyncFlag : uint8_t {
        NONE = 0,
        // Node to physics before each step.
        NODE_TO_PHYSICS = 1,
        // Physics to node after each step.
        PHYSICS_TO_NODE = 2,
        NODE_AND_NODE = NODE_TO_PHYSICS | PHYSICS_TO_NODE,
    };

    // The component's name in its node's container.
    static const std::string& getPhysics3DComponentName();

    static Physics3DComponent* create(Physics3DObject* physicsObj,
                                      const Vec3& translateInPhysics = Vec3::ZERO,
                                      const Quaternion& rotInPhysics = Quaternion::IDENTITY);

    Physics3DComponent();
    ~Physics3DComponent() override;

    bool init() override;

    // Retains the new object before releasing the old one; while registered
    // with a world, the old object leaves the world and the new one joins.
    void setPhysicsObject(Physics3DObject* physicsObj);
    Physics3DObject* getPhysicsObject() const { return _physics3DObj; }

    void setSyncFlag(PhysicsSyncFlag syncFlag) { _syncFlag = static_cast<uint8_t>(syncFlag); }
    PhysicsSyncFlag getSyncFlag() const { return static_cast<PhysicsSyncFlag>(_syncFlag); }

    // The object's placement relative to the node.
    void setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhysics);

    // Node to physics, then physics to node; only rigid bodies and colliders
    // take part.
    void syncNodeToPhysics();
    void syncPhysicsToNode();

    // Called by the world before and after each step.
    void preSimulate();
    void postSimulate();

    // The world the component is registered with, or null.
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

private:
    friend class Physics3DWorld;

    void addToPhysicsWorld();
    void removeFromPhysicsWorld();
    bool isSynchronisable() const;

    Physics3DObject* _physics3DObj;
    uint8_t _syncFlag;
    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
    // Not retained: the world forgets the component (and clears this) when
    // it dies, and the component leaves the world when it dies.
    Physics3DWorld* _physicsWorld;
};

}  // namespace lark

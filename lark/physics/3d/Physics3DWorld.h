// The 3D physics world of a scene, over Bullet Physics.
//
// One discrete dynamics world (default collision configuration, collision
// dispatcher, Dbvt broadphase, sequential-impulse solver) with the objects
// added to it (retained) and the Physics3DComponents that copy transforms
// between nodes and objects around every step (not retained). After each
// step, objects that carry a collision callback hear of their contacts.
// With a debug drawer (asked for in the description) drawDebug queues the
// world's wireframe as one render command. Main thread only.
#pragma once

#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/physics/3d/Physics3DObject.h"
#include "lark/physics/3d/Physics3DWorldDescription.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btSequentialImpulseConstraintSolver;

namespace lark {

class Physics3DComponent;
class Physics3DConstraint;
class Physics3DDebugDrawer;
class Renderer;

class Physics3DWorld : public Ref {
public:
    // Fixed substep of the simulation and the most substeps one step takes.
    static constexpr float kFixedTimeStep = 1.0f / 60.0f;
    static constexpr int kMaxSubSteps = 3;

    // An autoreleased world, or null.
    static Physics3DWorld* create(const Physics3DWorldDescription& info);

    ~Physics3DWorld() override;

    // Retains the object. False (with a log line) for null, for an object
    // of another kind than rigid body or collider, or for one that is
    // already in a world.
    bool addPhysics3DObject(Physics3DObject* physicsObj);
    // Removes the object (and, for a rigid body, its constraints) and
    // releases it. False when it is not in this world.
    bool removePhysics3DObject(Physics3DObject* physicsObj);
    void removeAllPhysics3DObjects();
    const Vector<Physics3DObject*>& getPhysicsObjects() const { return _objects; }

    // Both bodies must be in this world. Retained by the bodies' lists.
    bool addPhysics3DConstraint(Physics3DConstraint* constraint,
                                bool disableCollisionsBetweenLinkedObjs = true);
    bool removePhysics3DConstraint(Physics3DConstraint* constraint);

    // One simulation step of delta seconds (at most kMaxSubSteps substeps of
    // kFixedTimeStep), the transform copies around it, then contact reports.
    void step(float delta);

    bool isDebugDrawEnabled() const;
    // Queues the debug lines of the current state; nothing without a debug
    // drawer.
    void drawDebug(Renderer* renderer);
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer; }

    btDiscreteDynamicsWorld* getDynamicsWorld() const { return _btPhysicsWorld; }

    Physics3DWorld(const Physics3DWorld&) = delete;
    Physics3DWorld& operator=(const Physics3DWorld&) = delete;

private:
    friend class Physics3DComponent;
    friend class Physics3DObject;

    Physics3DWorld() = default;
    bool init(const Physics3DWorldDescription& info);

    // Components register while their node is in this world's scene; the
    // object of a registered component is in the world.
    void addPhysics3DComponent(Physics3DComponent* component);
    void removePhysics3DComponent(Physics3DComponent* component);

    void setCollisionCheckDirty() { _collisionCheckingFlag = true; }
    bool needCollisionChecking();
    void updateGhostPairCallback();
    void collisionChecking();
    void removeConstraintFromBodies(Physics3DConstraint* constraint);
    Physics3DObject* findObject(const btCollisionObject* object) const;

    Vector<Physics3DObject*> _objects;
    // Bullet object -> listed object, for the contact report.
    std::unordered_map<const btCollisionObject*, Physics3DObject*> _objectsByBulletObject;
    std::vector<Physics3DComponent*> _physicsComponents;
    bool _needCollisionChecking = false;
    bool _collisionCheckingFlag = false;
    bool _needGhostPairCallbackChecking = false;

    btDiscreteDynamicsWorld* _btPhysicsWorld = nullptr;
    btDefaultCollisionConfiguration* _collisionConfiguration = nullptr;
    btCollisionDispatcher* _dispatcher = nullptr;
    btBroadphaseInterface* _broadphase = nullptr;
    btSequentialImpulseConstraintSolver* _constraintSolver = nullptr;
    btGhostPairCallback* _ghostCallback = nullptr;
    Physics3DDebugDrawer* _debugDrawer = nullptr;
};

}  // namespace lark

// The 2D physics world of one scene, over one Chipmunk space.
//
// Made for Scene::initWithPhysics (by the scene's SceneWorlds) and deleted
// with the scene; not reference counted. Every frame (update) it brings bodies and joints added or
// removed since the last frame into the space, copies the transforms of the
// nodes that carry a body into their bodies, advances the space, and copies
// the bodies' positions and rotations back into the nodes. Chipmunk's
// collision callbacks become PhysicsContact events ("PhysicsContactEvent"),
// filtered by the shapes' masks and groups, dispatched through the scene's
// event dispatcher while the space steps.
//
// Chipmunk forbids changing a space while it steps (for instance from a
// contact listener), so additions always wait for the next update and
// removals wait while the space is locked.
//
// Stepping: a user call steps once by the given time. Otherwise time is
// collected; with a fixed update rate F the space steps by 1/F x speed for
// every whole 1/F collected (the rest carries over); without one, every
// update-rate frames the collected time x speed is stepped in `substeps`
// equal steps, each followed by the bodies' component update.
// Implementation: PhysicsWorld.cpp (creation, bodies, joints),
// PhysicsWorldStep.cpp (update and the node <-> body copies),
// PhysicsWorldContacts.cpp (collision callbacks), PhysicsWorldDebugDraw.cpp
// (the space drawn into a draw node). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/physics/2d/PhysicsBody.h"

struct cpSpace;

namespace lark {

class DrawNode;
class EventDispatcher;
class Node;
class PhysicsContact;
class PhysicsJoint;
class PhysicsShape;
class Scene;

class PhysicsWorld {
public:
    // Bits of the debug draw mask.
    static constexpr int32_t kDebugDrawNone = 0;
    static constexpr int32_t kDebugDrawShape = 1 << 0;
    static constexpr int32_t kDebugDrawJoint = 1 << 1;
    static constexpr int32_t kDebugDrawContact = 1 << 2;
    static constexpr int32_t kDebugDrawAll = kDebugDrawShape | kDebugDrawJoint | kDebugDrawContact;

    // Null, with a log line, for no scene or when the space cannot be made.
    static PhysicsWorld* createForScene(Scene* scene);

    // The virtual operations, in this order.
    // Queues the joint; the world owns it from here on.
    virtual void addJoint(PhysicsJoint* joint);
    // With destroy set the joint is deleted as it leaves the space.
    virtual void removeJoint(PhysicsJoint* joint, bool destroy);
    virtual void removeAllJoints(bool destroy);
    // Removes a body of this world and destroys its joints.
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBodyByTag(int32_t tag);
    // Takes every body out of the world; joints stay.
    virtual void removeAllBodies();
    // A body of another world leaves that one first.
    virtual void addBody(PhysicsBody* body);
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);
    virtual void update(float delta, bool userCall = false);
    virtual void drawDebug();
    virtual bool handleContactBegin(PhysicsContact* contact);
    virtual bool handleContactPreSolve(PhysicsContact* contact);
    virtual void handleContactPostSolve(PhysicsContact* contact);
    virtual void handleContactSeparate(PhysicsContact* contact);
    virtual void addBodyToSpace(PhysicsBody* body);
    virtual void removeBodyFromSpace(PhysicsBody* body);
    virtual void removeJointFromSpace(PhysicsJoint* joint);
    virtual void addBodyOrDefer(PhysicsBody* body);
    virtual void removeBodyOrDefer(PhysicsBody* body);
    virtual void flushPendingBodies();
    virtual void flushPendingJoints();
    virtual ~PhysicsWorld();

    // --- settings. Values out of range are refused with a log line.
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    // Not negative.
    void setSpeed(float speed);
    int32_t getUpdateRate() const { return _updateRate; }
    // At least 1.
    void setUpdateRate(int32_t rate);
    int32_t getSubsteps() const { return _substeps; }
    // At least 1.
    void setSubsteps(int32_t steps);
    int32_t getFixedUpdateRate() const { return _fixedUpdateRate; }
    // Steps per second; 0 turns the fixed-rate mode off.
    void setFixedUpdateRate(int32_t rate);
    bool isAutoStep() const { return _autoStep; }
    // Off: the scene no longer steps the world; call update(delta, true).
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    int32_t getDebugDrawMask() const { return _debugDrawMask; }
    void setDebugDrawMask(int32_t mask) { _debugDrawMask = mask; }

    // --- state
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    // The first body with the tag, or null.
    PhysicsBody* getBody(int32_t tag) const;
    const std::vector<PhysicsJoint*>& getAllJoints() const { return _joints; }
    Scene* getScene() const { return _scene; }
    cpSpace* getSpace() const { return _space; }
    // Seconds collected and not yet stepped.
    float getAccumulatedTime() const { return _accumulatedTime; }

protected:
    PhysicsWorld();

private:
    friend class PhysicsJoint;
    friend struct PhysicsWorldCallbacks;

    bool init(Scene* scene);
    // A joint deleted by other hands leaves every list of the world.
    void forgetJoint(PhysicsJoint* joint);
    void stepSpace(float delta, bool userCall);
    // Node <-> body copies over the scene's tree, depth first in child order.
    void syncNodesToBodies(const Mat4& rootTransform);
    void syncBodiesToNodes(const Mat4& rootTransform);
    void dispatchContact(PhysicsContact* contact);

    Vec2 _gravity;
    float _speed;
    int32_t _updateRate;
    int32_t _updateRateCounter;
    float _accumulatedTime;
    int32_t _substeps;
    int32_t _fixedUpdateRate;
    cpSpace* _space;
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;
    Scene* _scene;
    bool _autoStep;
    int32_t _debugDrawMask;
    // Created by the first debug draw; retained.
    DrawNode* _debugDrawNode;
    EventDispatcher* _eventDispatcher;
    Vector<PhysicsBody*> _pendingBodyAdditions;
    Vector<PhysicsBody*> _pendingBodyRemovals;
    std::vector<PhysicsJoint*> _pendingJointAdditions;
    std::vector<PhysicsJoint*> _pendingJointRemovals;

    // Kept between frames so the per-frame walks allocate nothing.
    struct SyncEntry {
        Node* node;
        Mat4 parentToWorld;
        float scaleX;
        float scaleY;
        float rotation;
    };
    std::vector<SyncEntry> _syncStack;
    // The substep's copy of _bodies; empty between substeps.
    Vector<PhysicsBody*> _stepBodies;

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
};

}  // namespace lark

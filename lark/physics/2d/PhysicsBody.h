// A 2D physics body: ties one node to one Chipmunk body.
//
// A body is a component of its node ("PhysicsBody", attached with
// Node::setPhysicsBody). While the node is in a running scene that has a 2D
// physics world, the body belongs to that world: it joins when the node
// enters (or when the body is attached to a running node) and leaves when
// the node exits or the body is detached. Before every step the world hands
// the node's world transform to the body (syncFromNode); after it, the body
// writes its position and rotation back into the node (syncToNode).
//
// The body owns its Chipmunk body, retains its shapes and lists its joints
// (not owned; a joint is destroyed with the body's removal from its world).
// Angles: a node's rotation is in degrees, clockwise; Chipmunk's angle is in
// radians, counter-clockwise. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/2d/PhysicsShape.h"
#include "lark/scene/Component.h"

struct cpBody;

namespace lark {

class PhysicsJoint;
class PhysicsWorld;

class PhysicsBody : public Component {
public:
    static constexpr const char* kComponentName = "PhysicsBody";
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // A dynamic body without shapes. A moment of infinity keeps the body
    // from turning. Null, with a log line, for a mass or moment that is not
    // positive.
    static PhysicsBody* create(float mass = 1.0f, float moment = kInfinity);
    // Dynamic bodies with one shape, the moment computed from it.
    static PhysicsBody* createCircle(float radius, float mass = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, float mass = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count, float mass = 1.0f,
                                      const Vec2& offset = Vec2::ZERO);
    // A static body with one segment.
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b, float border = 1.0f);

    // A dynamic body of mass 1 that does not turn, without shapes.
    PhysicsBody();
    ~PhysicsBody() override;

    // Component operations.
    // A disabled body stays in its world's list but leaves the space.
    void setEnabled(bool enabled) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    // Own virtual operations, in this order. setPosition takes world
    // coordinates, setRotation a node rotation in degrees, setScale the
    // accumulated node scale (the shapes are rebuilt at that scale).
    virtual void setPosition(float x, float y);
    virtual void setRotation(float rotation);
    virtual void setScale(float scaleX, float scaleY);

    // --- shapes. A shape belongs to one body; false, with a log line, for a
    // null shape or one of another body. While the body is in a world a new
    // shape reaches the space at the world's next update; a shape cannot be
    // removed while the world is stepping.
    bool addShape(PhysicsShape* shape);
    bool removeShape(PhysicsShape* shape);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }

    // --- motion
    // Dynamic (true) or static (false); refused while the world steps.
    void setDynamic(bool dynamic);
    bool isDynamic() const;
    // Stored also for a static body, and applied when it turns dynamic.
    void setMass(float mass);
    float getMass() const { return _mass; }
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void setVelocity(const Vec2& velocity);
    Vec2 getVelocity() const;
    void setAngularVelocity(float radiansPerSecond);
    float getAngularVelocity() const;
    // The Chipmunk position minus the position offset (world coordinates).
    Vec2 getPosition() const;
    // Degrees, derived from the Chipmunk angle (computed again only when the
    // angle changed).
    float getRotation();

    // --- offsets between the Chipmunk body and what the node shows
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float degrees);
    float getRotationOffset() const { return _rotationOffset; }

    void setTag(int32_t tag) { _tag = tag; }
    int32_t getTag() const { return _tag; }
    // The node carrying the body, or null.
    Node* getNode() const { return _owner; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    cpBody* getChipmunkBody() const { return _chipmunkBody; }

    // --- what the world calls
    // Before a step: P is the parent's node-to-world transform, W the node's.
    void syncFromNode(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                      float rotation);
    // After a step: the body's position and rotation into the node.
    void syncToNode(const Mat4& parentToWorld, float parentRotation);
    // Leaves the world the body belongs to; nothing when it belongs to none.
    void removeFromWorld();
    // Forgets the first occurrence of the joint.
    void removeJoint(PhysicsJoint* joint);

private:
    friend class PhysicsWorld;
    friend class PhysicsJoint;

    // Joins the world of the owner's scene, when there is one.
    void addToSceneWorld();
    bool isStatic() const;
    bool isWorldStepping() const;
    // A moved static body must be indexed again.
    void reindexIfStatic();

    std::vector<PhysicsJoint*> _joints;
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world;
    cpBody* _chipmunkBody;
    int32_t _tag;
    float _mass;
    float _moment;
    Vec2 _positionOffset;
    float _rotationOffset;
    float _recordedRotation;
    double _recordedAngle;
    Vec3 _ownerCenterOffset;
    Vec2 _nodeOffset;
    float _recordedScaleX;
    float _recordedScaleY;
    Vec2 _recordedPosition;
};

}  // namespace lark

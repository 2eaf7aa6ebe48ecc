// A joint between two 2D physics bodies: the Chipmunk constraints of one
// joint kind, put into the world's space when the world initialises it.
//
// A joint is a plain object, not reference counted. It lists itself with
// both bodies when it is made. Once handed to PhysicsWorld::addJoint the
// world owns it: it is initialised at the world's next update (and deleted
// there when that fails, or when either body is not in the world), and
// deleted when it leaves the space with its destroy mark set, which
// removing either body from the world does. A joint never handed to a world
// is deleted by whoever made it. Main thread only.
#pragma once

#include <vector>

struct cpConstraint;

namespace lark {

class PhysicsBody;
class PhysicsWorld;

class PhysicsJoint {
public:
    virtual ~PhysicsJoint();
    // Builds the constraints of the joint's kind into getConstraints();
    // false on failure.
    virtual bool createConstraints() = 0;

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<cpConstraint*>& getConstraints() const { return _constraints; }

    // False keeps the two bodies' shapes from touching each other (the
    // default); takes effect for pairs that start touching afterwards.
    void setCollisionEnabled(bool enabled) { _collisionEnabled = enabled; }
    bool isCollisionEnabled() const { return _collisionEnabled; }
    // Given to every constraint when the joint is initialised; infinity by
    // default. Not positive values are refused with a log line.
    void setMaxForce(float force);
    float getMaxForce() const { return _maxForce; }
    bool isDestroyMarked() const { return _destroyMark; }

    // Puts the constraints into the world's space; true at once for a joint
    // that is already initialised.
    bool initJoint();

protected:
    // Lists the joint with both bodies; the subclass's create checks them.
    PhysicsJoint(PhysicsBody* bodyA, PhysicsBody* bodyB);
    // Both bodies are present and distinct.
    static bool checkBodies(PhysicsBody* bodyA, PhysicsBody* bodyB, const char* who);

    std::vector<cpConstraint*> _constraints;

private:
    friend class PhysicsWorld;
    friend class PhysicsBody;

    // A body that dies leaves the joint without it.
    void forgetBody(PhysicsBody* body);

    PhysicsBody* _bodyA;
    PhysicsBody* _bodyB;
    PhysicsWorld* _world;
    bool _collisionEnabled;
    bool _destroyMark;
    float _maxForce;
    bool _needsInit;

    PhysicsJoint(const PhysicsJoint&) = delete;
    PhysicsJoint& operator=(const PhysicsJoint&) = delete;
};

}  // namespace lark

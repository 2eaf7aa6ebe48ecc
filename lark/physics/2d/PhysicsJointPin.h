// A pin joint: two bodies turn about one shared point, as if nailed
// together there.
#pragma once

#include "lark/base/math/Vec2.h"
#include "lark/physics/2d/PhysicsJoint.h"

namespace lark {

class PhysicsJointPin : public PhysicsJoint {
public:
    // The pivot in world coordinates, taken at initialisation from where the
    // bodies are then. Null, with a log line, for missing or equal bodies or
    // a pivot that is not finite. The caller owns the joint until it is
    // handed to PhysicsWorld::addJoint.
    static PhysicsJointPin* construct(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& pivot);

    const Vec2& getPivot() const { return _pivot; }

    bool createConstraints() override;

private:
    PhysicsJointPin(PhysicsBody* bodyA, PhysicsBody* bodyB, const Vec2& pivot);

    Vec2 _pivot;
};

}  // namespace lark

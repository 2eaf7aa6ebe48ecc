// A circle of a 2D physics body, around an offset from the body's centre.
#pragma once

#include "lark/base/math/Vec2.h"
#include "lark/physics/2d/PhysicsShape.h"

namespace lark {

class PhysicsShapeCircle : public PhysicsShape {
public:
    // Null, with a log line, for a radius that is not positive and finite or
    // an offset that is not finite.
    static PhysicsShapeCircle* create(float radius, const Vec2& offset = Vec2::ZERO);

    float getRadius() const { return _radius; }
    const Vec2& getOffset() const { return _offset; }

    // Chipmunk circles stay round: a non-uniform scale uses the mean of the
    // two factors for the radius.
    void setScale(float scaleX, float scaleY) override;

private:
    PhysicsShapeCircle();
    bool init(float radius, const Vec2& offset);

    float _radius;
    Vec2 _offset;
};

}  // namespace lark

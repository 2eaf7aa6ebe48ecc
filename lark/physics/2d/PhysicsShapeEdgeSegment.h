// A line segment of a 2D physics body, thickened by a border radius; the
// usual shape of static ground and walls.
#pragma once

#include "lark/base/math/Vec2.h"
#include "lark/physics/2d/PhysicsShape.h"

namespace lark {

class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    // Null, with a log line, for points that are not finite or a negative
    // border.
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b, float border = 1.0f);

    const Vec2& getPointA() const { return _a; }
    const Vec2& getPointB() const { return _b; }
    float getBorder() const { return _border; }

    // The border keeps its width.
    void setScale(float scaleX, float scaleY) override;

private:
    PhysicsShapeEdgeSegment();
    bool init(const Vec2& a, const Vec2& b, float border);

    Vec2 _a;
    Vec2 _b;
    float _border;
};

}  // namespace lark

// A convex polygon of a 2D physics body: the convex hull of the given
// points, moved by an offset from the body's centre. Boxes are polygons.
#pragma once

#include <vector>

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/physics/2d/PhysicsShape.h"

namespace lark {

class PhysicsShapePolygon : public PhysicsShape {
public:
    // Null, with a log line, for fewer than 3 points, points that are not
    // finite, or a hull without area.
    static PhysicsShapePolygon* create(const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);
    // A box of the size centred on the offset.
    static PhysicsShapePolygon* createBox(const Size& size, const Vec2& offset = Vec2::ZERO);

    // The hull's corners at scale 1, offset included, counter-clockwise.
    const std::vector<Vec2>& getPoints() const { return _points; }

    void setScale(float scaleX, float scaleY) override;

private:
    PhysicsShapePolygon();
    bool init(const Vec2* points, int count, const Vec2& offset);

    std::vector<Vec2> _points;
};

}  // namespace lark

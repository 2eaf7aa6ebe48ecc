// A collision shape shared by rigid bodies and colliders.
//
// Owns one Bullet shape; bodies and colliders retain the shape they were
// made with. Sizes are full extents (a box of extent (2, 2, 2) spans from
// -1 to 1); non-positive sizes are refused with a log line.
#pragma once

#include "lark/base/Ref.h"
#include "lark/base/math/Vec3.h"

class btCollisionShape;

namespace lark {

class Physics3DShape : public Ref {
public:
    enum class ShapeType {
        UNKNOWN = 0,
        BOX,
        SPHERE,
        CYLINDER,
        CAPSULE,
    };

    static Physics3DShape* createBox(const Vec3& extent);
    static Physics3DShape* createSphere(float radius);
    // Upright along y; height is the full height of the cylinder.
    static Physics3DShape* createCylinder(float radius, float height);
    // Upright along y; height is the distance between the centres of the
    // two end caps.
    static Physics3DShape* createCapsule(float radius, float height);

    ~Physics3DShape() override;

    ShapeType getShapeType() const { return _shapeType; }
    btCollisionShape* getbtShape() const { return _btShape; }

    Physics3DShape(const Physics3DShape&) = delete;
    Physics3DShape& operator=(const Physics3DShape&) = delete;

private:
    Physics3DShape(ShapeType type, btCollisionShape* shape);
    static Physics3DShape* adopt(ShapeType type, btCollisionShape* shape);

    ShapeType _shapeType;
    btCollisionShape* _btShape;
};

}  // namespace lark

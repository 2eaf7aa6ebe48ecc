// The collision geometry of a 2D physics body, with the masks that decide
// which pairs collide and which report contacts.
//
// A shape owns its Chipmunk shapes (each one's user data points back here)
// and belongs to at most one body, whose shape list retains it. Geometry is
// given in the body's space at scale 1; the body's setScale rebuilds it
// scaled. Shapes carry no mass: the body's mass and moment are its own.
//
// Pairs: two shapes with the same non-zero group always collide when the
// group is positive and never when it is negative; otherwise they collide
// when each one's collision mask shares a bit with the other's category.
// A pair reports contacts ("PhysicsContactEvent") only when each one's
// contact-test mask shares a bit with the other's category; the contact-test
// mask is 0 by default, so contact events are opt-in. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/Ref.h"

struct cpShape;

namespace lark {

class PhysicsBody;

class PhysicsShape : public Ref {
public:
    enum class Type { CIRCLE, POLYGON, EDGE_SEGMENT };

    static constexpr int32_t kAllBits = -1;

    ~PhysicsShape() override;

    Type getType() const { return _type; }
    // The body whose shape list holds this shape, or null.
    PhysicsBody* getBody() const { return _body; }
    const std::vector<cpShape*>& getChipmunkShapes() const { return _chipmunkShapes; }

    int32_t getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int32_t bitmask) { _categoryBitmask = bitmask; }
    int32_t getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int32_t bitmask) { _collisionBitmask = bitmask; }
    int32_t getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int32_t bitmask) { _contactTestBitmask = bitmask; }
    int32_t getGroup() const { return _group; }
    void setGroup(int32_t group) { _group = group; }

    // A sensor reports contacts but never pushes back.
    void setSensor(bool sensor);
    bool isSensor() const { return _sensor; }
    // Negative or non-finite values are refused with a log line.
    void setFriction(float friction);
    float getFriction() const { return _friction; }
    void setRestitution(float restitution);
    float getRestitution() const { return _restitution; }

    // Rebuilds the Chipmunk geometry at this scale of the base geometry. A
    // factor of 0 (or not finite) has no usable geometry: the last one stays.
    virtual void setScale(float scaleX, float scaleY) = 0;

protected:
    explicit PhysicsShape(Type type);

    // Takes ownership of a Chipmunk shape made without a body: its user data
    // points here and it gets the shape's material and sensor settings.
    void adoptChipmunkShape(cpShape* shape);
    // After a geometry change: shapes of static bodies are indexed once, so
    // the space must look at them again.
    void reindexStatic();
    static bool isUsableScale(float scaleX, float scaleY);

    std::vector<cpShape*> _chipmunkShapes;

private:
    friend class PhysicsBody;
    // Points the Chipmunk shapes at the body's Chipmunk body (or at none);
    // the shapes must be out of any space.
    void setBody(PhysicsBody* body);

    Type _type;
    PhysicsBody* _body;
    int32_t _categoryBitmask;
    int32_t _collisionBitmask;
    int32_t _contactTestBitmask;
    int32_t _group;
    bool _sensor;
    float _friction;
    float _restitution;

    PhysicsShape(const PhysicsShape&) = delete;
    PhysicsShape& operator=(const PhysicsShape&) = delete;
};

}  // namespace lark

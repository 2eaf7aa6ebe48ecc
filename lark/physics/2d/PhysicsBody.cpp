/*
 * Ties a node to a Chipmunk body and carries position, rotation and scale between them. Entering a
 * scene that has a physics world, or being attached to a running node, puts the body into that
 * world; leaving or detaching takes it out. Around a step, syncFromNode pushes the node's
 * transform in and syncToNode writes the result back; the recorded position, rotation, angle and
 * scale let them tell a real change from a value that merely came back. Removing a shape or
 * switching the body type is refused while the space is locked.
 */
#include "lark/physics/2d/PhysicsBody.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"
#include "lark/physics/2d/PhysicsJoint.h"
#include "lark/physics/2d/PhysicsShape.h"
#include "lark/physics/2d/PhysicsShapeCircle.h"
#include "lark/physics/2d/PhysicsShapeEdgeSegment.h"
#include "lark/physics/2d/PhysicsShapePolygon.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

constexpr double kPi = 3.141592653589793;

bool isValidMass(float mass) {
    return std::isfinite(mass) && mass > 0.0f;
}

// Infinity is a valid moment: the body does not turn.
bool isValidMoment(float moment) {
    // NaN fails this comparison as well, so positive numbers and infinity are what pass.
    return moment > 0.0f;
}

double momentForPolygon(float mass, const std::vector<Vec2>& points) {
    std::vector<cpVect> vertices;
    vertices.reserve(points.size());
    for (const Vec2& point : points) {
        vertices.push_back(toChipmunk(point));
    }
    // The moment is taken about the body's origin, with no further offset and no rounding radius.
    // A centred 10 by 10 box of mass 3 gives 3 * (100 + 100) / 12 = 50.
    return cpMomentForPoly(mass, static_cast<int>(vertices.size()), vertices.data(), cpvzero, 0.0);
}

// A body holding the polygon, its moment computed from it; null when the
// shape or the body could not be made.
PhysicsBody* createPolygonBody(PhysicsShapePolygon* shape, float mass) {
    if (shape == nullptr) {
        return nullptr;
    }
    PhysicsBody* body =
        PhysicsBody::create(mass, static_cast<float>(momentForPolygon(mass, shape->getPoints())));
    if (body != nullptr) {
        body->addShape(shape);
    }
    return body;
}

}  // namespace

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    if (!isValidMass(mass) || !isValidMoment(moment)) {
        log("PhysicsBody::create: invalid mass %g or moment %g", static_cast<double>(mass),
            static_cast<double>(moment));
        return nullptr;
    }
    // The body comes back autoreleased: a caller that neither attaches nor retains it loses it
    // when the pool drains.
    PhysicsBody* body = createAutoreleased<PhysicsBody>();
    if (body == nullptr) {
        return nullptr;
    }
    body->setMass(mass);
    body->setMoment(moment);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, float mass, const Vec2& offset) {
    PhysicsShapeCircle* shape = PhysicsShapeCircle::create(radius, offset);
    if (shape == nullptr) {
        return nullptr;
    }
    // The offset adds to the moment because the circle then swings around the body's origin. Mass
    // 2, radius 3 and offset (4, 0) give 2 * (9 / 2 + 16) = 41. A bad mass may pass through here,
    // since create refuses it next.
    const float moment = static_cast<float>(cpMomentForCircle(mass, 0.0, radius, toChipmunk(offset)));
    PhysicsBody* body = create(mass, moment);
    if (body != nullptr) {
        body->addShape(shape);
    }
    return body;
}

PhysicsBody* PhysicsBody::createBox(const Size& size, float mass, const Vec2& offset) {
    return createPolygonBody(PhysicsShapePolygon::createBox(size, offset), mass);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, float mass, const Vec2& offset) {
    return createPolygonBody(PhysicsShapePolygon::create(points, count, offset), mass);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, float border) {
    PhysicsShapeEdgeSegment* shape = PhysicsShapeEdgeSegment::create(a, b, border);
    if (shape == nullptr) {
        return nullptr;
    }
    PhysicsBody* body = create();
    if (body != nullptr) {
        // The default mass of 1 and the infinite moment stay stored, so a later setDynamic(true)
        // gives a body that moves but does not turn.
        body->setDynamic(false);
        body->addShape(shape);
    }
    return body;
}

// The Chipmunk body starts with the same mass and moment as the fields, and the recorded rotation,
// angle and scale describe that fresh body. The first syncFromNode therefore skips rotation and
// scale for a node at rotation 0 and scale 1.
PhysicsBody::PhysicsBody()
    : _world(nullptr),
      _chipmunkBody(cpBodyNew(1.0, INFINITY)),
      _tag(0),
      _mass(1.0f),
      _moment(kInfinity),
      _rotationOffset(0.0f),
      _recordedRotation(0.0f),
      _recordedAngle(0.0),
      _recordedScaleX(1.0f),
      _recordedScaleY(1.0f) {
    _name = kComponentName;
    cpBodySetUserData(_chipmunkBody, this);
    // Node::setPhysicsBody attaches bodies through the installed provider.
    PhysicsSceneProvider::install();
}

PhysicsBody::~PhysicsBody() {
    // Joints hold the Chipmunk body in their constraints: they go first.
    const std::vector<PhysicsJoint*> joints = _joints;
    // The loop walks a copy and the member is emptied first, because destroying a joint can call
    // back into removeJoint and would change the list underfoot.
    _joints.clear();
    for (PhysicsJoint* joint : joints) {
        // Must come before the joint is removed: with its pointer cleared, the joint's destructor
        // no longer reaches into this half-destroyed body.
        joint->forgetBody(this);
        if (joint->getWorld() != nullptr) {
            joint->getWorld()->removeJoint(joint, true);
        }
    }
    // A shape may outlive the body in other hands; it must not keep pointing
    // at the Chipmunk body freed below.
    for (PhysicsShape* shape : _shapes) {
        for (cpShape* chipmunkShape : shape->getChipmunkShapes()) {
            cpSpace* space = cpShapeGetSpace(chipmunkShape);
            if (space != nullptr && !cpSpaceIsLocked(space)) {
                cpSpaceRemoveShape(space, chipmunkShape);
            }
        }
        shape->setBody(nullptr);
    }
    _shapes.clear();
    cpSpace* space = cpBodyGetSpace(_chipmunkBody);
    if (space != nullptr && !cpSpaceIsLocked(space)) {
        cpSpaceRemoveBody(space, _chipmunkBody);
    }
    cpBodyFree(_chipmunkBody);
}

void PhysicsBody::setEnabled(bool enabled) {
    // Worked out before the base call, so that the comparison sees the old state. Setting the same
    // state again leaves the world alone.
    const bool changed = enabled != _enabled;
    Component::setEnabled(enabled);
    if (!changed || _world == nullptr) {
        return;
    }
    if (enabled) {
        _world->addBodyOrDefer(this);
    } else {
        _world->removeBodyOrDefer(this);
    }
}

void PhysicsBody::onEnter() {
    Component::onEnter();
    addToSceneWorld();
}

void PhysicsBody::onExit() {
    Component::onExit();
    removeFromWorld();
}

void PhysicsBody::onAdd() {
    Component::onAdd();
    if (_owner == nullptr) {
        return;
    }
    _owner->_physicsBody = this;
    const Size& size = _owner->getContentSize();
    _ownerCenterOffset = Vec3(size.width * 0.5f, size.height * 0.5f, 0.0f);
    // A node that is already running has its onEnter behind it, so the body joins here; otherwise
    // it joins in onEnter.
    if (_owner->isRunning()) {
        addToSceneWorld();
    }
}

void PhysicsBody::onRemove() {
    removeFromWorld();
    // The node's pointer is cleared only if it still names this body, so a replacement already
    // stored there is kept.
    if (_owner != nullptr && _owner->_physicsBody == this) {
        _owner->_physicsBody = nullptr;
    }
    Component::onRemove();
}

void PhysicsBody::setPosition(float x, float y) {
    const cpVect current = cpBodyGetPosition(_chipmunkBody);
    // Compared at the node's precision: rewriting an unmoved body would
    // wake it and throw away the precision Chipmunk keeps.
    if (static_cast<float>(current.x - _positionOffset.x) == x &&
        static_cast<float>(current.y - _positionOffset.y) == y) {
        return;
    }
    // The offset is added here and subtracted in getPosition: with an offset of (10, 0), x = 100
    // puts the Chipmunk body at 110 and reads back as 100.
    cpBodySetPosition(_chipmunkBody, cpv(static_cast<cpFloat>(x) + _positionOffset.x,
                                         static_cast<cpFloat>(y) + _positionOffset.y));
    reindexIfStatic();
}

void PhysicsBody::setRotation(float rotation) {
    // The sign flips because the two sides turn in opposite directions. A rotation of 60 with an
    // offset of 30 becomes -90 degrees, about -1.5708 radians.
    const double angle = -(static_cast<double>(rotation) + _rotationOffset) * kPi / 180.0;
    if (angle != cpBodyGetAngle(_chipmunkBody)) {
        cpBodySetAngle(_chipmunkBody, angle);
        reindexIfStatic();
    }
    // The node's own value: reading it back must not drift by rounding.
    _recordedAngle = angle;
    _recordedRotation = rotation;
}

void PhysicsBody::setScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) {
        shape->setScale(scaleX, scaleY);
    }
}

bool PhysicsBody::addShape(PhysicsShape* shape) {
    if (shape == nullptr) {
        log("PhysicsBody::addShape: the shape is null");
        return false;
    }
    if (shape->getBody() != nullptr) {
        log("PhysicsBody::addShape: the shape already belongs to a body");
        return false;
    }
    _shapes.pushBack(shape);
    shape->setBody(this);
    // For a body already in a world, handing it over again is what brings the new shape into the
    // space. Without a world the shape just waits in the list.
    if (_world != nullptr) {
        _world->addBodyOrDefer(this);
    }
    return true;
}

bool PhysicsBody::removeShape(PhysicsShape* shape) {
    if (shape == nullptr || shape->getBody() != this) {
        log("PhysicsBody::removeShape: the shape does not belong to this body");
        return false;
    }
    if (isWorldStepping()) {
        log("PhysicsBody::removeShape: the world is stepping; remove the shape after the step");
        return false;
    }
    if (_world != nullptr) {
        _world->removeShape(shape);
    }
    shape->setBody(nullptr);
    // Erased last, because the list's reference may be the final one and the shape could be gone
    // after this line.
    _shapes.eraseObject(shape);
    return true;
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == isDynamic()) {
        return;
    }
    if (isWorldStepping()) {
        log("PhysicsBody::setDynamic: the world is stepping; change the body type after the step");
        return;
    }
    cpBodySetType(_chipmunkBody, dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    if (dynamic) {
        // Chipmunk takes the mass from the shapes, which carry none here.
        cpBodySetMass(_chipmunkBody, _mass);
        cpBodySetMoment(_chipmunkBody, _moment);
    }
}

bool PhysicsBody::isDynamic() const {
    return cpBodyGetType(_chipmunkBody) == CP_BODY_TYPE_DYNAMIC;
}

bool PhysicsBody::isStatic() const {
    return cpBodyGetType(_chipmunkBody) == CP_BODY_TYPE_STATIC;
}

void PhysicsBody::setMass(float mass) {
    if (!isValidMass(mass)) {
        log("PhysicsBody::setMass: invalid mass %g", static_cast<double>(mass));
        return;
    }
    _mass = mass;
    // Chipmunk accepts a mass for dynamic bodies only; for a static one the stored value waits
    // until setDynamic applies it.
    if (isDynamic()) {
        cpBodySetMass(_chipmunkBody, mass);
    }
}

void PhysicsBody::setMoment(float moment) {
    if (!isValidMoment(moment)) {
        log("PhysicsBody::setMoment: invalid moment %g", static_cast<double>(moment));
        return;
    }
    _moment = moment;
    if (isDynamic()) {
        cpBodySetMoment(_chipmunkBody, moment);
    }
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    // A NaN let in here would spread through the solver to the position and to the bodies this one
    // touches.
    if (!isFinite(velocity)) {
        log("PhysicsBody::setVelocity: the velocity is not finite");
        return;
    }
    cpBodySetVelocity(_chipmunkBody, toChipmunk(velocity));
}

Vec2 PhysicsBody::getVelocity() const {
    return fromChipmunk(cpBodyGetVelocity(_chipmunkBody));
}

void PhysicsBody::setAngularVelocity(float radiansPerSecond) {
    if (!std::isfinite(radiansPerSecond)) {
        log("PhysicsBody::setAngularVelocity: the velocity is not finite");
        return;
    }
    cpBodySetAngularVelocity(_chipmunkBody, radiansPerSecond);
}

float PhysicsBody::getAngularVelocity() const {
    return static_cast<float>(cpBodyGetAngularVelocity(_chipmunkBody));
}

Vec2 PhysicsBody::getPosition() const {
    const cpVect position = cpBodyGetPosition(_chipmunkBody);
    return Vec2(static_cast<float>(position.x - _positionOffset.x),
                static_cast<float>(position.y - _positionOffset.y));
}

// The inverse of setRotation, computed only when the Chipmunk angle differs from the recorded one.
// Until then the caller gets back the exact float it set, not one rounded through radians. An
// angle of -1.5708 with an offset of 30 gives 90 - 30 = 60.
float PhysicsBody::getRotation() {
    const double angle = cpBodyGetAngle(_chipmunkBody);
    if (angle != _recordedAngle) {
        _recordedAngle = angle;
        _recordedRotation = static_cast<float>(angle * -180.0 / kPi - _rotationOffset);
    }
    return _recordedRotation;
}

void PhysicsBody::setPositionOffset(const Vec2& offset) {
    if (!isFinite(offset)) {
        log("PhysicsBody::setPositionOffset: the offset is not finite");
        return;
    }
    // Read under the old offset, so that the visible position survives the change and the Chipmunk
    // body moves instead. At position (100, 0), going from no offset to (5, 0) moves it to (105,
    // 0), and getPosition still says (100, 0).
    const Vec2 position = getPosition();
    _positionOffset = offset;
    cpBodySetPosition(_chipmunkBody, toChipmunk(position + offset));
    reindexIfStatic();
}

void PhysicsBody::setRotationOffset(float degrees) {
    if (!std::isfinite(degrees)) {
        log("PhysicsBody::setRotationOffset: the offset is not finite");
        return;
    }
    // Read before the offset changes, for otherwise a fresh conversion would mix the old angle
    // with the new offset. At rotation 30, an offset going from 0 to 10 turns the Chipmunk angle
    // from -30 to -40 degrees.
    const float rotation = getRotation();
    _rotationOffset = degrees;
    setRotation(rotation);
}

void PhysicsBody::syncFromNode(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                               float rotation) {
    if (_owner == nullptr) {
        return;
    }
    // Compared with the last scale handed over, since setScale goes through all the shapes and
    // would be wasted on an unchanged node.
    if (_recordedScaleX != scaleX || _recordedScaleY != scaleY) {
        _recordedScaleX = scaleX;
        _recordedScaleY = scaleY;
        setScale(scaleX, scaleY);
    }
    // An unchanged rotation is not written again, which keeps the finer double angle Chipmunk
    // reached in earlier steps.
    if (_recordedRotation != rotation) {
        setRotation(rotation);
    }

    // The content may have been resized since the body was attached.
    const Size& size = _owner->getContentSize();
    _ownerCenterOffset = Vec3(size.width * 0.5f, size.height * 0.5f, 0.0f);
    Vec3 worldPosition;
    // The body sits at the middle of the node's content, not at its anchor. An unscaled, unrotated
    // node of 100 by 40 with its lower left corner at world (200, 100) puts the body at (250,
    // 120).
    nodeToWorld.transformPoint(_ownerCenterOffset, &worldPosition);
    setPosition(worldPosition.x, worldPosition.y);
    // Kept so that syncToNode can tell whether the step moved the body.
    _recordedPosition = Vec2(worldPosition.x, worldPosition.y);

    // Only a centre that is the node's position needs no offset: another
    // anchor, or a position that places the corner, puts the body elsewhere.
    if (_owner->getAnchorPoint() != Vec2(0.5f, 0.5f) || _owner->isIgnoreAnchorPointForPosition()) {
        Vec3 inParent;
        parentToWorld.getInversed().transformPoint(worldPosition, &inParent);
        // The distance from the node's position to its centre, in the parent's space. With anchor
        // (0, 0), position (200, 100), a centre at (250, 120) and an identity parent it is (50,
        // 20), which syncToNode takes off again.
        _nodeOffset = Vec2(inParent.x - _owner->getPositionX(), inParent.y - _owner->getPositionY());
    }
}

void PhysicsBody::syncToNode(const Mat4& parentToWorld, float parentRotation) {
    if (_owner == nullptr) {
        return;
    }
    const Vec2 position = getPosition();
    // A body that did not move leaves the node's position untouched, so rounding in the inverse
    // transform cannot make a resting node creep.
    if (position.x != _recordedPosition.x || position.y != _recordedPosition.y) {
        Vec3 inParent;
        parentToWorld.getInversed().transformPoint(Vec3(position.x, position.y, 0.0f), &inParent);
        _owner->setPosition(inParent.x - _nodeOffset.x, inParent.y - _nodeOffset.y);
    }
    // The body's rotation is a world value while the node's is relative to its parent: a body at
    // 50 under a parent turned by 20 gives the node 30.
    _owner->setRotation(getRotation() - parentRotation);
}

void PhysicsBody::removeFromWorld() {
    if (_world != nullptr) {
        _world->removeBody(this);
    }
}

// Called from the joint's destructor. A joint that is not listed is ignored.
void PhysicsBody::removeJoint(PhysicsJoint* joint) {
    const auto it = std::find(_joints.begin(), _joints.end(), joint);
    if (it != _joints.end()) {
        _joints.erase(it);
    }
}

void PhysicsBody::addToSceneWorld() {
    Scene* scene = _owner != nullptr ? _owner->getScene() : nullptr;
    PhysicsWorld* world = scene != nullptr ? scene->getPhysicsWorld() : nullptr;
    if (world != nullptr) {
        world->addBody(this);
    }
}

bool PhysicsBody::isWorldStepping() const {
    // Chipmunk locks the space during a step and also while it runs a query's callbacks, so the
    // calls that ask here are refused in both.
    return _world != nullptr && cpSpaceIsLocked(_world->getSpace());
}

// Chipmunk refreshes the bounds of moving shapes at each step but not those of static ones.
// Without this, a moved static body would still collide at its old place.
void PhysicsBody::reindexIfStatic() {
    cpSpace* space = cpBodyGetSpace(_chipmunkBody);
    if (space != nullptr && isStatic() && !cpSpaceIsLocked(space)) {
        cpSpaceReindexShapesForBody(space, _chipmunkBody);
    }
}

}  // namespace lark

/*
 * Keeps the bodies and joints of one scene in a Chipmunk space, which must not be changed while it
 * steps. Additions are queued, and flushPendingBodies and flushPendingJoints carry them out once
 * the space is unlocked; removals act at once when it is unlocked and are queued otherwise. Adding
 * and removing the same object cancel out while one of the two is still waiting. _bodies and a
 * body's _world change immediately, so they show what was asked for, not what the space holds.
 * Joints enter _joints only after initJoint succeeds, and marked ones are deleted as they leave.
 */
#include "lark/physics/2d/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>
// The hasty-space header lacks the C linkage block of the others.
extern "C" {
#include <chipmunk/cpHastySpace.h>
}

#include <algorithm>
#include <cmath>
#include <new>

#include "lark/base/Log.h"
#include "lark/physics/2d/ChipmunkConversions.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsJoint.h"
#include "lark/physics/2d/PhysicsShape.h"
#include "lark/physics/2d/PhysicsWorldCallbacks.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// The result tells whether the item was listed, so callers can look for a pending entry and strike
// it out in one step.
template <typename T>
bool eraseFirst(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

template <typename T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

PhysicsWorld* PhysicsWorld::createForScene(Scene* scene) {
    if (scene == nullptr) {
        log("PhysicsWorld::createForScene: the scene is null");
        return nullptr;
    }
    auto* world = new (std::nothrow) PhysicsWorld();
    if (world == nullptr) {
        return nullptr;
    }
    // init fails only while _space is null, which the destructor takes as the sign that there is
    // nothing to take down.
    if (!world->init(scene)) {
        delete world;
        return nullptr;
    }
    return world;
}

PhysicsWorld::PhysicsWorld()
    : _gravity(0.0f, -98.0f),
      _speed(1.0f),
      _updateRate(1),
      _updateRateCounter(0),
      _accumulatedTime(0.0f),
      _substeps(1),
      _fixedUpdateRate(0),
      _space(nullptr),
      _scene(nullptr),
      _autoStep(true),
      _debugDrawMask(kDebugDrawNone),
      _debugDrawNode(nullptr),
      _eventDispatcher(nullptr) {}

bool PhysicsWorld::init(Scene* scene) {
    _space = cpHastySpaceNew();
    if (_space == nullptr) {
        log("PhysicsWorld::createForScene: the Chipmunk space cannot be made");
        return false;
    }
    // With 0 Chipmunk settles the number of solver threads itself.
    cpHastySpaceSetThreads(_space, 0);
    cpSpaceSetGravity(_space, toChipmunk(_gravity));
    PhysicsWorldCallbacks::install(_space, this);
    _scene = scene;
    _eventDispatcher = scene->getEventDispatcher();
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    if (_space == nullptr) {
        return;
    }
    // Joints waiting for addition were handed over too.
    const std::vector<PhysicsJoint*> pendingJoints = _pendingJointAdditions;
    // removeJoint erases each joint from _pendingJointAdditions, so the loop has to walk the copy.
    for (PhysicsJoint* joint : pendingJoints) {
        removeJoint(joint, true);
    }
    removeAllJoints(true);
    // Also clears each body's _world, so that a body retained elsewhere does not point at a dead
    // world.
    removeAllBodies();
    // Removals deferred by a locked space: their shapes must leave the space
    // before it is freed, or the shapes would point into freed memory.
    for (PhysicsBody* body : _pendingBodyRemovals) {
        removeBodyFromSpace(body);
    }
    for (PhysicsJoint* joint : _pendingJointRemovals) {
        removeJointFromSpace(joint);
    }
    // Marked joints were deleted in the loop above, so these pointers must not be read again.
    _pendingJointRemovals.clear();
    _pendingBodyRemovals.clear();
    _pendingBodyAdditions.clear();
    // A hasty space runs solver threads of its own and needs its matching free call, not the plain
    // one.
    cpHastySpaceFree(_space);
    _space = nullptr;
    // The node stays in its parent until the parent lets it go.
    if (_debugDrawNode != nullptr) {
        _debugDrawNode->release();
        _debugDrawNode = nullptr;
    }
}

// --- settings

void PhysicsWorld::setGravity(const Vec2& gravity) {
    // A refused vector changes neither _gravity nor the space, so the two stay in agreement.
    if (!isFinite(gravity)) {
        log("PhysicsWorld::setGravity: the gravity is not finite");
        return;
    }
    _gravity = gravity;
    cpSpaceSetGravity(_space, toChipmunk(gravity));
}

void PhysicsWorld::setSpeed(float speed) {
    // A speed of 0 is accepted, while setUpdateRate and setSubsteps start at 1.
    if (!std::isfinite(speed) || speed < 0.0f) {
        log("PhysicsWorld::setSpeed: invalid speed %g", static_cast<double>(speed));
        return;
    }
    _speed = speed;
}

void PhysicsWorld::setUpdateRate(int32_t rate) {
    if (rate < 1) {
        log("PhysicsWorld::setUpdateRate: invalid rate %d", rate);
        return;
    }
    _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int32_t steps) {
    if (steps < 1) {
        log("PhysicsWorld::setSubsteps: invalid substeps %d", steps);
        return;
    }
    _substeps = steps;
}

void PhysicsWorld::setFixedUpdateRate(int32_t rate) {
    if (rate < 0) {
        log("PhysicsWorld::setFixedUpdateRate: invalid rate %d", rate);
        return;
    }
    _fixedUpdateRate = rate;
}

PhysicsBody* PhysicsWorld::getBody(int32_t tag) const {
    // When tags repeat, the body added first wins. Queued and disabled bodies are found too,
    // because addBody lists them at once.
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            return body;
        }
    }
    return nullptr;
}

// --- bodies

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (body == nullptr) {
        log("PhysicsWorld::addBody: the body is null");
        return;
    }
    if (body->getWorld() == this) {
        return;
    }
    if (body->getWorld() != nullptr) {
        body->removeFromWorld();
    }
    addBodyOrDefer(body);
    _bodies.pushBack(body);
    body->_world = this;
}

void PhysicsWorld::addBodyOrDefer(PhysicsBody* body) {
    // A body waiting for removal has not left the space yet, so the removal is struck out instead
    // of queuing an addition. Together with the matching test in removeBodyOrDefer this keeps a
    // body out of both lists at once.
    if (_pendingBodyRemovals.contains(body)) {
        _pendingBodyRemovals.eraseObject(body);
        return;
    }
    if (!_pendingBodyAdditions.contains(body)) {
        _pendingBodyAdditions.pushBack(body);
    }
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (body == nullptr || body->getWorld() != this) {
        return;
    }
    // Kept alive through the walk: erasing it below may drop the last
    // reference while its joints are still being removed.
    body->retain();
    // Each joint leaving the space drops out of the body's list; one whose
    // removal waits for the space to unlock stays listed, so that the body,
    // should it die first, can still take the joint's constraints out.
    const std::vector<PhysicsJoint*> joints = body->_joints;
    // Walks the copy because removeJointFromSpace takes the joint out of body->_joints. The joints
    // are marked for deletion, not just detached.
    for (PhysicsJoint* joint : joints) {
        removeJoint(joint, true);
    }
    removeBodyOrDefer(body);
    body->_world = nullptr;
    _bodies.eraseObject(body);
    body->release();
}

void PhysicsWorld::removeBodyByTag(int32_t tag) {
    // When several bodies share the tag, one call removes only the first.
    PhysicsBody* body = getBody(tag);
    if (body != nullptr) {
        removeBody(body);
    }
}

void PhysicsWorld::removeBodyOrDefer(PhysicsBody* body) {
    // The body has not reached the space yet, so dropping the addition is enough, even while the
    // space is locked.
    if (_pendingBodyAdditions.contains(body)) {
        _pendingBodyAdditions.eraseObject(body);
        return;
    }
    if (cpSpaceIsLocked(_space)) {
        if (!_pendingBodyRemovals.contains(body)) {
            _pendingBodyRemovals.pushBack(body);
        }
        return;
    }
    removeBodyFromSpace(body);
}

// Unlike removeBody this leaves the joints alone; the destructor calls removeAllJoints before it.
void PhysicsWorld::removeAllBodies() {
    // A copy: clearing the list may end bodies whose removal is not over.
    const Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) {
        removeBodyOrDefer(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

void PhysicsWorld::flushPendingBodies() {
    // Nothing is lost while the space is locked: both lists keep their entries for a later flush.
    if (cpSpaceIsLocked(_space)) {
        return;
    }
    // The list is copied and cleared before the walk, so a body queued meanwhile waits for the
    // next flush.
    const Vector<PhysicsBody*> additions = _pendingBodyAdditions;
    _pendingBodyAdditions.clear();
    for (PhysicsBody* body : additions) {
        addBodyToSpace(body);
    }
    const Vector<PhysicsBody*> removals = _pendingBodyRemovals;
    _pendingBodyRemovals.clear();
    for (PhysicsBody* body : removals) {
        removeBodyFromSpace(body);
    }
}

void PhysicsWorld::addBodyToSpace(PhysicsBody* body) {
    // A disabled body stays listed in _bodies but out of the space.
    if (!body->isEnabled()) {
        return;
    }
    if (!cpSpaceContainsBody(_space, body->getChipmunkBody())) {
        cpSpaceAddBody(_space, body->getChipmunkBody());
    }
    for (PhysicsShape* shape : body->getShapes()) {
        addShape(shape);
    }
}

// Shapes go first, so that none stays in the space on a body that has left it. The membership
// tests let this run for a body that never got in, such as a disabled one.
void PhysicsWorld::removeBodyFromSpace(PhysicsBody* body) {
    for (PhysicsShape* shape : body->getShapes()) {
        removeShape(shape);
    }
    if (cpSpaceContainsBody(_space, body->getChipmunkBody())) {
        cpSpaceRemoveBody(_space, body->getChipmunkBody());
    }
}

void PhysicsWorld::addShape(PhysicsShape* shape) {
    if (shape == nullptr) {
        return;
    }
    for (cpShape* chipmunkShape : shape->getChipmunkShapes()) {
        // Chipmunk does not allow adding a shape twice, so one already in the space is passed
        // over.
        if (!cpSpaceContainsShape(_space, chipmunkShape)) {
            cpSpaceAddShape(_space, chipmunkShape);
        }
    }
}

void PhysicsWorld::removeShape(PhysicsShape* shape) {
    if (shape == nullptr) {
        return;
    }
    for (cpShape* chipmunkShape : shape->getChipmunkShapes()) {
        if (cpSpaceContainsShape(_space, chipmunkShape)) {
            cpSpaceRemoveShape(_space, chipmunkShape);
        }
    }
}

// --- joints

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (joint == nullptr) {
        return;
    }
    joint->_world = this;
    // A joint waiting to leave still has its constraints in the space, so its removal is struck
    // out and nothing is queued.
    if (eraseFirst(_pendingJointRemovals, joint)) {
        return;
    }
    if (!contains(_pendingJointAdditions, joint)) {
        _pendingJointAdditions.push_back(joint);
    }
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (joint == nullptr) {
        return;
    }
    if (joint->getWorld() != nullptr && joint->getWorld() != this && destroy) {
        return;
    }
    // Kept on the joint because a deferred removal reads it only at a later flush.
    joint->_destroyMark = destroy;
    // A joint that never reached the space touches nothing of it, so it can
    // leave at once even while the space steps (and be deleted when marked).
    const bool wasPending = eraseFirst(_pendingJointAdditions, joint);
    if (wasPending || !cpSpaceIsLocked(_space)) {
        removeJointFromSpace(joint);
        return;
    }
    if (!contains(_pendingJointRemovals, joint)) {
        _pendingJointRemovals.push_back(joint);
    }
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    const std::vector<PhysicsJoint*> joints = _joints;
    // Walks a copy, since removeJointFromSpace erases from _joints.
    for (PhysicsJoint* joint : joints) {
        removeJoint(joint, destroy);
    }
}

void PhysicsWorld::flushPendingJoints() {
    if (cpSpaceIsLocked(_space)) {
        return;
    }
    const std::vector<PhysicsJoint*> additions = _pendingJointAdditions;
    _pendingJointAdditions.clear();
    for (PhysicsJoint* joint : additions) {
        joint->_world = this;
        if (joint->initJoint()) {
            _joints.push_back(joint);
        } else {
            // The world owns what it was handed; a joint that cannot work is
            // dropped rather than kept half-made.
            joint->_world = nullptr;
            delete joint;
        }
    }
    const std::vector<PhysicsJoint*> removals = _pendingJointRemovals;
    _pendingJointRemovals.clear();
    for (PhysicsJoint* joint : removals) {
        removeJointFromSpace(joint);
    }
}

// Undoes all of the joint's links: constraints, the world's list and both bodies' lists. A marked
// joint is deleted at the end, so callers must not touch the pointer afterwards; an unmarked one
// survives.
void PhysicsWorld::removeJointFromSpace(PhysicsJoint* joint) {
    for (cpConstraint* constraint : joint->getConstraints()) {
        if (cpSpaceContainsConstraint(_space, constraint)) {
            cpSpaceRemoveConstraint(_space, constraint);
        }
    }
    // Does nothing for a joint that was still pending, as it never got into _joints.
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    joint->_world = nullptr;
    // Either body may have died before the joint and is null then.
    if (joint->getBodyA() != nullptr) {
        joint->getBodyA()->removeJoint(joint);
    }
    if (joint->getBodyB() != nullptr) {
        joint->getBodyB()->removeJoint(joint);
    }
    if (joint->isDestroyMarked()) {
        delete joint;
    }
}

// Drops the pointer from all three joint lists without touching the constraints or the joint
// itself; not being in a list is no error. A further list of joints would have to be cleared here
// too.
void PhysicsWorld::forgetJoint(PhysicsJoint* joint) {
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    eraseFirst(_pendingJointAdditions, joint);
    eraseFirst(_pendingJointRemovals, joint);
}

}  // namespace lark

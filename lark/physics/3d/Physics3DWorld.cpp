/*
 * Runs a Bullet dynamics world and keeps the engine's objects, constraints and components in step
 * with it. Each listed object is recorded in three places: the retaining list, the map from Bullet
 * object to engine object, and its own world pointer; adding and removing change them together. A
 * step pushes node transforms in, simulates, copies the results out and then reports contacts
 * through the objects' callbacks. Adding or removing objects sets flags, so that what depends on
 * the set of objects is worked out again only when next needed.
 */
#include "lark/physics/3d/Physics3DWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <new>

#include "lark/base/Log.h"
#include "lark/physics/3d/BulletConversions.h"
#include "lark/physics/3d/Physics3DCollider.h"
#include "lark/physics/3d/Physics3DCollisionInfo.h"
#include "lark/physics/3d/Physics3DComponent.h"
#include "lark/physics/3d/Physics3DConstraint.h"
#include "lark/physics/3d/Physics3DDebugDrawer.h"
#include "lark/physics/3d/Physics3DRigidBody.h"

namespace lark {

namespace {

// The casts are unchecked, so this may only be given objects that passed isSimulatedKind. Its
// result is also the key under which an object is found again from a contact.
const btCollisionObject* bulletObjectOf(Physics3DObject* object) {
    switch (object->getObjType()) {
        case Physics3DObject::PhysicsObjType::RIGID_BODY:
            return static_cast<Physics3DRigidBody*>(object)->getRigidBody();
        case Physics3DObject::PhysicsObjType::COLLIDER:
            return static_cast<Physics3DCollider*>(object)->getGhostObject();
        default:
            return nullptr;
    }
}

// Whether the object's kind and class agree, so that the casts above hold.
bool isSimulatedKind(Physics3DObject* object) {
    switch (object->getObjType()) {
        case Physics3DObject::PhysicsObjType::RIGID_BODY:
            return dynamic_cast<Physics3DRigidBody*>(object) != nullptr;
        case Physics3DObject::PhysicsObjType::COLLIDER:
            return dynamic_cast<Physics3DCollider*>(object) != nullptr;
        default:
            return false;
    }
}

}  // namespace

Physics3DWorld* Physics3DWorld::create(const Physics3DWorldDescription& info) {
    auto* world = new (std::nothrow) Physics3DWorld();
    if (world == nullptr) {
        log("Physics3DWorld::create: out of memory");
        return nullptr;
    }
    if (!world->init(info)) {
        world->release();
        return nullptr;
    }
    world->autorelease();
    return world;
}

bool Physics3DWorld::init(const Physics3DWorldDescription& info) {
    btDefaultCollisionConstructionInfo construction;
    // With null pools Bullet's configuration makes and owns its own, using the default sizes
    // below.
    construction.m_persistentManifoldPool = nullptr;
    construction.m_collisionAlgorithmPool = nullptr;
    construction.m_defaultMaxPersistentManifoldPoolSize = 4096;
    construction.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    construction.m_customCollisionAlgorithmMaxElementSize = 0;
    construction.m_useEpaPenetrationAlgorithm = true;
    _collisionConfiguration = new btDefaultCollisionConfiguration(construction);
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _broadphase = new btDbvtBroadphase();
    _constraintSolver = new btSequentialImpulseConstraintSolver();
    _ghostCallback = new btGhostPairCallback();
    // The dynamics world keeps pointers to these helpers without owning them, which is why they
    // are members and the destructor deletes them.
    _btPhysicsWorld =
        new btDiscreteDynamicsWorld(_dispatcher, _broadphase, _constraintSolver, _collisionConfiguration);
    _btPhysicsWorld->setGravity(bullet::toBullet(info.gravity));
    // Motion states must report where the bodies are now, not one substep
    // behind: components copy them into nodes and push the nodes back in
    // before the next step, so a lagging report would hold bodies still.
    _btPhysicsWorld->setLatencyMotionStateInterpolation(false);
    // Drawing is optional: if the drawer cannot be allocated the world is still created, and
    // drawDebug does nothing.
    if (info.isDebugDrawEnabled) {
        _debugDrawer = new (std::nothrow) Physics3DDebugDrawer();
        if (_debugDrawer != nullptr) {
            _btPhysicsWorld->setDebugDrawer(_debugDrawer);
        } else {
            log("Physics3DWorld::create: out of memory for the debug drawer; drawing stays off");
        }
    }
    return true;
}

// Takes everything out of Bullet while its world still exists: constraints first, because they
// refer to the bodies, then the objects. Only after that are the Bullet parts deleted and the
// components cut loose.
Physics3DWorld::~Physics3DWorld() {
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() != Physics3DObject::PhysicsObjType::RIGID_BODY) {
            continue;
        }
        auto* body = static_cast<Physics3DRigidBody*>(object);
        for (Physics3DConstraint* constraint : body->_constraintList) {
            // A constraint between two bodies is in both lists. The first visit removes it from
            // Bullet and clears its world, so the second visit skips it.
            if (constraint->_physicsWorld == this) {
                _btPhysicsWorld->removeConstraint(constraint->_constraint);
                constraint->_physicsWorld = nullptr;
            }
        }
        body->_constraintList.clear();
    }
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
            _btPhysicsWorld->removeRigidBody(static_cast<Physics3DRigidBody*>(object)->getRigidBody());
        } else {
            _btPhysicsWorld->removeCollisionObject(static_cast<Physics3DCollider*>(object)->getGhostObject());
        }
        // Cleared before the list lets go, so an object that somebody else still retains can join
        // another world.
        object->_physicsWorld = nullptr;
    }
    _objects.clear();
    _objectsByBulletObject.clear();
    _collisionCheckingFlag = true;
    _needGhostPairCallbackChecking = true;

    // The dynamics world refers to the rest: it goes first, then the others
    // in the reverse order of their making.
    delete _btPhysicsWorld;
    delete _constraintSolver;
    delete _ghostCallback;
    delete _broadphase;
    delete _dispatcher;
    delete _collisionConfiguration;
    delete _debugDrawer;

    // The components outlive the world; they must neither call it back nor
    // keep its objects.
    const std::vector<Physics3DComponent*> components = _physicsComponents;
    _physicsComponents.clear();
    for (Physics3DComponent* component : components) {
        // Cleared before setPhysicsObject, which would otherwise try to take the old object out of
        // the world being destroyed.
        component->_physicsWorld = nullptr;
        component->setPhysicsObject(nullptr);
    }
}

// Refuses null, an object already in any world, this one included, and an unknown kind. Nothing
// has been changed when it returns false.
bool Physics3DWorld::addPhysics3DObject(Physics3DObject* physicsObj) {
    if (physicsObj == nullptr) {
        log("Physics3DWorld::addPhysics3DObject: the object is null");
        return false;
    }
    if (physicsObj->_physicsWorld != nullptr) {
        log("Physics3DWorld::addPhysics3DObject: the object is already in a world");
        return false;
    }
    if (!isSimulatedKind(physicsObj)) {
        log("Physics3DWorld::addPhysics3DObject: objects of kind %d cannot be simulated",
            static_cast<int>(physicsObj->getObjType()));
        return false;
    }
    if (physicsObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        _btPhysicsWorld->addRigidBody(static_cast<Physics3DRigidBody*>(physicsObj)->getRigidBody());
    } else {
        _btPhysicsWorld->addCollisionObject(static_cast<Physics3DCollider*>(physicsObj)->getGhostObject());
        _needGhostPairCallbackChecking = true;
    }
    _objects.pushBack(physicsObj);
    // Contacts name only Bullet objects; this entry lets findObject lead back to the engine
    // object.
    _objectsByBulletObject[bulletObjectOf(physicsObj)] = physicsObj;
    physicsObj->_physicsWorld = this;
    _collisionCheckingFlag = true;
    return true;
}

// Undoes addPhysics3DObject and also takes out the constraints attached to a rigid body.
// Components are not told: one that holds the object stays registered and keeps its pointer.
bool Physics3DWorld::removePhysics3DObject(Physics3DObject* physicsObj) {
    if (physicsObj == nullptr || physicsObj->_physicsWorld != this) {
        log("Physics3DWorld::removePhysics3DObject: the object is not in this world");
        return false;
    }
    if (physicsObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        auto* body = static_cast<Physics3DRigidBody*>(physicsObj);
        // Each pass erases the first entry from this body's list, and from the other body's list
        // too, so the loop ends when no constraint is left. Bullet must drop the constraints
        // before the body they act on.
        while (!body->_constraintList.empty()) {
            removePhysics3DConstraint(body->_constraintList.at(0));
        }
        _btPhysicsWorld->removeRigidBody(body->getRigidBody());
    } else {
        _btPhysicsWorld->removeCollisionObject(static_cast<Physics3DCollider*>(physicsObj)->getGhostObject());
        _needGhostPairCallbackChecking = true;
    }
    // The key is read from the object, so this has to happen while the object is surely alive.
    _objectsByBulletObject.erase(bulletObjectOf(physicsObj));
    physicsObj->_physicsWorld = nullptr;
    _collisionCheckingFlag = true;
    // Last: this may be the final reference.
    _objects.eraseObject(physicsObj);
    return true;
}

void Physics3DWorld::removeAllPhysics3DObjects() {
    while (!_objects.empty()) {
        // Taken from the back so that the remaining entries need not shift.
        removePhysics3DObject(_objects.at(_objects.size() - 1));
    }
}

// Both bodies must be added to this world before the constraint. The flag is passed to Bullet,
// which then ignores collisions between the two joined bodies.
bool Physics3DWorld::addPhysics3DConstraint(Physics3DConstraint* constraint,
                                            bool disableCollisionsBetweenLinkedObjs) {
    if (constraint == nullptr || constraint->_constraint == nullptr) {
        log("Physics3DWorld::addPhysics3DConstraint: the constraint is null");
        return false;
    }
    if (constraint->_physicsWorld != nullptr) {
        log("Physics3DWorld::addPhysics3DConstraint: the constraint is already in a world");
        return false;
    }
    Physics3DRigidBody* bodyA = constraint->_bodyA;
    Physics3DRigidBody* bodyB = constraint->_bodyB;
    if (bodyA == nullptr || bodyA->_physicsWorld != this ||
        (bodyB != nullptr && bodyB->_physicsWorld != this)) {
        // Bullet would step a constraint whose bodies it does not simulate.
        log("Physics3DWorld::addPhysics3DConstraint: the constraint's bodies must be in this world");
        return false;
    }
    _btPhysicsWorld->addConstraint(constraint->_constraint, disableCollisionsBetweenLinkedObjs);
    constraint->_physicsWorld = this;
    // Each list retains the constraint, so one between two bodies gains two references and stays
    // alive without the caller's own.
    bodyA->_constraintList.pushBack(constraint);
    if (bodyB != nullptr) {
        bodyB->_constraintList.pushBack(constraint);
    }
    return true;
}

bool Physics3DWorld::removePhysics3DConstraint(Physics3DConstraint* constraint) {
    if (constraint == nullptr || constraint->_physicsWorld != this) {
        log("Physics3DWorld::removePhysics3DConstraint: the constraint is not in this world");
        return false;
    }
    // Bullet lets go first, because dropping the list references below may destroy the wrapper and
    // its Bullet constraint with it.
    _btPhysicsWorld->removeConstraint(constraint->_constraint);
    constraint->_physicsWorld = nullptr;
    removeConstraintFromBodies(constraint);
    return true;
}

// Erases the constraint from the list of each body it joins. The extra reference keeps it valid
// while _bodyB is read after the first erase. The final release may destroy it, so callers must
// not touch the constraint afterwards.
void Physics3DWorld::removeConstraintFromBodies(Physics3DConstraint* constraint) {
    // The bodies' lists may hold the last references.
    constraint->retain();
    constraint->_bodyA->_constraintList.eraseObject(constraint);
    if (constraint->_bodyB != nullptr) {
        constraint->_bodyB->_constraintList.eraseObject(constraint);
    }
    constraint->release();
}

// Registers a component once, however often it is called, and brings its object into the world if
// it is not there yet. If the object is in another world, addPhysics3DObject refuses it, but the
// component stays registered.
void Physics3DWorld::addPhysics3DComponent(Physics3DComponent* component) {
    if (std::find(_physicsComponents.begin(), _physicsComponents.end(), component) ==
        _physicsComponents.end()) {
        _physicsComponents.push_back(component);
    }
    Physics3DObject* object = component->getPhysicsObject();
    if (object != nullptr && object->_physicsWorld != this) {
        addPhysics3DObject(object);
    }
}

// Does nothing for a component that is not registered. The object leaves as well, but only if it
// is in this world.
void Physics3DWorld::removePhysics3DComponent(Physics3DComponent* component) {
    const auto it = std::find(_physicsComponents.begin(), _physicsComponents.end(), component);
    if (it == _physicsComponents.end()) {
        return;
    }
    _physicsComponents.erase(it);
    Physics3DObject* object = component->getPhysicsObject();
    if (object != nullptr && object->_physicsWorld == this) {
        removePhysics3DObject(object);
    }
}

// Advances the simulation by delta seconds. Contacts are reported last, so callbacks run after the
// components have had their postSimulate call.
void Physics3DWorld::step(float delta) {
    if (_btPhysicsWorld == nullptr) {
        return;
    }
    // Done before simulating, so that Bullet steps with the callback that suits the present set of
    // objects.
    if (_needGhostPairCallbackChecking) {
        updateGhostPairCallback();
    }
    // By index: a component's hook may register or drop components.
    for (size_t i = 0; i < _physicsComponents.size(); ++i) {
        _physicsComponents[i]->preSimulate();
    }
    // Bullet cuts delta into fixed substeps and carries the rest over: 2.5 fixed steps run two
    // substeps and leave half a step for the next call. Time beyond kMaxSubSteps substeps is
    // dropped, so a very long frame slows the simulation down instead of adding work.
    _btPhysicsWorld->stepSimulation(btScalar(delta), kMaxSubSteps, btScalar(kFixedTimeStep));
    for (size_t i = 0; i < _physicsComponents.size(); ++i) {
        _physicsComponents[i]->postSimulate();
    }
    if (needCollisionChecking()) {
        collisionChecking();
    }
}

// Bullet's ghost objects learn of their overlaps through this pair callback. It is installed only
// while at least one collider is listed, which spares worlds of rigid bodies the extra call for
// each pair.
void Physics3DWorld::updateGhostPairCallback() {
    bool hasCollider = false;
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() == Physics3DObject::PhysicsObjType::COLLIDER) {
            hasCollider = true;
            break;
        }
    }
    _btPhysicsWorld->getPairCache()->setInternalGhostPairCallback(hasCollider ? _ghostCallback : nullptr);
    _needGhostPairCallbackChecking = false;
}

// Answers from a cached result, and scans the objects only after one was added or removed or had
// its callback changed. With no callbacks set, a step skips the walk over the manifolds.
bool Physics3DWorld::needCollisionChecking() {
    if (_collisionCheckingFlag) {
        _needCollisionChecking = false;
        for (Physics3DObject* object : _objects) {
            if (object->needCollisionCallback()) {
                _needCollisionChecking = true;
                break;
            }
        }
        _collisionCheckingFlag = false;
    }
    return _needCollisionChecking;
}

// Null for a Bullet object that was not added through addPhysics3DObject.
Physics3DObject* Physics3DWorld::findObject(const btCollisionObject* object) const {
    const auto it = _objectsByBulletObject.find(object);
    return it != _objectsByBulletObject.end() ? it->second : nullptr;
}

// Works in two passes: it copies the contacts into reports, then calls the callbacks. A manifold
// gives one report however many points it has, so a box resting on a floor with four contact
// points causes one call per callback, not four.
void Physics3DWorld::collisionChecking() {
    // Collected before any callback runs: a callback that removes an object
    // makes Bullet free the manifolds being walked.
    std::vector<Physics3DCollisionInfo> reports;
    const int manifoldCount = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const int pointCount = manifold->getNumContacts();
        // Bullet keeps manifolds for pairs that are near each other but do not touch; those have
        // no points and are not reported.
        if (pointCount <= 0) {
            continue;
        }
        Physics3DObject* objA = findObject(manifold->getBody0());
        Physics3DObject* objB = findObject(manifold->getBody1());
        if (objA == nullptr || objB == nullptr) {
            continue;
        }
        // Copying the points is worthwhile only if one of the two objects wants to hear of them.
        if (!objA->needCollisionCallback() && !objB->needCollisionCallback()) {
            continue;
        }
        Physics3DCollisionInfo info;
        info.objA = objA;
        info.objB = objB;
        info.collisionPointList.reserve(static_cast<size_t>(pointCount));
        for (int p = 0; p < pointCount; ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Physics3DCollisionInfo::CollisionPoint collisionPoint;
            collisionPoint.localPositionOnA = bullet::toVec3(point.m_localPointA);
            collisionPoint.worldPositionOnA = bullet::toVec3(point.getPositionWorldOnA());
            collisionPoint.localPositionOnB = bullet::toVec3(point.m_localPointB);
            collisionPoint.worldPositionOnB = bullet::toVec3(point.getPositionWorldOnB());
            collisionPoint.worldNormalOnB = bullet::toVec3(point.m_normalWorldOnB);
            info.collisionPointList.push_back(collisionPoint);
        }
        reports.push_back(std::move(info));
    }
    if (reports.empty()) {
        return;
    }

    // A callback may remove (and so release) either object of a later
    // report, or its own.
    for (const Physics3DCollisionInfo& info : reports) {
        // One reference is taken per report: an object in three reports is retained three times
        // here and released three times in the last loop.
        info.objA->retain();
        info.objB->retain();
    }
    for (const Physics3DCollisionInfo& info : reports) {
        // Copies: a callback may replace itself while it runs.
        if (info.objA->needCollisionCallback()) {
            // Both objects receive the same report, with A and B in the manifold's order, so a
            // callback has to compare the pointers to tell which one is its own. B's callback is
            // looked up after A's has run, so a change made by A's callback takes effect at once.
            const Physics3DObject::CollisionCallbackFunc callback = info.objA->getCollisionCallback();
            callback(info);
        }
        if (info.objB->needCollisionCallback()) {
            const Physics3DObject::CollisionCallbackFunc callback = info.objB->getCollisionCallback();
            callback(info);
        }
    }
    // Released only after all callbacks have run, since a later report may name an object that an
    // earlier callback removed.
    for (const Physics3DCollisionInfo& info : reports) {
        info.objA->release();
        info.objB->release();
    }
}

bool Physics3DWorld::isDebugDrawEnabled() const {
    return _btPhysicsWorld != nullptr && _btPhysicsWorld->getDebugDrawer() != nullptr;
}

void Physics3DWorld::drawDebug(Renderer* renderer) {
    if (_debugDrawer == nullptr || _btPhysicsWorld->getDebugDrawer() == nullptr) {
        return;
    }
    // The order matters: last frame's lines are dropped, debugDrawWorld then fills the buffer
    // through drawLine, and only then is the draw command queued.
    _debugDrawer->clear();
    _btPhysicsWorld->debugDrawWorld();
    _debugDrawer->draw(renderer);
}

}  // namespace lark

/*
 * Ties a node to a physics object and carries placements between them around the simulation. On
 * entering a running scene the component registers with that scene's 3D world, and it leaves on
 * exit, removal or destruction. Before a step the node's placement can be written to the object,
 * and after it the object's placement back to the node, as the sync flag allows. A fixed offset
 * between node and object is applied one way and its inverse the other, and scale is stripped
 * because Bullet takes rigid transforms.
 */
#include "lark/physics/3d/Physics3DComponent.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <new>

#include "lark/physics/3d/BulletConversions.h"
#include "lark/physics/3d/Physics3DCollider.h"
#include "lark/physics/3d/Physics3DRigidBody.h"
#include "lark/physics/3d/Physics3DWorld.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Scale lives in the lengths of the basis columns; physics takes rigid
// transforms only.
void normalizeBasis(Mat4* m) {
    // Only the three basis columns change, so the translation stays: a column (0, 2, 0) becomes
    // (0, 1, 0).
    for (int column = 0; column < 3; ++column) {
        float* c = &m->m[4 * column];
        Vec3 axis(c[0], c[1], c[2]);
        axis.normalize();
        c[0] = axis.x;
        c[1] = axis.y;
        c[2] = axis.z;
    }
}

// Where getScene gives nothing, the node may itself be the scene; otherwise the result is null.
Scene* sceneOf(Node* node) {
    Scene* scene = node->getScene();
    return scene != nullptr ? scene : dynamic_cast<Scene*>(node);
}

}  // namespace

const std::string& Physics3DComponent::getPhysics3DComponentName() {
    static const std::string name = "Physics3DComponent";
    return name;
}

Physics3DComponent* Physics3DComponent::create(Physics3DObject* physicsObj, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhysics) {
    auto* component = new (std::nothrow) Physics3DComponent();
    if (component == nullptr) {
        return nullptr;
    }
    if (!component->init()) {
        component->release();
        return nullptr;
    }
    // No world is set yet, so this only retains the object; it joins a world when the component
    // does.
    component->setPhysicsObject(physicsObj);
    component->setTransformInPhysics(translateInPhysics, rotInPhysics);
    component->autorelease();
    return component;
}

Physics3DComponent::Physics3DComponent()
    : _physics3DObj(nullptr),
      _syncFlag(static_cast<uint8_t>(PhysicsSyncFlag::NODE_AND_NODE)),
      _transformInPhysics(Mat4::IDENTITY),
      _invTransformInPhysics(Mat4::IDENTITY),
      _physicsWorld(nullptr) {}

// Leaves the world while the object is still held, and only then gives up the reference.
Physics3DComponent::~Physics3DComponent() {
    removeFromPhysicsWorld();
    if (_physics3DObj != nullptr) {
        _physics3DObj->release();
    }
}

bool Physics3DComponent::init() {
    setName(getPhysics3DComponentName());
    return Component::init();
}

// Swaps the object, also while registered: the old one leaves the component's world before the new
// one joins it. Null just detaches.
void Physics3DComponent::setPhysicsObject(Physics3DObject* physicsObj) {
    if (physicsObj == _physics3DObj) {
        return;
    }
    // The new object is retained before the old is released, so it survives even if the old one
    // held its last other reference.
    if (physicsObj != nullptr) {
        physicsObj->retain();
    }
    Physics3DObject* old = _physics3DObj;
    Physics3DWorld* world = _physicsWorld;
    // An old object that sits in another world, or in none, is left where it is.
    if (world != nullptr && old != nullptr && old->getPhysicsWorld() == world) {
        world->removePhysics3DObject(old);
    }
    _physics3DObj = physicsObj;
    // An object of another world is refused (with a log line) by this one.
    if (world != nullptr && physicsObj != nullptr && physicsObj->getPhysicsWorld() != world) {
        world->addPhysics3DObject(physicsObj);
    }
    if (old != nullptr) {
        old->release();
    }
}

// The rotation is applied first and the translation after it, so the offset is not turned by
// rotInPhysics. The inverse is computed here once because syncPhysicsToNode needs it on every
// call.
void Physics3DComponent::setTransformInPhysics(const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhysics) {
    Mat4 rotation;
    Mat4::createRotation(rotInPhysics, &rotation);
    Mat4 translation;
    Mat4::createTranslation(translateInPhysics, &translation);
    _transformInPhysics = translation * rotation;
    _invTransformInPhysics = _transformInPhysics.getInversed();
}

// Guards both copies: without an object or owner, or with an object type other than these two,
// they do nothing.
bool Physics3DComponent::isSynchronisable() const {
    if (_physics3DObj == nullptr || _owner == nullptr) {
        return false;
    }
    const Physics3DObject::PhysicsObjType type = _physics3DObj->getObjType();
    return type == Physics3DObject::PhysicsObjType::RIGID_BODY ||
           type == Physics3DObject::PhysicsObjType::COLLIDER;
}

void Physics3DComponent::syncNodeToPhysics() {
    if (!isSynchronisable()) {
        return;
    }
    Mat4 transform = _owner->getNodeToWorldTransform();
    normalizeBasis(&transform);
    // The offset is in the node's own axes, applied after the scale is gone: an unrotated node at
    // x = 13 with offset x = 2 puts the object at x = 15, whatever the node's scale.
    const btTransform placement = bullet::toBullet(transform * _transformInPhysics);

    if (_physics3DObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody();
        btMotionState* motionState = body->getMotionState();
        // The placement goes through the motion state so that it and the body agree; the body
        // takes what the state reports back, which need not equal what was written.
        motionState->setWorldTransform(placement);
        btTransform refreshed;
        motionState->getWorldTransform(refreshed);
        body->setWorldTransform(refreshed);
    } else {
        static_cast<Physics3DCollider*>(_physics3DObj)->getGhostObject()->setWorldTransform(placement);
    }
}

void Physics3DComponent::syncPhysicsToNode() {
    if (!isSynchronisable()) {
        return;
    }
    const Node* parent = _owner->getParent();
    const Mat4 parentTransform = parent != nullptr ? parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Undoes the parent, then the offset. With an unrotated, unscaled parent at x = 10, an object
    // at x = 15 and offset x = 2, the node gets 15 - 10 - 2 = 3.
    Mat4 local = parentTransform.getInversed() * _physics3DObj->getWorldTransform();
    normalizeBasis(&local);
    local = local * _invTransformInPhysics;

    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    local.decompose(&scale, &rotation, &translation);
    rotation.normalize();
    // The decomposed scale is not written, so the node keeps its own.
    _owner->setPosition3D(translation);
    _owner->setRotationQuat(rotation);
}

// The sync flag is a set of bits, so each direction can be switched on without the other.
void Physics3DComponent::preSimulate() {
    if ((_syncFlag & static_cast<uint8_t>(PhysicsSyncFlag::NODE_TO_PHYSICS)) != 0) {
        syncNodeToPhysics();
    }
}

void Physics3DComponent::postSimulate() {
    if ((_syncFlag & static_cast<uint8_t>(PhysicsSyncFlag::PHYSICS_TO_NODE)) != 0) {
        syncPhysicsToNode();
    }
}

// Looks the world up through the owner's scene. An unchanged world, or none before and after,
// needs no work; otherwise the old world is left first, even when there is no new one.
void Physics3DComponent::addToPhysicsWorld() {
    if (_owner == nullptr) {
        return;
    }
    Scene* scene = sceneOf(_owner);
    Physics3DWorld* world = scene != nullptr ? scene->getPhysics3DWorld() : nullptr;
    if (world == _physicsWorld) {
        return;
    }
    removeFromPhysicsWorld();
    if (world != nullptr) {
        _physicsWorld = world;
        world->addPhysics3DComponent(this);
    }
}

void Physics3DComponent::removeFromPhysicsWorld() {
    Physics3DWorld* world = _physicsWorld;
    if (world == nullptr) {
        return;
    }
    // Cleared before the call, so a nested or repeated removal finds no world and returns at once.
    _physicsWorld = nullptr;
    world->removePhysics3DComponent(this);
}

void Physics3DComponent::onEnter() {
    Component::onEnter();
    addToPhysicsWorld();
}

void Physics3DComponent::onExit() {
    removeFromPhysicsWorld();
    Component::onExit();
}

void Physics3DComponent::onAdd() {
    Component::onAdd();
    // On a node that is not running yet, registration waits for onEnter.
    if (_owner != nullptr && _owner->isRunning()) {
        addToPhysicsWorld();
    }
}

void Physics3DComponent::onRemove() {
    // Leaves the world before the base class handles the removal; after an earlier onExit this
    // does nothing.
    removeFromPhysicsWorld();
    Component::onRemove();
}

}  // namespace lark

/*
 * Drives whatever physics a scene has asked for. Both worlds start out absent and are made on
 * request, and stepping or drawing passes over what is still null. One step runs the 2D world, the
 * 3D world and then the navigation mesh, all with the same delta, so the mesh updates after that
 * frame's simulation.
 */
#include "lark/physics/SceneWorlds.h"

#include "lark/base/Ref.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/physics/3d/Physics3DWorld.h"
#include "lark/physics/3d/Physics3DWorldDescription.h"
#include "lark/physics/navmesh/NavMesh.h"

namespace lark {

SceneWorlds::~SceneWorlds() {
    if (_physics3DWorld != nullptr) {
        _physics3DWorld->release();
        _physics3DWorld = nullptr;
    }
    assignRetained(_navMesh, static_cast<NavMesh*>(nullptr));
    delete _physicsWorld;
    _physicsWorld = nullptr;
}

void SceneWorlds::createPhysicsWorld(Scene* scene) {
    if (_physicsWorld == nullptr) {
        _physicsWorld = PhysicsWorld::createForScene(scene);
    }
}

bool SceneWorlds::createPhysics3DWorld() {
    // Replacing the world would drop its objects.
    if (_physics3DWorld != nullptr) {
        return true;
    }
    Physics3DWorldDescription info;
    info.isDebugDrawEnabled = false;
    info.gravity = Vec3(0.0f, -9.8f, 0.0f);
    Physics3DWorld* world = Physics3DWorld::create(info);
    if (world == nullptr) {
        return false;
    }
    // The world comes autoreleased, so without this reference the pool would free it while
    // _physics3DWorld still points to it. The destructor gives the reference back.
    world->retain();
    _physics3DWorld = world;
    return true;
}

void SceneWorlds::setNavMesh(NavMesh* navMesh) {
    assignRetained(_navMesh, navMesh);
}

void SceneWorlds::step(float deltaTime) {
    // With auto step off, the 2D world is left to whoever calls its update; the rest still steps
    // here.
    if (_physicsWorld != nullptr && _physicsWorld->isAutoStep()) {
        _physicsWorld->update(deltaTime, false);
    }
    if (_physics3DWorld != nullptr) {
        _physics3DWorld->step(deltaTime);
    }
    if (_navMesh != nullptr) {
        _navMesh->update(deltaTime);
    }
}

bool SceneWorlds::isPhysics3DDebugDrawEnabled() const {
    return _physics3DWorld != nullptr && _physics3DWorld->isDebugDrawEnabled();
}

void SceneWorlds::drawPhysics3DDebug(Renderer* renderer) {
    if (_physics3DWorld != nullptr) {
        _physics3DWorld->drawDebug(renderer);
    }
}

void SceneWorlds::drawNavMeshDebug(Renderer* renderer) {
    if (_navMesh != nullptr) {
        _navMesh->drawDebug(renderer);
    }
}

}  // namespace lark

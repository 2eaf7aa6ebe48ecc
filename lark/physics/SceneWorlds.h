// The physics worlds and the navigation mesh of one scene: the physics
// library's side of ScenePhysics.
//
// Made for a scene by PhysicsSceneProvider and owned by the scene. It owns
// the 2D world, retains the 3D world and the navigation mesh, and gives them
// up as it dies: the 3D world first (it forgets the components of the
// scene's nodes), then the mesh, then the 2D world (it takes the bodies of
// the scene's nodes out of its space while those nodes still exist). Main
// thread only.
#pragma once

#include "lark/scene/ScenePhysics.h"

namespace lark {

class SceneWorlds final : public ScenePhysics {
public:
    SceneWorlds() = default;
    ~SceneWorlds() override;

    void createPhysicsWorld(Scene* scene) override;
    bool createPhysics3DWorld() override;

    PhysicsWorld* getPhysicsWorld() const override { return _physicsWorld; }
    Physics3DWorld* getPhysics3DWorld() const override { return _physics3DWorld; }
    NavMesh* getNavMesh() const override { return _navMesh; }
    void setNavMesh(NavMesh* navMesh) override;

    void step(float deltaTime) override;

    bool isPhysics3DDebugDrawEnabled() const override;
    void drawPhysics3DDebug(Renderer* renderer) override;
    void drawNavMeshDebug(Renderer* renderer) override;

    SceneWorlds(const SceneWorlds&) = delete;
    SceneWorlds& operator=(const SceneWorlds&) = delete;

private:
    PhysicsWorld* _physicsWorld = nullptr;
    Physics3DWorld* _physics3DWorld = nullptr;
    NavMesh* _navMesh = nullptr;
};

}  // namespace lark

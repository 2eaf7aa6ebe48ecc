// The physics worlds and the navigation mesh of one scene, as the scene
// sees them.
//
// The physics library sits above the scene graph, so a scene cannot call its
// worlds itself: it holds them through this interface, made for it by the
// installed ScenePhysicsProvider. The scene keeps the debug cameras and runs
// the camera passes; the implementation owns the 2D world (deleted with it),
// the 3D world and the navigation mesh (both retained) and gives them up, as
// it dies, in this order: 3D world, navigation mesh, 2D world. Main thread
// only.
#pragma once

namespace lark {

class NavMesh;
class Physics3DWorld;
class PhysicsWorld;
class Renderer;
class Scene;

class ScenePhysics {
public:
    virtual ~ScenePhysics() = default;

    // Makes the scene's 2D world unless it has one (the bodies live in it);
    // the world stays null when it cannot be made.
    virtual void createPhysicsWorld(Scene* scene) = 0;
    // Makes the 3D world (gravity (0, -9.8, 0), no debug drawing) unless
    // there is one; false when it cannot be made.
    virtual bool createPhysics3DWorld() = 0;

    virtual PhysicsWorld* getPhysicsWorld() const = 0;
    virtual Physics3DWorld* getPhysics3DWorld() const = 0;
    virtual NavMesh* getNavMesh() const = 0;
    // Retains the new mesh and releases the old one.
    virtual void setNavMesh(NavMesh* navMesh) = 0;

    // One frame: the 2D world when it steps automatically, the 3D world,
    // then the navigation mesh.
    virtual void step(float deltaTime) = 0;

    // Debug views, queued on the renderer inside a camera pass that the
    // scene has set up.
    virtual bool isPhysics3DDebugDrawEnabled() const = 0;
    virtual void drawPhysics3DDebug(Renderer* renderer) = 0;
    virtual void drawNavMeshDebug(Renderer* renderer) = 0;
};

}  // namespace lark

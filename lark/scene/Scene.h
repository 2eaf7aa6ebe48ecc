// The root of a tree that the director runs.
//
// A scene is as large as the window, owns a default camera (a child added
// at construction) and keeps the list of the cameras that entered it; it
// renders its tree once per visible camera in camera order. The event
// dispatcher walks the same list for touches and mouse events. When the
// director's projection changes, the default camera is set up again.
// Physics and navigation are stepped through stepPhysicsAndNavigation once
// per frame; the physics library provides them (ScenePhysicsProvider), and
// the scene reaches them only through ScenePhysics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/Size.h"
#include "lark/scene/Node.h"

namespace lark {

class BaseLight;
class Camera;
class EventCustom;
class EventDispatcher;
class EventListenerCustom;
class NavMesh;
class Physics3DWorld;
class PhysicsWorld;
class ScenePhysics;

class Scene : public Node {
public:
    // Content size: the director's window size.
    static Scene* create();
    // Content size: size (init is not run).
    static Scene* createWithSize(const Size& size);

    Scene();
    ~Scene() override;

    bool init() override;
    bool initWithSize(const Size& size);

    std::string getDescription() const override;

    // The cameras that entered the scene, sorted by render order (equal
    // orders keep the order in which they entered). Not retained: cameras
    // add and remove themselves as they enter and leave.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    // The lights that entered the scene; not retained.
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    // Sets the default camera up again for the director's new projection.
    void onProjectionChanged(EventCustom* event);

    // Keeps the default camera: it is added again after the other children
    // are gone.
    void removeAllChildren() override;

    // Renders the tree once through each visible camera, for one eye.
    // eyeProjection may be null.
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);
    // The same for count eyes; either array may be null.
    void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections, std::size_t count);

    void stepPhysicsAndNavigation(float deltaTime);

    // Whether this scene makes the enter and exit calls of the scenes it
    // joins itself, so that the director must not make them when it
    // switches to or from it. A transition does.
    virtual bool takesOverEnterAndExit() const { return false; }

    // Creates the scene's physics worlds (2D, then 3D with gravity
    // (0, -9.8, 0) and no debug drawing); false when physics is not
    // installed, when there is no director or when the 3D world cannot be
    // made.
    bool initWithPhysics();

    // Owned; null unless initialised with physics (or when the world could
    // not be made).
    PhysicsWorld* getPhysicsWorld() const;
    // Retained; null unless initialised with physics.
    Physics3DWorld* getPhysics3DWorld() const;
    // The camera of the 3D physics debug view (the default camera when
    // none is set); retained.
    void setPhysics3DDebugCamera(Camera* camera);
    Camera* getPhysics3DDebugCamera() const { return _physics3dDebugCamera; }

    // The scene's navigation mesh, updated after the physics worlds;
    // retained. A mesh is refused with a log line while physics is not
    // installed.
    void setNavMesh(NavMesh* navMesh);
    NavMesh* getNavMesh() const;
    // The camera in whose pass the navigation mesh draws its debug view;
    // retained.
    void setNavMeshDebugCamera(Camera* camera);
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

private:
    friend class BaseLight;
    friend class Camera;

    void renderCamera(Renderer* renderer, Camera* camera, const Mat4& sceneTransform,
                      const Mat4* eyeTransforms, const Mat4* eyeProjections, std::size_t count);
    // The scene's physics, made on first use; null, with a log line naming
    // the operation, while physics is not installed.
    ScenePhysics* usePhysics(const char* operation);

    std::vector<Camera*> _cameras;
    // Stamps the cameras' joining order (see getCameras).
    uint64_t _nextCameraArrival;
    // Held through the child list.
    Camera* _defaultCamera;
    bool _cameraOrderDirty;
    // The projection-change listener and the dispatcher it is registered
    // with; both retained.
    EventListenerCustom* _event;
    EventDispatcher* _eventOwner;
    std::vector<BaseLight*> _lights;
    // The cameras of the frame being rendered, retained for the frame so a
    // camera removed during another camera's pass cannot die under the
    // walk. Kept between frames so rendering allocates nothing.
    std::vector<Camera*> _renderingCameras;
    // The physics worlds and the navigation mesh; owned, null until first
    // needed.
    ScenePhysics* _physics = nullptr;
    Camera* _physics3dDebugCamera = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

}  // namespace lark

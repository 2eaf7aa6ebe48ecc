// The root of a tree that the director runs.
//
// A scene owns a default camera (a child added at construction) and keeps
// the list of the cameras that entered it; it renders its tree once per
// visible camera in camera order. The event dispatcher walks the same list
// for touches and mouse events. Physics and navigation are stepped through
// stepPhysicsAndNavigation once per frame.
#pragma once

#include <string>
#include <vector>

#include "lark/scene/Node.h"

namespace lark {

class Camera;

class Scene : public Node {
public:
    static Scene* create();

    Scene();
    ~Scene() override;

    std::string getDescription() const override;

    // The cameras that entered the scene, sorted by render order (equal
    // orders keep the order in which they entered).
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    // Renders the tree once through each visible camera. eyeProjection may
    // be null.
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);

    void stepPhysicsAndNavigation(float deltaTime);

private:
    friend class Camera;

    // Plain pointers: cameras add and remove themselves as they enter and
    // leave the scene.
    std::vector<Camera*> _cameras;
    // Held through the child list.
    Camera* _defaultCamera;
    bool _cameraOrderDirty;
};

}  // namespace lark

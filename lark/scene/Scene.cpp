#include "lark/scene/Scene.h"

#include <algorithm>
#include <cstdio>

#include "lark/scene/Camera.h"

namespace lark {

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

Scene::Scene() : _defaultCamera(Camera::create()), _cameraOrderDirty(true) {
    if (_defaultCamera != nullptr) {
        addChild(_defaultCamera);
    }
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene() {
    // Cameras still listed (the scene dies without having exited) must not
    // point back at it from their own destructors.
    const std::vector<Camera*> cameras = _cameras;
    for (Camera* camera : cameras) {
        camera->setScene(nullptr);
    }
}

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4& /*eyeTransform*/, const Mat4* /*eyeProjection*/) {
    // The scene sits at the origin of the world; its own transform is the
    // identity.
    const Mat4& sceneTransform = Mat4::IDENTITY;
    // By index, re-reading the size: a camera that leaves the scene during
    // the visit shortens the list under the walk. No copy, so a frame
    // allocates nothing here.
    const std::vector<Camera*>& cameras = getCameras();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        Camera* camera = cameras[i];
        if (!camera->isVisible()) {
            continue;
        }
        Camera::setVisitingCamera(camera);
        visit(renderer, sceneTransform, 0);
    }
    Camera::setVisitingCamera(nullptr);
}

void Scene::stepPhysicsAndNavigation(float /*deltaTime*/) {
    // A scene without a physics world or navigation mesh has nothing to
    // step.
}

}  // namespace lark

#include "lark/scene/Camera.h"

#include <algorithm>

#include "lark/core/Director.h"
#include "lark/scene/Scene.h"

namespace lark {

Camera* Camera::s_visitingCamera = nullptr;

Camera* Camera::create() {
    auto* camera = createAutoreleased<Camera>(&Camera::initDefault);
    if (camera != nullptr) {
        camera->_depth = 0;
    }
    return camera;
}

Camera::Camera() : _scene(nullptr), _cameraFlag(kDefaultCameraFlag), _depth(-1) {}

Camera::~Camera() {
    // A camera can die while listed (its scene released it from the child
    // list without exiting it); the scene must not keep a dangling entry.
    setScene(nullptr);
}

bool Camera::initDefault() {
    return true;
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) {
        return;
    }
    _depth = depth;
    if (_scene != nullptr) {
        _scene->setCameraOrderDirty();
    }
}

int32_t Camera::getRenderOrder() const {
    return 127 * 256 + static_cast<int32_t>(_depth);
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) {
        return;
    }
    if (_scene != nullptr) {
        auto& cameras = _scene->_cameras;
        auto found = std::find(cameras.begin(), cameras.end(), this);
        if (found != cameras.end()) {
            cameras.erase(found);
        }
        _scene = nullptr;
    }
    if (scene != nullptr) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

void Camera::onEnter() {
    if (_scene == nullptr) {
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

}  // namespace lark

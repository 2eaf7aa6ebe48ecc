// A node through which a scene is drawn.
//
// A camera joins the camera list of its scene when it enters it and leaves
// the list when it exits. Its flag selects the nodes it sees (those whose
// camera mask shares a bit with it). While a camera's pass is in progress
// it is the visiting camera: the scene sets it around each pass and the
// event dispatcher around each camera of a touch or mouse walk.
#pragma once

#include <cstdint>

#include "lark/scene/Node.h"

namespace lark {

class Scene;

class Camera : public Node {
public:
    // The flag of a scene's default camera.
    static constexpr uint16_t kDefaultCameraFlag = 1;

    static Camera* create();

    Camera();
    ~Camera() override;

    bool initDefault();

    uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(uint16_t flag) { _cameraFlag = flag; }

    int8_t getDepth() const { return _depth; }
    // A new depth changes the camera's place in its scene's order.
    void setDepth(int8_t depth);
    // Cameras without a frame buffer share the highest order byte, so the
    // depth alone orders them.
    int32_t getRenderOrder() const;

    // Moves the camera into the camera list of the scene (null: out of any).
    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;

    // The camera whose pass is in progress, or null outside any pass.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    static void setVisitingCamera(Camera* camera) { s_visitingCamera = camera; }
    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();

private:
    static Camera* s_visitingCamera;

    Scene* _scene;
    uint16_t _cameraFlag;
    int8_t _depth;
};

}  // namespace lark

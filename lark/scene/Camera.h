// A node through which a scene is drawn.
//
// A camera supplies the projection and, from its own world transform, the
// view (the view is the inverse of the camera node's world transform, so
// moving or rotating the node moves the view). The view, view-projection
// and frustum are recomputed lazily when the world transform or the
// projection is found to have changed.
//
// A camera joins the camera list of its scene when it enters it and leaves
// the list when it exits. Its flag selects the nodes it sees (those whose
// camera mask shares a bit with it). While a camera's pass is in progress
// it is the visiting camera: the scene sets it around each pass and the
// event dispatcher around each camera of a touch or mouse walk.
//
// Before its pass a camera clears its background with its brush (a depth
// brush of depth 1 unless set otherwise). A camera with a frame buffer draws
// into it instead of the screen and renders in the order of the frame
// buffer's identifier, before the cameras that draw to the screen.
//
// Class-wide state: the default viewport (pixels; set by the GL view when
// the surface changes) and the visiting camera. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/AABB.h"
#include "lark/base/math/Frustum.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/scene/Node.h"

namespace lark {

class CameraBackgroundBrush;
class Scene;

namespace experimental {

class FrameBuffer;

// A rectangle of a GL viewport: pixels for the default viewport, fractions
// of a frame buffer's size for a camera's own viewport.
struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height) {}

    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

}  // namespace experimental

class Camera : public Node {
public:
    // The flag of a scene's default camera.
    static constexpr uint16_t kDefaultCameraFlag = 1;

    // The kind of projection last set up; scripts read it.
    enum class Type : int32_t {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // All three return autoreleased cameras. create() sets depth 0; the
    // other two keep depth -1, so they draw before a default camera.
    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // Projects as the director's projection asks (see initDefault), from
    // where the node stands: a camera no initialiser set up still sees the
    // design space at its size.
    Camera();
    ~Camera() override;

    // Sets the camera up as the director's projection describes (2D, 3D;
    // a custom projection sets nothing). Always true.
    bool initDefault();
    // False, with the projection unchanged, for a projection that has no
    // finite matrix (zero aspect ratio or zoom, equal planes, a field of
    // view without a tangent).
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // Matrices.
    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix();
    const Mat4& getViewProjectionMatrix();
    // projection = mat x projection, applied at once.
    void setAdditionalProjection(const Mat4& mat);
    // Turns the node so that it looks at target; the position stays.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // World point to screen point: origin top left (project) or bottom left
    // (projectGL), in the director's window size in points.
    Vec2 project(const Vec3& src);
    Vec2 projectGL(const Vec3& src);
    // Screen point (z in 0..1) to world point. The forms without a size use
    // the director's window size in points. An empty size is refused with
    // a log line: dst stays unchanged (zero for the returning forms).
    Vec3 unproject(const Vec3& src);
    void unproject(const Size& viewportSize, const Vec3* src, Vec3* dst);
    Vec3 unprojectGL(const Vec3& src);
    void unprojectGL(const Size& viewportSize, const Vec3* src, Vec3* dst);

    // Visibility and depth.
    // A null box is refused with a log line (false).
    bool isVisibleInFrustum(const AABB* aabb);
    bool isVisibleInFrustum(const AABB& aabb) { return isVisibleInFrustum(&aabb); }
    // Distance of the transform's origin in front of the camera (larger is
    // farther away).
    float getDepthInView(const Mat4& transform);

    int8_t getDepth() const { return _depth; }
    // A new depth changes the camera's place in its scene's order.
    void setDepth(int8_t depth);
    // (frame-buffer identifier, or 127 without a frame buffer) x 256 +
    // depth.
    int32_t getRenderOrder() const;

    uint16_t getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(uint16_t flag) { _cameraFlag = flag; }

    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }
    float getFieldOfView() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getZoomX() const { return _zoom[0]; }
    float getZoomY() const { return _zoom[1]; }
    Type getType() const { return _type; }
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // Scene membership: moves the camera into the camera list of the scene
    // (null: out of any).
    void setScene(Scene* scene);

    // Frame buffer to draw into instead of the screen (retained; null: the
    // screen). A change re-sorts the scene's cameras.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void applyFrameBufferObject();
    void restoreFrameBufferObject();

    // Viewport. apply() binds this camera's frame buffer and viewport before
    // its pass and restore() puts back what it found. A frame buffer without
    // a size of its own (the default one) draws into the default viewport.
    void applyViewport();
    void restoreViewport();
    void apply();
    void restore();

    // Background: retained; null clears nothing.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    // The brush's isValid(); false without a brush.
    bool isBrushValid();
    // Lets the brush draw over the viewport; the scene calls it after
    // apply() for each pass.
    void clearBackground();

    // Node overrides.
    void onEnter() override;
    void onExit() override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The camera whose pass is in progress, or null outside any pass.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    static void setVisitingCamera(Camera* camera) { s_visitingCamera = camera; }
    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();
    static const experimental::Viewport& getDefaultViewport() { return s_defaultViewport; }
    // Sets the GL viewport to the default one (passes that drew elsewhere
    // come back to the window with it).
    static void applyDefaultViewport();
    static void setDefaultViewport(const experimental::Viewport& viewport) { s_defaultViewport = viewport; }
    static void setDefaultViewport(float left, float bottom, float width, float height) {
        s_defaultViewport = experimental::Viewport(left, bottom, width, height);
    }

private:
    // Sorts its camera list by render order and joining order.
    friend class Scene;

    static Camera* s_visitingCamera;
    static experimental::Viewport s_defaultViewport;

    void markProjectionChanged();
    // initDefault's projection without its placement: the window's
    // orthographic box in 2D, the director's perspective in 3D. False, with
    // nothing set, without a window or under a custom projection.
    bool initDirectorProjection();

    Scene* _scene;
    Mat4 _projection;
    Mat4 _view;
    Mat4 _viewInverse;
    Mat4 _viewProjection;
    Type _type;
    float _fieldOfView;
    float _zoom[2];
    float _aspectRatio;
    float _nearPlane;
    float _farPlane;
    bool _viewProjectionDirty;
    bool _viewProjectionUpdated;
    uint16_t _cameraFlag;
    Frustum _frustum;
    bool _frustumDirty;
    int8_t _depth;
    // Fractions of the frame buffer's size.
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _fbo;
    int32_t _savedViewport[4];
    CameraBackgroundBrush* _clearBrush;
    // When the camera joined its scene's list: cameras of equal render
    // order render in joining order, however often the list was sorted.
    uint64_t _sceneArrival;
};

}  // namespace lark

#include "lark/scene/Camera.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "lark/base/Log.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Vec4.h"
#include "lark/renderer/FrameBuffer.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/scene/CameraBackgroundBrush.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

constexpr float kOrthographicNear = -1024.0f;
constexpr float kOrthographicFar = 1024.0f;
constexpr float kDefaultFieldOfView = 60.0f;
constexpr float kPerspectiveNear = 10.0f;
// The order byte of a camera that draws to the screen.
constexpr int32_t kScreenOrderByte = 127;

bool isUsableExtent(float value) {
    return value != 0.0f && std::isfinite(value);
}

}  // namespace

Camera* Camera::s_visitingCamera = nullptr;
experimental::Viewport Camera::s_defaultViewport;

Camera* Camera::create() {
    auto* camera = createAutoreleased<Camera>(&Camera::initDefault);
    if (camera != nullptr) {
        camera->_depth = 0;
    }
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    auto* camera = new (std::nothrow) Camera();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    auto* camera = new (std::nothrow) Camera();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera::Camera()
    : _scene(nullptr),
      _type(Type::PERSPECTIVE),
      _fieldOfView(0.0f),
      _zoom{0.0f, 0.0f},
      _aspectRatio(0.0f),
      _nearPlane(0.0f),
      _farPlane(0.0f),
      _viewProjectionDirty(true),
      _viewProjectionUpdated(false),
      _cameraFlag(kDefaultCameraFlag),
      _frustumDirty(true),
      _depth(-1),
      _fbo(nullptr),
      _savedViewport{0, 0, 0, 0},
      _clearBrush(CameraBackgroundBrush::createDepthBrush(1.0f)),
      _sceneArrival(0) {
    if (_clearBrush != nullptr) {
        _clearBrush->retain();
    }
    // A camera made without an initialiser (`new lk.Camera()` in a script)
    // still projects the design space as the director does. The identity
    // would show a box two points wide around the camera: a particle tens of
    // points wide near it covered the whole viewport, and a scene of
    // particles cost the software rasteriser seconds a frame.
    initDirectorProjection();
}

Camera::~Camera() {
    // A camera can die while listed (its scene released it from the child
    // list without exiting it); the scene must not keep a dangling entry.
    setScene(nullptr);
    // Nor may the class-wide visiting camera point at a dead camera.
    if (s_visitingCamera == this) {
        s_visitingCamera = nullptr;
    }
    if (_fbo != nullptr) {
        _fbo->release();
    }
    if (_clearBrush != nullptr) {
        _clearBrush->release();
    }
}

bool Camera::initDirectorProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSize();
    if (size.width == 0.0f || size.height == 0.0f) {
        // No window yet: nothing sensible to project onto. The scene sets
        // its default camera up again when the director's projection is set.
        return false;
    }
    switch (director->getProjection()) {
        case Director::Projection::_2D:
            initOrthographic(size.width, size.height, kOrthographicNear, kOrthographicFar);
            return true;
        case Director::Projection::_3D:
            initPerspective(kDefaultFieldOfView, size.width / size.height, kPerspectiveNear,
                            director->getZEye() + size.height / 2.0f);
            return true;
        default:
            // A custom projection is set up by whoever chose it.
            return false;
    }
}

bool Camera::initDefault() {
    if (!initDirectorProjection()) {
        return true;
    }
    Director* director = Director::getInstance();
    if (director->getProjection() == Director::Projection::_3D) {
        const Size size = director->getWinSize();
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, director->getZEye()));
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    } else {
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    // createPerspective leaves a matrix untouched when the field of view has
    // no tangent; a zero matrix shows that.
    Mat4 projection = Mat4::ZERO;
    if (isUsableExtent(aspectRatio) && isUsableExtent(farPlane - nearPlane)) {
        Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &projection);
    }
    if (projection.m[11] != -1.0f) {
        log("Camera::initPerspective: no projection for field of view %g, aspect ratio %g, planes %g to %g",
            static_cast<double>(fieldOfView), static_cast<double>(aspectRatio),
            static_cast<double>(nearPlane), static_cast<double>(farPlane));
        return false;
    }
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    _projection = projection;
    _type = Type::PERSPECTIVE;
    markProjectionChanged();
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    if (!isUsableExtent(zoomX) || !isUsableExtent(zoomY) || !isUsableExtent(farPlane - nearPlane)) {
        log("Camera::initOrthographic: no projection for zoom %g x %g, planes %g to %g",
            static_cast<double>(zoomX), static_cast<double>(zoomY), static_cast<double>(nearPlane),
            static_cast<double>(farPlane));
        return false;
    }
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0.0f, zoomX, 0.0f, zoomY, nearPlane, farPlane, &_projection);
    _type = Type::ORTHOGRAPHIC;
    markProjectionChanged();
    return true;
}

void Camera::markProjectionChanged() {
    _viewProjectionDirty = true;
    _frustumDirty = true;
}

const Mat4& Camera::getViewMatrix() {
    const Mat4 world = getNodeToWorldTransform();
    if (std::memcmp(world.m, _viewInverse.m, sizeof(world.m)) != 0) {
        markProjectionChanged();
        _viewInverse = world;
        _view = world.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() {
    getViewMatrix();
    if (_viewProjectionDirty) {
        Mat4::multiply(_projection, _view, &_viewProjection);
        _viewProjectionDirty = false;
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& mat) {
    _projection = mat * _projection;
    // The frustum is built from the view-projection, so it goes stale too.
    markProjectionChanged();
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 u = up;
    u.normalize();
    Vec3 z;
    Vec3::subtract(getPosition3D(), target, &z);
    z.normalize();
    Vec3 x;
    Vec3::cross(u, z, &x);
    x.normalize();
    Vec3 y;
    Vec3::cross(z, x, &y);
    y.normalize();

    Mat4 rotation;
    rotation.m[0] = x.x;
    rotation.m[1] = x.y;
    rotation.m[2] = x.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = y.x;
    rotation.m[5] = y.y;
    rotation.m[6] = y.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = z.x;
    rotation.m[9] = z.y;
    rotation.m[10] = z.z;
    rotation.m[11] = 0.0f;

    Quaternion quat;
    rotation.getRotation(&quat);
    quat.normalize();
    setRotationQuat(quat);
}

Vec2 Camera::project(const Vec3& src) {
    const Size size = Director::getInstance()->getWinSize();
    Vec4 clip;
    getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f), &clip);
    // A point in the eye plane has w = 0: it keeps its clip coordinates
    // rather than turning into infinities.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
    }
    return Vec2((clip.x + 1.0f) * 0.5f * size.width, (1.0f - (clip.y + 1.0f) * 0.5f) * size.height);
}

Vec2 Camera::projectGL(const Vec3& src) {
    return RenderPassView::projectGL(getViewProjectionMatrix(), Director::getInstance()->getWinSize(), src);
}

Vec3 Camera::unproject(const Vec3& src) {
    Vec3 dst;
    unproject(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

Vec3 Camera::unprojectGL(const Vec3& src) {
    Vec3 dst;
    unprojectGL(Director::getInstance()->getWinSize(), &src, &dst);
    return dst;
}

namespace {

// Normalised device point (each coordinate in 0..1) back into the world.
void unprojectNormalised(const Mat4& viewProjection, float x, float y, float z, Vec3* dst) {
    Vec4 screen(2.0f * x - 1.0f, 2.0f * y - 1.0f, 2.0f * z - 1.0f, 1.0f);
    viewProjection.getInversed().transformVector(&screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->x = screen.x;
    dst->y = screen.y;
    dst->z = screen.z;
}

bool checkUnprojectArguments(const char* operation, const Size& size, const Vec3* src, const Vec3* dst) {
    if (src == nullptr || dst == nullptr) {
        log("Camera::%s: null point", operation);
        return false;
    }
    if (size.width == 0.0f || size.height == 0.0f) {
        log("Camera::%s: empty viewport size %g x %g", operation, static_cast<double>(size.width),
            static_cast<double>(size.height));
        return false;
    }
    return true;
}

}  // namespace

void Camera::unproject(const Size& viewportSize, const Vec3* src, Vec3* dst) {
    if (!checkUnprojectArguments("unproject", viewportSize, src, dst)) {
        return;
    }
    unprojectNormalised(getViewProjectionMatrix(), src->x / viewportSize.width,
                        (viewportSize.height - src->y) / viewportSize.height, src->z, dst);
}

void Camera::unprojectGL(const Size& viewportSize, const Vec3* src, Vec3* dst) {
    if (!checkUnprojectArguments("unprojectGL", viewportSize, src, dst)) {
        return;
    }
    unprojectNormalised(getViewProjectionMatrix(), src->x / viewportSize.width, src->y / viewportSize.height,
                        src->z, dst);
}

bool Camera::isVisibleInFrustum(const AABB* aabb) {
    if (aabb == nullptr) {
        log("Camera::isVisibleInFrustum: null box");
        return false;
    }
    // Refresh the view first: a camera that moved since the last test must
    // not cull against the frustum of where it was.
    getViewMatrix();
    if (_frustumDirty) {
        _frustum.initFrustum(getViewProjectionMatrix());
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(*aabb);
}

float Camera::getDepthInView(const Mat4& transform) {
    // The view is the inverse of the camera's world transform.
    return RenderPassView::depthInView(getViewMatrix(), transform);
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
    const int32_t orderByte = _fbo != nullptr ? static_cast<int32_t>(_fbo->getFID()) : kScreenOrderByte;
    return orderByte * 256 + static_cast<int32_t>(_depth);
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
            _sceneArrival = scene->_nextCameraArrival++;
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    // Retain first: setting the frame buffer the camera already holds must
    // not free it.
    if (fbo != nullptr) {
        fbo->retain();
    }
    if (_fbo != nullptr) {
        _fbo->release();
    }
    _fbo = fbo;
    if (_scene != nullptr) {
        _scene->setCameraOrderDirty();
    }
}

void Camera::applyFrameBufferObject() {
    if (_fbo != nullptr) {
        _fbo->applyFBO();
    }
}

void Camera::restoreFrameBufferObject() {
    if (_fbo != nullptr) {
        _fbo->restoreFBO();
    }
}

void Camera::applyViewport() {
    glGetIntegerv(GL_VIEWPORT, _savedViewport);
    // The default frame buffer wraps the view's and knows no size: scaling
    // by 0 x 0 would leave the camera drawing nothing.
    if (_fbo != nullptr && _fbo->getWidth() > 0 && _fbo->getHeight() > 0) {
        const float width = static_cast<float>(_fbo->getWidth());
        const float height = static_cast<float>(_fbo->getHeight());
        glViewport(
            static_cast<GLint>(_viewport._left * width), static_cast<GLint>(_viewport._bottom * height),
            static_cast<GLsizei>(_viewport._width * width), static_cast<GLsizei>(_viewport._height * height));
        return;
    }
    applyDefaultViewport();
}

void Camera::applyDefaultViewport() {
    const experimental::Viewport& viewport = s_defaultViewport;
    glViewport(static_cast<GLint>(viewport._left), static_cast<GLint>(viewport._bottom),
               static_cast<GLsizei>(viewport._width), static_cast<GLsizei>(viewport._height));
}

void Camera::restoreViewport() {
    glViewport(_savedViewport[0], _savedViewport[1], _savedViewport[2], _savedViewport[3]);
}

void Camera::apply() {
    _viewProjectionUpdated = _transformUpdated;
    applyFrameBufferObject();
    applyViewport();
}

void Camera::restore() {
    restoreFrameBufferObject();
    restoreViewport();
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    // Retain first: the brush may be the one already set.
    if (brush != nullptr) {
        brush->retain();
    }
    if (_clearBrush != nullptr) {
        _clearBrush->release();
    }
    _clearBrush = brush;
}

bool Camera::isBrushValid() {
    return _clearBrush != nullptr && _clearBrush->isValid();
}

void Camera::clearBackground() {
    if (_clearBrush != nullptr) {
        _clearBrush->drawBackground(this);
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

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

}  // namespace lark

#include "lark/scene/Scene.h"

#include <algorithm>
#include <cstdio>

#include "lark/base/EventListenerCustom.h"
#include "lark/base/Log.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Camera.h"
#include "lark/scene/CameraBackgroundBrush.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/ScenePhysics.h"
#include "lark/scene/ScenePhysicsProvider.h"

namespace lark {

namespace {

// What the renderer needs of a camera's pass. Only the running scene's
// default camera culls.
RenderPassView passViewOf(Camera* camera) {
    Director* director = Director::getInstance();
    const Scene* running = director->getRunningScene();
    RenderPassView view;
    view.culls = running != nullptr && running->getDefaultCamera() == camera;
    view.visibleRect = Rect(director->getVisibleOrigin(), director->getVisibleSize());
    view.view = camera->getViewMatrix();
    view.viewProjection = camera->getViewProjectionMatrix();
    view.windowSize = director->getWinSize();
    return view;
}

// A camera's pass over the scene for every eye: the camera is the visiting
// one, each eye's projection stack holds its view-projection and the
// renderer knows the pass's view.
void beginCameraPass(Camera* camera, Renderer* renderer, const Mat4* eyeTransforms,
                     const Mat4* eyeProjections, std::size_t count) {
    Director* director = Director::getInstance();
    Camera::setVisitingCamera(camera);
    for (std::size_t i = 0; i < count; ++i) {
        if (eyeProjections != nullptr) {
            camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInversed());
        }
        if (eyeTransforms != nullptr) {
            camera->setAdditionalTransform(eyeTransforms[i].getInversed());
        }
        director->pushProjectionMatrix(i);
        director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
    }
    if (renderer != nullptr) {
        renderer->beginPassView(passViewOf(camera));
    }
    camera->apply();
}

// The commands queued in the pass run before the next pass changes the
// projection; then the camera and the stacks are given back.
void endCameraPass(Camera* camera, Renderer* renderer, std::size_t count) {
    if (renderer != nullptr) {
        renderer->render();
        renderer->endPassView();
    }
    camera->restore();
    Director* director = Director::getInstance();
    for (std::size_t i = 0; i < count; ++i) {
        director->popProjectionMatrix(i);
    }
}

// Draws the 3D physics world's debug lines through one camera, set up as
// for a pass of the scene but without clearing its background.
void drawPhysics3DDebug(ScenePhysics* physics, Renderer* renderer, Camera* camera, const Mat4* eyeTransforms,
                        const Mat4* eyeProjections, std::size_t count) {
    beginCameraPass(camera, renderer, eyeTransforms, eyeProjections, count);
    physics->drawPhysics3DDebug(renderer);
    endCameraPass(camera, renderer, count);
}

}  // namespace

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

Scene* Scene::createWithSize(const Size& size) {
    auto* scene = new (std::nothrow) Scene();
    if (scene == nullptr) {
        return nullptr;
    }
    scene->initWithSize(size);
    scene->autorelease();
    return scene;
}

Scene::Scene()
    : _nextCameraArrival(0),
      _defaultCamera(Camera::create()),
      _cameraOrderDirty(true),
      _event(nullptr),
      _eventOwner(nullptr) {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    if (_defaultCamera != nullptr) {
        addChild(_defaultCamera);
    }

    _eventOwner = Director::getInstance()->getEventDispatcher();
    if (_eventOwner != nullptr) {
        _eventOwner->retain();
        _event = EventListenerCustom::create(Director::EVENT_PROJECTION_CHANGED,
                                             [this](EventCustom* event) { onProjectionChanged(event); });
        if (_event != nullptr) {
            _event->retain();
            _eventOwner->addEventListenerWithFixedPriority(_event, 1);
        }
    }

    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene() {
    // The worlds forget the components and bodies of this scene's nodes as
    // they die; the nodes still exist here.
    delete _physics;
    _physics = nullptr;
    if (_physics3dDebugCamera != nullptr) {
        _physics3dDebugCamera->release();
        _physics3dDebugCamera = nullptr;
    }
    assignRetained(_navMeshDebugCamera, static_cast<Camera*>(nullptr));
    if (_event != nullptr) {
        _eventOwner->removeEventListener(_event);
        _event->release();
    }
    if (_eventOwner != nullptr) {
        _eventOwner->release();
    }
    // Cameras still listed (the scene dies without having exited) must not
    // point back at it from their own destructors.
    const std::vector<Camera*> cameras = _cameras;
    for (Camera* camera : cameras) {
        camera->setScene(nullptr);
    }
}

bool Scene::init() {
    return initWithSize(Director::getInstance()->getWinSize());
}

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        // By joining order among equals, not by the previous sort: a camera
        // whose order changes must not jump ahead of one that joined first.
        std::sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            const int32_t orderA = a->getRenderOrder();
            const int32_t orderB = b->getRenderOrder();
            return orderA != orderB ? orderA < orderB : a->_sceneArrival < b->_sceneArrival;
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera != nullptr) {
        _defaultCamera->initDefault();
    }
}

void Scene::removeAllChildren() {
    Camera* defaultCamera = _defaultCamera;
    if (defaultCamera == nullptr) {
        Node::removeAllChildren();
        return;
    }
    defaultCamera->retain();
    Node::removeAllChildren();
    addChild(defaultCamera);
    defaultCamera->release();
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   std::size_t count) {
    const Mat4& sceneTransform = getNodeToParentTransform();

    // A snapshot, each camera retained for the frame: a pass may add or
    // remove cameras (or drop the last reference to one) under the walk.
    _renderingCameras = getCameras();
    // The default camera seen in this frame's passes.
    Camera* frameDefaultCamera = nullptr;
    for (Camera* camera : _renderingCameras) {
        camera->retain();
    }
    for (Camera* camera : _renderingCameras) {
        // Removed from this scene by an earlier pass of the frame.
        if (std::find(_cameras.begin(), _cameras.end(), camera) == _cameras.end()) {
            continue;
        }
        if (!camera->isVisible()) {
            continue;
        }
        renderCamera(renderer, camera, sceneTransform, eyeTransforms, eyeProjections, count);
        if (camera->getCameraFlag() == Camera::kDefaultCameraFlag) {
            frameDefaultCamera = camera;
        }
    }
    if (_physics != nullptr && _physics->isPhysics3DDebugDrawEnabled()) {
        Camera* debugCamera = _physics3dDebugCamera != nullptr ? _physics3dDebugCamera : frameDefaultCamera;
        if (debugCamera != nullptr) {
            drawPhysics3DDebug(_physics, renderer, debugCamera, eyeTransforms, eyeProjections, count);
        }
    }
    Camera::setVisitingCamera(nullptr);

    // Releasing may delete cameras, whose destructors edit _cameras only.
    for (Camera* camera : _renderingCameras) {
        camera->release();
    }
    _renderingCameras.clear();
}

void Scene::renderCamera(Renderer* renderer, Camera* camera, const Mat4& sceneTransform,
                         const Mat4* eyeTransforms, const Mat4* eyeProjections, std::size_t count) {
    beginCameraPass(camera, renderer, eyeTransforms, eyeProjections, count);
    camera->clearBackground();
    // One eye, and the frame buffer still as the frame's clear left it: the
    // renderer may draw the pass's sprites while they are visited.
    CameraBackgroundBrush* brush = camera->getBackgroundBrush();
    if (renderer != nullptr && count == 1 && eyeProjections == nullptr &&
        (brush == nullptr || brush->keepsClearedFrame())) {
        renderer->beginDrawingAhead();
    }

    visit(renderer, sceneTransform, 0);

    if (_physics != nullptr && _navMeshDebugCamera == camera) {
        _physics->drawNavMeshDebug(renderer);
    }

    endCameraPass(camera, renderer, count);
}

ScenePhysics* Scene::usePhysics(const char* operation) {
    if (_physics == nullptr) {
        ScenePhysicsProvider* provider = ScenePhysicsProvider::getInstalled();
        if (provider == nullptr) {
            log("%s: physics is not installed (PhysicsSceneProvider::install)", operation);
            return nullptr;
        }
        _physics = provider->createScenePhysics();
        if (_physics == nullptr) {
            log("%s: the scene's physics could not be made", operation);
        }
    }
    return _physics;
}

void Scene::stepPhysicsAndNavigation(float deltaTime) {
    if (_physics != nullptr) {
        _physics->step(deltaTime);
    }
}

bool Scene::initWithPhysics() {
    ScenePhysics* physics = usePhysics("Scene::initWithPhysics");
    if (physics == nullptr) {
        return false;
    }
    // A second call keeps the worlds the bodies and objects already live in.
    physics->createPhysicsWorld(this);
    Director* director = Director::getInstance();
    if (director == nullptr) {
        return false;
    }
    setContentSize(director->getWinSize());
    if (!physics->createPhysics3DWorld()) {
        log("Scene::initWithPhysics: the 3D physics world could not be created");
        return false;
    }
    return true;
}

PhysicsWorld* Scene::getPhysicsWorld() const {
    return _physics != nullptr ? _physics->getPhysicsWorld() : nullptr;
}

Physics3DWorld* Scene::getPhysics3DWorld() const {
    return _physics != nullptr ? _physics->getPhysics3DWorld() : nullptr;
}

void Scene::setPhysics3DDebugCamera(Camera* camera) {
    if (camera != nullptr) {
        camera->retain();
    }
    if (_physics3dDebugCamera != nullptr) {
        _physics3dDebugCamera->release();
    }
    _physics3dDebugCamera = camera;
}

void Scene::setNavMesh(NavMesh* navMesh) {
    ScenePhysics* physics = navMesh != nullptr ? usePhysics("Scene::setNavMesh") : _physics;
    if (physics != nullptr) {
        physics->setNavMesh(navMesh);
    }
}

NavMesh* Scene::getNavMesh() const {
    return _physics != nullptr ? _physics->getNavMesh() : nullptr;
}

void Scene::setNavMeshDebugCamera(Camera* camera) {
    assignRetained(_navMeshDebugCamera, camera);
}

}  // namespace lark

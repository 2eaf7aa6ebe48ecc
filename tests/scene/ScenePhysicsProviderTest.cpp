// The scene reaches physics only through the installed ScenePhysicsProvider:
// without one it logs and fails; with one (a stand-in that notes what the
// scene asks of it) stepping, debug drawing, the navigation mesh, body
// attachment and teardown all go through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "lark/scene/ScenePhysics.h"
#include "lark/scene/ScenePhysicsProvider.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using ::testing::ElementsAre;

using Journal = std::vector<std::string>;

// The flag of the camera visiting when a debug view is drawn.
std::string visitingCameraFlag() {
    // The visiting camera is static state of Camera, so this reports whichever pass is under way
    // at the moment of the call; outside a pass it yields "none".
    Camera* camera = Camera::getVisitingCamera();
    return camera != nullptr ? std::to_string(camera->getCameraFlag()) : "none";
}

// Calls that change something or draw append an entry to the journal, while the getters stay
// silent. The scene may therefore query them as often as it likes without upsetting the exact
// ElementsAre() sequences.
class NotingScenePhysics : public ScenePhysics {
public:
    NotingScenePhysics(Journal* journal, bool debugDraw3D) : _journal(journal), _debugDraw3D(debugDraw3D) {}
    // Writes through a borrowed pointer, so the journal must outlive this object. The fixture
    // ensures that by releasing the scene in TearDown(), before its own members are destroyed.
    ~NotingScenePhysics() override { _journal->push_back("destroyed"); }

    void createPhysicsWorld(Scene*) override { _journal->push_back("createPhysicsWorld"); }
    // Reports success every time, so initWithPhysics() is not tested here with a 3D world that
    // fails to come up.
    bool createPhysics3DWorld() override {
        _journal->push_back("createPhysics3DWorld");
        return true;
    }
    PhysicsWorld* getPhysicsWorld() const override { return nullptr; }
    Physics3DWorld* getPhysics3DWorld() const override { return nullptr; }
    NavMesh* getNavMesh() const override { return _navMesh; }
    // Keeps the bare pointer without retaining it. The tests pass the address of an int, so any
    // reference counting here would touch memory that is not a mesh.
    void setNavMesh(NavMesh* navMesh) override {
        _journal->push_back(navMesh != nullptr ? "setNavMesh" : "setNavMesh(null)");
        _navMesh = navMesh;
    }
    // std::to_string() prints six decimals, so a step of 0.5f becomes "step 0.500000". Expected
    // entries have to be built with the same function.
    void step(float deltaTime) override { _journal->push_back("step " + std::to_string(deltaTime)); }
    bool isPhysics3DDebugDrawEnabled() const override { return _debugDraw3D; }
    // The renderer is ignored, which lets the tests render with a null one. Adding the visiting
    // camera's flag turns the entry into proof of the pass in which the draw happened.
    void drawPhysics3DDebug(Renderer*) override {
        _journal->push_back("draw3D camera " + visitingCameraFlag());
    }
    void drawNavMeshDebug(Renderer*) override {
        _journal->push_back("drawNavMesh camera " + visitingCameraFlag());
    }

private:
    Journal* _journal;
    bool _debugDraw3D;
    NavMesh* _navMesh = nullptr;
};

// Stands at the entry point of physics: it makes the noting physics for a scene and receives the
// bodies of nodes. Both objects write to one journal, so the order of calls across them can be
// checked.
class NotingProvider : public ScenePhysicsProvider {
public:
    explicit NotingProvider(Journal* journal) : _journal(journal) {}

    // The caller takes ownership of the raw pointer; the "destroyed" entry that follows the death
    // of the scene shows that it is deleted along with it.
    ScenePhysics* createScenePhysics() override {
        _journal->push_back("createScenePhysics");
        return new NotingScenePhysics(_journal, debugDraw3D);
    }
    void setPhysicsBody(Node*, PhysicsBody* body) override {
        _journal->push_back(body != nullptr ? "setPhysicsBody" : "setPhysicsBody(null)");
    }

    // Copied into the physics when that is created, so set it before the scene first needs
    // physics. A later change does not reach an existing object.
    bool debugDraw3D = false;

private:
    Journal* _journal;
};

// Stands for a navigation mesh or a body: the scene hands the pointer on
// and never looks behind it.
template <typename T>
T* opaque(int* storage) {
    // The result may be compared and passed along but never dereferenced, since only an int lies
    // behind it.
    return reinterpret_cast<T*>(storage);
}

class ScenePhysicsProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The installed provider is process-wide, so it is remembered for TearDown() and then
        // removed. Each test starts without physics and installs the provider itself if it wants
        // one.
        previous = ScenePhysicsProvider::getInstalled();
        ScenePhysicsProvider::install(nullptr);
        director = test::startHeadlessDirector(Size(960.0f, 640.0f));
        director->setProjection(Director::Projection::_2D);
        // Deliberately not the size of the window: a scene resized by initWithPhysics() can be
        // told from one left alone.
        scene = Scene::createWithSize(Size(10.0f, 10.0f));
        // The fixture needs a reference of its own, because the one from creation belongs to the
        // autorelease pool and goes when the pool is cleared.
        scene->retain();
    }

    void TearDown() override {
        // Null when a test has already released the scene to watch it die.
        if (scene != nullptr) {
            // A scene entered by hand has to be exited by hand before its release. One that the
            // director is running is left to the director's shutdown.
            if (scene->isRunning() && director->getRunningScene() != scene) {
                scene->onExit();
            }
            scene->release();
        }
        // Reset before the pool is cleared, so that the static pointer cannot be left naming a
        // camera that dies there.
        Camera::setVisitingCamera(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
        // Comes last, so scene and director are torn down with the test's provider still in place.
        // It must happen before the fixture dies, or the installed pointer would name a destroyed
        // member.
        ScenePhysicsProvider::install(previous);
    }

    Camera* addCamera(uint16_t flag, int8_t depth) {
        Camera* camera = Camera::create();
        camera->setCameraFlag(flag);
        camera->setDepth(depth);
        scene->addChild(camera);
        return camera;
    }

    ScenePhysicsProvider* previous = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
    // Declared before the provider, which holds its address; members are destroyed in reverse
    // order, so the journal goes after it.
    Journal journal;
    NotingProvider provider{&journal};
    int storage = 0;
};

TEST_F(ScenePhysicsProviderTest, WithoutPhysicsASceneLogsAndFailsToInitialise) {
    test::LogCapture logs;
    EXPECT_FALSE(scene->initWithPhysics());
    EXPECT_TRUE(logs.contains("Scene::initWithPhysics: physics is not installed"));
    // The failed call must leave the scene as it was: still 10 x 10, not resized to the window.
    EXPECT_TRUE(scene->getContentSize().equals(Size(10.0f, 10.0f)));
    EXPECT_EQ(scene->getPhysicsWorld(), nullptr);
    EXPECT_EQ(scene->getPhysics3DWorld(), nullptr);
    EXPECT_EQ(scene->getNavMesh(), nullptr);

    // Nothing to step, draw, clear or detach.
    logs.clear();
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    scene->setNavMesh(nullptr);
    scene->setNavMeshDebugCamera(scene->getDefaultCamera());
    scene->onEnter();
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    Node::create()->setPhysicsBody(nullptr);
    // Both refusal messages contain the word "physics", so this one check covers the mesh and the
    // body.
    EXPECT_FALSE(logs.contains("physics"));
}

TEST_F(ScenePhysicsProviderTest, WithoutPhysicsAMeshOrABodyIsRefusedWithALogLine) {
    test::LogCapture logs;
    // A null mesh passes silently without physics, but a real pointer would be lost, hence the log
    // line and the getter that still returns null.
    scene->setNavMesh(opaque<NavMesh>(&storage));
    EXPECT_TRUE(logs.contains("Scene::setNavMesh: physics is not installed"));
    EXPECT_EQ(scene->getNavMesh(), nullptr);

    Node* node = Node::create();
    node->setPhysicsBody(opaque<PhysicsBody>(&storage));
    EXPECT_TRUE(logs.contains("Node::setPhysicsBody: physics is not installed"));
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
}

TEST_F(ScenePhysicsProviderTest, InitialisingMakesBothWorldsAndSizesTheSceneToTheWindow) {
    ScenePhysicsProvider::install(&provider);
    EXPECT_TRUE(scene->initWithPhysics());
    EXPECT_TRUE(scene->getContentSize().equals(Size(960.0f, 640.0f)));
    // A second call asks the same physics again; it keeps what it has.
    EXPECT_TRUE(scene->initWithPhysics());
    // createScenePhysics appears once for two calls: the scene reuses its physics object and asks
    // it for both worlds again.
    EXPECT_THAT(journal, ElementsAre("createScenePhysics", "createPhysicsWorld", "createPhysics3DWorld",
                                     "createPhysicsWorld", "createPhysics3DWorld"));

    journal.clear();
    scene->release();
    scene = nullptr;
    // Drops the reference the pool may still hold from creation; with it the scene would survive
    // the release above and nothing would be destroyed.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_THAT(journal, ElementsAre("destroyed"));
}

TEST_F(ScenePhysicsProviderTest, StepsGoThroughTheHookDirectlyAndInTheDirectorsFrame) {
    ScenePhysicsProvider::install(&provider);
    ASSERT_TRUE(scene->initWithPhysics());
    journal.clear();
    scene->stepPhysicsAndNavigation(0.5f);
    EXPECT_THAT(journal, ElementsAre("step " + std::to_string(0.5f)));

    journal.clear();
    director->runWithScene(scene);
    director->mainLoop();
    director->mainLoop();
    // Counts entries by prefix because the frame's delta time is not known. rfind("step ", 0) can
    // match at position 0 only, which makes it a "starts with" test. Two main loops give two
    // steps.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& call) { return call.rfind("step ", 0) == 0; }),
              2);
}

TEST_F(ScenePhysicsProviderTest, TheNavigationMeshIsKeptByTheScenesPhysics) {
    ScenePhysicsProvider::install(&provider);
    NavMesh* mesh = opaque<NavMesh>(&storage);
    scene->setNavMesh(mesh);
    EXPECT_EQ(scene->getNavMesh(), mesh);
    scene->setNavMesh(nullptr);
    EXPECT_EQ(scene->getNavMesh(), nullptr);
    // Made on first need, without the worlds.
    EXPECT_THAT(journal, ElementsAre("createScenePhysics", "setNavMesh", "setNavMesh(null)"));
}

TEST_F(ScenePhysicsProviderTest, DebugViewsAreDrawnInTheirCamerasPasses) {
    // Has to precede initWithPhysics(), where the flag is copied into the new physics object.
    provider.debugDraw3D = true;
    ScenePhysicsProvider::install(&provider);
    ASSERT_TRUE(scene->initWithPhysics());
    scene->onEnter();
    Camera* second = addCamera(2, 1);
    scene->setNavMeshDebugCamera(second);
    journal.clear();

    // The mesh in the pass of its camera; the 3D world after every pass,
    // through the default camera when it has none of its own.
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    // The second camera has flag 2 and owns the mesh view, so the mesh is noted with 2. The 3D
    // view has no camera set and falls back to the default one, flag 1.
    EXPECT_THAT(journal, ElementsAre("drawNavMesh camera 2", "draw3D camera 1"));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    journal.clear();
    scene->setPhysics3DDebugCamera(second);
    scene->setNavMeshDebugCamera(scene->getDefaultCamera());
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    // With the cameras swapped the flags swap too, but the order stays: the 3D view still follows
    // the mesh although its camera is a different one.
    EXPECT_THAT(journal, ElementsAre("drawNavMesh camera 1", "draw3D camera 2"));
}

TEST_F(ScenePhysicsProviderTest, WithoutDebugDrawingThe3DWorldIsNotDrawn) {
    ScenePhysicsProvider::install(&provider);
    ASSERT_TRUE(scene->initWithPhysics());
    scene->onEnter();
    journal.clear();
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    // Empty also because no camera was set for the mesh view, so neither debug view is drawn.
    EXPECT_TRUE(journal.empty());
}

TEST_F(ScenePhysicsProviderTest, NodesHandTheirBodiesToThePhysics) {
    ScenePhysicsProvider::install(&provider);
    Node* node = Node::create();
    node->setPhysicsBody(nullptr);
    // Clearing the body of a node that has none never reaches the provider.
    EXPECT_TRUE(journal.empty());
    node->setPhysicsBody(opaque<PhysicsBody>(&storage));
    // The single entry shows that a body goes straight to the provider; no scene physics is
    // created for it.
    EXPECT_THAT(journal, ElementsAre("setPhysicsBody"));
}

}  // namespace
}  // namespace lark

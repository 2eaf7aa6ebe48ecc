/*
 * Checks how a scene owns, steps and draws its navigation mesh. The scene retains the mesh it is
 * given, stepPhysicsAndNavigation updates it along with its agents, and render draws its debug
 * view in the pass of the chosen camera. New objects are autoreleased, so several tests clear the
 * pool at a chosen point to leave the scene as the only owner before something is removed or
 * replaced.
 */
#include <gtest/gtest.h>

#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "tests/physics/navmesh/NavMeshTestSupport.h"

namespace lark {
namespace {

using test::kFrame;

class NavMeshSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = test::startHeadlessDirector(Size(960.0f, 640.0f));
        // Installed before the scene is created, so the provider is already in place when the
        // scene is built.
        PhysicsSceneProvider::install();
        scene = Scene::create();
        // Creation leaves the only reference to the pool, which tests clear while they still use
        // the scene.
        scene->retain();
    }

    void TearDown() override {
        // Null when a test has released the scene itself.
        if (scene != nullptr) {
            scene->release();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A node of the scene at (-6, 0, -6) holding a fresh agent.
    NavMeshAgent* addWalkerAgent() {
        Node* walker = Node::create();
        walker->setPosition3D(Vec3(-6.0f, 0.0f, -6.0f));
        scene->addChild(walker);
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
        // The agent has its owner now but is in no mesh yet; the caller adds it, as a mesh refuses
        // an agent without a node.
        walker->addComponent(agent);
        return agent;
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
};

TEST_F(NavMeshSceneTest, SceneRetainsItsMeshAndReleasesItWhenReplacedOrDying) {
    NavMesh* first = test::createFloorWithBoxNavMesh();
    NavMesh* second = test::createFloorWithBoxNavMesh();
    // References of the test's own keep both meshes alive, so their counts can be read after the
    // scene lets go.
    first->retain();
    second->retain();
    const uint32_t base = first->getReferenceCount();

    scene->setNavMesh(first);
    EXPECT_EQ(scene->getNavMesh(), first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    // Setting the same mesh again must neither add a reference nor drop one.
    scene->setNavMesh(first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    scene->setNavMesh(second);
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(second->getReferenceCount(), base + 1);

    Camera* camera = Camera::create();
    camera->retain();
    scene->setNavMeshDebugCamera(camera);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Creation, the retain above and the scene make 3; clearing the pool takes one away.
    EXPECT_EQ(camera->getReferenceCount(), 2u);

    scene->release();
    scene = nullptr;
    // Only the test's own reference is left: the pool's went with the clear and the scene's with
    // its death.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(camera->getReferenceCount(), 1u);
    camera->release();
    first->release();
    second->release();
}

TEST_F(NavMeshSceneTest, StepUpdatesTheMeshAndItsAgentsMoveTheirNodes) {
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    scene->setNavMesh(mesh);
    NavMeshAgent* agent = addWalkerAgent();
    Node* walker = agent->getOwner();
    ASSERT_TRUE(mesh->addNavMeshAgent(agent));
    // The straight way along z = -6 passes clear of the box, which ends at z = -2.
    agent->move(Vec3(6.0f, 0.0f, -6.0f));

    for (int i = 0; i < 120; ++i) {
        scene->stepPhysicsAndNavigation(kFrame);
    }
    EXPECT_NEAR(walker->getPosition3D().x, 6.0f, 0.3f);
    EXPECT_NEAR(walker->getPosition3D().z, -6.0f, 0.3f);

    // The node leaves the scene and dies: its agent leaves the crowd.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool empty the scene holds the node's last reference, so this destroys it. The mesh
    // lives on, retained by the scene.
    walker->removeFromParentAndCleanup(true);
    EXPECT_TRUE(mesh->getAgents().empty());
    scene->stepPhysicsAndNavigation(kFrame);
}

TEST_F(NavMeshSceneTest, MeshDrawsItsDebugViewOnlyInTheDebugCamerasPass) {
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    mesh->setDebugDrawEnabled(true);
    scene->setNavMesh(mesh);
    scene->onEnter();

    // Not the debug camera of this scene: nothing is drawn.
    scene->setNavMeshDebugCamera(Camera::create());
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(mesh->getDebugDraw().getVertices().empty());

    scene->setNavMeshDebugCamera(scene->getDefaultCamera());
    // Only the debug camera differs from the render above, so the vertices must come from the
    // match with the scene's own camera.
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    EXPECT_FALSE(mesh->getDebugDraw().getVertices().empty());
    scene->onExit();
}

TEST_F(NavMeshSceneTest, MeshReplacedByAMoveCallbackSurvivesItsUpdate) {
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    scene->setNavMesh(mesh);
    NavMeshAgent* agent = addWalkerAgent();
    ASSERT_TRUE(mesh->addNavMeshAgent(agent));
    // Drain the pool: the scene holds the only reference to the mesh.
    PoolManager::getInstance()->getCurrentPool()->clear();
    Scene* owner = scene;
    // This drops the last reference while the mesh is still inside its update, so the mesh has to
    // be kept alive until that update returns.
    agent->setMoveCallback([owner](NavMeshAgent*, float) { owner->setNavMesh(nullptr); });
    scene->stepPhysicsAndNavigation(kFrame);
    EXPECT_EQ(scene->getNavMesh(), nullptr);
    // Shows that the mesh did die after the update and detached its agent.
    EXPECT_EQ(agent->getNavMesh(), nullptr);
    // A step with no mesh set must work too.
    scene->stepPhysicsAndNavigation(kFrame);
}

}  // namespace
}  // namespace lark

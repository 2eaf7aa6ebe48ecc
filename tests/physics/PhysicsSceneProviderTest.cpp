// The physics library lends scenes their worlds and attaches bodies to nodes
// once its provider is installed: explicitly, or by creating a body or a
// navigation mesh.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/physics/3d/Physics3DWorld.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "tests/physics/navmesh/FloorNavMeshBuilder.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Starts every test with a running director and no physics provider, so that the effect of
// installing one can be seen.
class PhysicsSceneProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startHeadlessDirector(Size(960.0f, 640.0f));
        // The installed provider outlives a single test, so one left by an earlier test has to be
        // taken out first.
        ScenePhysicsProvider::install(nullptr);
    }

    void TearDown() override {
        // Scenes, nodes and bodies waiting in the pool are released while the director is still
        // running.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
        // The other physics tests count on it.
        PhysicsSceneProvider::install();
    }
};

TEST_F(PhysicsSceneProviderTest, ScenesGetTheirWorldsOnlyOnceInstalled) {
    test::LogCapture logs;
    Scene* early = Scene::create();
    // The refusal leaves the scene usable: the same scene succeeds below once the provider is
    // installed.
    EXPECT_FALSE(early->initWithPhysics());
    EXPECT_TRUE(logs.contains("Scene::initWithPhysics: physics is not installed"));
    EXPECT_EQ(early->getPhysicsWorld(), nullptr);

    PhysicsSceneProvider::install();
    // Installing twice must have the same effect as installing once.
    PhysicsSceneProvider::install();
    EXPECT_TRUE(early->initWithPhysics());
    ASSERT_NE(early->getPhysicsWorld(), nullptr);
    EXPECT_EQ(early->getPhysicsWorld()->getScene(), early);
    ASSERT_NE(early->getPhysics3DWorld(), nullptr);
    const btVector3 gravity = early->getPhysics3DWorld()->getDynamicsWorld()->getGravity();
    EXPECT_FLOAT_EQ(gravity.y(), -9.8f);
    EXPECT_FALSE(early->getPhysics3DWorld()->isDebugDrawEnabled());
}

TEST_F(PhysicsSceneProviderTest, CreatingABodyInstallsThePhysics) {
    // Without this precondition the later check would prove nothing, as a provider might already
    // have been there.
    ASSERT_EQ(ScenePhysicsProvider::getInstalled(), nullptr);
    PhysicsBody* body = PhysicsBody::create();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(ScenePhysicsProvider::getInstalled(), nullptr);
    Node* node = Node::create();
    // Works with no call to install() in this test, because creating the body has done it.
    node->setPhysicsBody(body);
    EXPECT_EQ(node->getPhysicsBody(), body);
}

TEST_F(PhysicsSceneProviderTest, CreatingANavigationMeshInstallsThePhysics) {
    ASSERT_EQ(ScenePhysicsProvider::getInstalled(), nullptr);
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(ScenePhysicsProvider::getInstalled(), nullptr);
    Scene* scene = Scene::create();
    // The scene takes the mesh through the provider that creating the mesh installed.
    scene->setNavMesh(mesh);
    EXPECT_EQ(scene->getNavMesh(), mesh);
}

TEST_F(PhysicsSceneProviderTest, BodiesAreAttachedAsComponentsOfTheirNode) {
    PhysicsSceneProvider::install();
    Node* node = Node::create();
    Node* other = Node::create();
    PhysicsBody* first = PhysicsBody::create();
    PhysicsBody* second = PhysicsBody::create();

    node->setPhysicsBody(first);
    EXPECT_EQ(node->getPhysicsBody(), first);
    EXPECT_EQ(node->getComponent(PhysicsBody::kComponentName), first);
    EXPECT_EQ(first->getNode(), node);

    test::LogCapture logs;
    // A body has one node at a time. The call is refused with a message, and the body is not moved
    // from its current node.
    other->setPhysicsBody(first);
    EXPECT_TRUE(logs.contains("Node::setPhysicsBody: the body belongs to another node"));
    EXPECT_EQ(other->getPhysicsBody(), nullptr);

    // Setting another body replaces the first one, which is detached and no longer points to the
    // node.
    node->setPhysicsBody(second);
    EXPECT_EQ(node->getPhysicsBody(), second);
    EXPECT_EQ(first->getNode(), nullptr);
    // Null detaches the current body and removes its component as well.
    node->setPhysicsBody(nullptr);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_EQ(node->getComponent(PhysicsBody::kComponentName), nullptr);
}

TEST_F(PhysicsSceneProviderTest, TheWorldsAndTheMeshGoWithTheScene) {
    PhysicsSceneProvider::install();
    Scene* scene = Scene::create();
    // Keeps the scene alive when the pool is cleared below.
    scene->retain();
    ASSERT_TRUE(scene->initWithPhysics());
    NavMesh* mesh = test::createFloorWithBoxNavMesh();
    scene->setNavMesh(mesh);
    Physics3DWorld* world = scene->getPhysics3DWorld();
    world->retain();
    mesh->retain();
    // Drops the pool's pending references, so the counts that follow are exact: one held by the
    // scene and one by the test.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(world->getReferenceCount(), 2u);
    EXPECT_EQ(mesh->getReferenceCount(), 2u);

    // Gives back the last reference to the scene, which lets go of its world and mesh. What
    // remains is the test's own reference to each.
    scene->release();
    EXPECT_EQ(world->getReferenceCount(), 1u);
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    world->release();
    mesh->release();
}

}  // namespace
}  // namespace lark

/*
 * Checks how a Physics3DComponent ties a node to a Bullet body: when the body joins and leaves the
 * scene's world, which way positions are copied, and who keeps what alive. Most tests hang a ball
 * on a node with addBallNode() and advance the scene with step(). A frame can copy the node to the
 * body, step the world and copy the body back, and the sync flag chooses which copies happen. The
 * tests on placement call the two copies directly, so no fall disturbs the numbers. The scene owns
 * the world, so a test that drops the scene must also clear the fixture's pointer.
 */
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "lark/physics/3d/Physics3DComponent.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"
#include "tests/physics/3d/Physics3DTestSupport.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

using test::makeSphere;
using test::positionOf;

// A running scene initialised with physics (entered by hand, not through
// the director).
class Physics3DComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startHeadlessDirector(Size(960.0f, 640.0f));
        PhysicsSceneProvider::install();
        scene = Scene::create();
        ASSERT_NE(scene, nullptr);
        scene->retain();
        ASSERT_TRUE(scene->initWithPhysics());
        // From here on the scene alone holds its world.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Nodes added from here on enter a running scene, so their components join the world
        // straight away.
        scene->onEnter();
        world = scene->getPhysics3DWorld();
    }

    void TearDown() override {
        // Some tests release the scene themselves and set the pointer to null; others have already
        // left it, hence the second check.
        if (scene != nullptr) {
            if (scene->isRunning()) {
                scene->onExit();
            }
            scene->release();
        }
        // Comes before the director shuts down, so that pooled objects do not outlive it.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // A node at position carrying a component over a dynamic ball.
    Node* addBallNode(const Vec3& position, Physics3DComponent** component, Node* parent = nullptr) {
        // The caller gets borrowed pointers. A test that takes the node out of the scene or drops
        // the scene must retain what it still needs.
        Node* node = Node::create();
        node->setPosition3D(position);
        *component = Physics3DComponent::create(makeSphere(1.0f, position));
        // Attached before the node joins its parent, so the body enters the world as the node
        // enters the scene.
        node->addComponent(*component);
        (parent != nullptr ? parent : scene)->addChild(node);
        return node;
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene->stepPhysicsAndNavigation(1.0f / 60.0f);
        }
    }

    // Holds the reference taken in SetUp.
    Scene* scene = nullptr;
    // Borrowed from the scene, and valid after the scene's end only if a test retains it.
    Physics3DWorld* world = nullptr;
};

TEST_F(Physics3DComponentTest, TheScenesWorldHasNoDebugDrawingAndSceneGravity) {
    ASSERT_NE(world, nullptr);
    EXPECT_FALSE(world->isDebugDrawEnabled());
    EXPECT_FLOAT_EQ(world->getDynamicsWorld()->getGravity().y(), -9.8f);
    EXPECT_EQ(scene->getContentSize().width, 960.0f);
}

TEST_F(Physics3DComponentTest, ANodeInTheSceneFallsWithItsBody) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(1.0f, 10.0f, 0.0f), &component);
    ASSERT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(component->getPhysicsWorld(), world);

    step(60);
    // Sixty substeps of semi-implicit Euler from rest.
    const float expected = 10.0f - 9.8f / 3600.0f * (60.0f * 61.0f / 2.0f);
    // Bullet changes the velocity before it moves the body, so substep k falls k times 9.8 / 3600.
    // The sum of 1 to 60 is 1830, which makes a fall of about 4.98 and a height near 5.02.
    EXPECT_NEAR(node->getPosition3D().y, expected, 1e-3f);
    EXPECT_NEAR(node->getPosition3D().x, 1.0f, 1e-5f);
}

TEST_F(Physics3DComponentTest, LeavingTheSceneTakesTheBodyOutOfTheWorld) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    Physics3DObject* body = component->getPhysicsObject();
    // Keeps the node, and with it the component and body, alive while it has no parent.
    node->retain();
    node->removeFromParent();
    EXPECT_TRUE(world->getPhysicsObjects().empty());
    EXPECT_EQ(body->getPhysicsWorld(), nullptr);
    // Neither the world nor the scene may move a node that has left: it must still be at 10 after
    // ten frames.
    step(10);
    EXPECT_FLOAT_EQ(node->getPosition3D().y, 10.0f);

    // Back in the scene, back in the world.
    scene->addChild(node);
    EXPECT_EQ(body->getPhysicsWorld(), world);
    // The scene holds the node again, so the test's own reference can go.
    node->release();

    // Removing the component (its last reference) while the world steps.
    node->removeComponent(component);
    EXPECT_TRUE(world->getPhysicsObjects().empty());
    // A step after the removal would run into anything the world still kept of the body.
    step(1);
}

TEST_F(Physics3DComponentTest, AComponentAddedToARunningNodeJoinsAtOnce) {
    Node* node = Node::create();
    scene->addChild(node);
    auto* component = Physics3DComponent::create(makeSphere(1.0f, Vec3::ZERO));
    // The node is already running, so no later entry into the scene would register the body;
    // adding the component has to do it.
    node->addComponent(component);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);

    // Replacing the object swaps it in the world.
    Physics3DRigidBody* replacement = makeSphere(2.0f, Vec3::ZERO);
    component->setPhysicsObject(replacement);
    // Still one object: the old one must leave as the new one enters.
    ASSERT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(world->getPhysicsObjects().at(0), replacement);
}

TEST_F(Physics3DComponentTest, WithOnlyPhysicsToNodeTheNodeNeverMovesTheBody) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    component->setSyncFlag(Physics3DComponent::PhysicsSyncFlag::PHYSICS_TO_NODE);
    step(1);
    // The next step overwrites this move with the body's position. Had it reached the body, x
    // would be 50.
    node->setPosition3D(Vec3(50.0f, 50.0f, 50.0f));
    step(1);
    EXPECT_NEAR(positionOf(component->getPhysicsObject()).x, 0.0f, 1e-5f);
    EXPECT_NEAR(node->getPosition3D().x, 0.0f, 1e-5f);
    EXPECT_LT(node->getPosition3D().y, 10.0f);
}

TEST_F(Physics3DComponentTest, WithOnlyNodeToPhysicsTheBodyFollowsTheNode) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    component->setSyncFlag(Physics3DComponent::PhysicsSyncFlag::NODE_TO_PHYSICS);
    node->setPosition3D(Vec3(4.0f, 3.0f, 2.0f));
    step(1);
    EXPECT_FLOAT_EQ(node->getPosition3D().y, 3.0f);
    // The height is left out: the body is placed at 3 and then falls a little within the same
    // step, while x and z stay as the node set them.
    const Vec3 body = positionOf(component->getPhysicsObject());
    EXPECT_NEAR(body.x, 4.0f, 1e-4f);
    EXPECT_NEAR(body.z, 2.0f, 1e-4f);
}

TEST_F(Physics3DComponentTest, AScaledNodeIsPlacedWithUnitAxesAndReadBackUnscaled) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    node->setScale(2.0f);
    component->setSyncFlag(Physics3DComponent::PhysicsSyncFlag::NODE_TO_PHYSICS);
    component->syncNodeToPhysics();
    const Mat4 placed = component->getPhysicsObject()->getWorldTransform();
    for (int column = 0; column < 3; ++column) {
        // The matrix is stored column by column with four floats each, so this points at one axis.
        // Its length would be 2 if the node's scale had reached the body.
        const float* c = &placed.m[4 * column];
        EXPECT_NEAR(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), 1.0f, 1e-5f) << "column " << column;
    }
    component->syncPhysicsToNode();
    // The body carries no scale, so copying its transform back must not reset the node's 2 to 1.
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_NEAR(node->getPosition3D().y, 10.0f, 1e-4f);
}

TEST_F(Physics3DComponentTest, TheBodyIsPlacedByTheTransformInPhysicsAndReadBackRelativeToTheParent) {
    Node* parent = Node::create();
    parent->setPosition3D(Vec3(100.0f, 0.0f, 0.0f));
    scene->addChild(parent);
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component, parent);
    Quaternion quarterTurn;
    Quaternion::createFromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), static_cast<float>(M_PI / 2.0), &quarterTurn);
    // Puts the body one unit above the node and turns it a quarter about the y axis.
    component->setTransformInPhysics(Vec3(0.0f, 1.0f, 0.0f), quarterTurn);

    component->syncNodeToPhysics();
    const Vec3 body = positionOf(component->getPhysicsObject());
    // The parent's 100 plus the node's 0, and in height the node's 10 plus the offset of 1.
    EXPECT_NEAR(body.x, 100.0f, 1e-4f);
    EXPECT_NEAR(body.y, 11.0f, 1e-4f);

    // Back from physics: the node's own (parent-relative) position, not the
    // offset body's.
    node->setPosition3D(Vec3::ZERO);
    component->syncPhysicsToNode();
    // The way back undoes both: 100 less the parent's 100 is 0, and 11 less the offset is 10.
    EXPECT_NEAR(node->getPosition3D().x, 0.0f, 1e-3f);
    EXPECT_NEAR(node->getPosition3D().y, 10.0f, 1e-3f);
    const Quaternion q = node->getRotationQuat();
    // The quarter turn is undone too, leaving no rotation. The absolute value is used because q
    // and -q describe the same rotation.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-4f);
}

TEST_F(Physics3DComponentTest, AComponentOutlivingTheWorldLetsGoOfItsObject) {
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    // Both are retained so that they survive the scene, which would otherwise take them along.
    node->retain();
    component->retain();
    // The scene dies with the component still registered.
    scene->release();
    scene = nullptr;
    // The scene took the world down with it.
    EXPECT_EQ(component->getPhysicsWorld(), nullptr);
    EXPECT_EQ(component->getPhysicsObject(), nullptr);
    // Has neither object nor world to work with, and must simply return.
    component->syncNodeToPhysics();
    component->release();
    node->release();
}

TEST_F(Physics3DComponentTest, TheSceneReleasesItsWorldAndDebugCamera) {
    // The extra reference lets the count be read after the scene is gone.
    world->retain();
    Camera* camera = Camera::create();
    camera->retain();
    scene->setPhysics3DDebugCamera(camera);
    EXPECT_EQ(scene->getPhysics3DDebugCamera(), camera);
    // One reference each for the autorelease pool, this test and the scene.
    EXPECT_EQ(camera->getReferenceCount(), 3u);
    scene->onExit();
    scene->release();
    scene = nullptr;
    // Drops the pool's reference to the camera, so a count of 1 below means that only the test
    // still holds it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(world->getReferenceCount(), 1u);
    EXPECT_EQ(camera->getReferenceCount(), 1u);
    world->release();
    camera->release();
}

TEST_F(Physics3DComponentTest, TheDirectorStepsTheRunningScenesWorld) {
    Director* director = Director::getInstance();
    // Every frame lasts 1/60 s.
    Director::Clock::time_point clock{};
    // Every reading moves the clock on by 16667 microseconds, so the frames do not depend on the
    // machine's speed.
    director->setTimeSource([&clock] {
        clock += std::chrono::microseconds(16667);
        return clock;
    });
    Physics3DComponent* component = nullptr;
    Node* node = addBallNode(Vec3(0.0f, 10.0f, 0.0f), &component);
    // Undoes the entry made in SetUp, because the director enters the scene itself.
    scene->onExit();
    director->runWithScene(scene);
    for (int i = 0; i < 4; ++i) {
        director->mainLoop();
    }
    EXPECT_LT(node->getPosition3D().y, 10.0f);
    // The time source refers to the local clock, so it must be gone before this function returns
    // and TearDown uses the director.
    director->setTimeSource(nullptr);
}

}  // namespace
}  // namespace lark

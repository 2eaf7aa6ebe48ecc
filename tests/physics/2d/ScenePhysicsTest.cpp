/*
 * Checks how a scene creates, steps and takes down its 2D physics world. Most tests use the
 * fixture's scene, entered by hand, and call stepPhysicsAndNavigation() themselves. One runs real
 * director frames instead, and one builds a scene without physics to show that nothing is stepped.
 * Bodies are usually judged by their nodes' positions, since the world writes its results back to
 * them.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "tests/physics/2d/PhysicsTestSupport.h"

namespace lark {
namespace {

using test::PhysicsSceneTest;

class ScenePhysicsTest : public PhysicsSceneTest {};

TEST_F(ScenePhysicsTest, InitWithPhysicsMakesAWorldAndSizesTheSceneToTheWindow) {
    EXPECT_TRUE(scene->getContentSize().equals(Size(960.0f, 640.0f)));
    EXPECT_EQ(world->getScene(), scene);
    // A second call keeps the world the bodies live in.
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    // Added before the second call, since a replaced world would leave this body behind.
    addBodyNode(body, Vec2(100.0f, 100.0f));
    EXPECT_TRUE(scene->initWithPhysics());
    EXPECT_EQ(scene->getPhysicsWorld(), world);
    EXPECT_EQ(body->getWorld(), world);
}

TEST_F(ScenePhysicsTest, TheSceneStepsTheWorldOnlyWhileAutoStepIsOn) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    Node* node = addBodyNode(body, Vec2(100.0f, 500.0f));
    // Two steps are needed: Chipmunk moves a body before gravity changes its velocity, so a ball
    // at rest only gains speed in the first.
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    const float moved = node->getPositionY();
    EXPECT_LT(moved, 500.0f);

    world->setAutoStep(false);
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    EXPECT_EQ(node->getPositionY(), moved);
    // Switching off auto step stops the scene's calls, not the world: a direct update still moves
    // the node.
    world->update(1.0f / 60.0f, true);
    EXPECT_LT(node->getPositionY(), moved);
}

// Does not use the fixture, which would give the scene a world, so it starts and shuts down the
// director itself.
TEST(ScenePhysicsPlainTest, ASceneWithoutPhysicsHasNoWorldAndStepsNothing) {
    test::startHeadlessDirector(Size(960.0f, 640.0f));
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getPhysicsWorld(), nullptr);
    Node* node = Node::create();
    node->setPhysicsBody(PhysicsBody::createCircle(5.0f));
    node->setPosition(10.0f, 10.0f);
    scene->addChild(node);
    scene->onEnter();
    EXPECT_EQ(node->getPhysicsBody()->getWorld(), nullptr);
    scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    EXPECT_EQ(node->getPosition(), Vec2(10.0f, 10.0f));
    scene->onExit();
    // Objects left in the pool are let go while the director still exists, as in the fixture's
    // TearDown.
    PoolManager::getInstance()->getCurrentPool()->clear();
    test::shutDownDirector();
}

TEST_F(ScenePhysicsTest, DirectorFramesMoveTheNodesOfTheRunningScene) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    Node* node = addBodyNode(body, Vec2(100.0f, 500.0f));
    // The fixture has already entered the scene, and the director will enter it again.
    scene->onExit();
    director->runWithScene(scene);
    for (int i = 0; i < 5; ++i) {
        director->mainLoop();
        // Lets real time pass, so that each frame has a delta worth stepping.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(node->getPositionY(), 500.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), body->getPosition().y);
}

// The scene's own transform applies once: bodies sit where their nodes are
// drawn.
TEST_F(ScenePhysicsTest, ATransformedSceneKeepsBodiesWhereTheNodesAreDrawn) {
    scene->setScale(2.0f);
    scene->setPosition(30.0f, -10.0f);
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    // Gravity does not move a body that is not dynamic, so a difference in position can come only
    // from the transforms.
    body->setDynamic(false);
    Node* node = addBodyNode(body, Vec2(500.0f, 300.0f));

    scene->stepPhysicsAndNavigation(1.0f / 60.0f);

    const Vec2 drawn = node->convertToWorldSpace(Vec2::ZERO);
    EXPECT_NEAR(body->getPosition().x, drawn.x, 1e-3);
    EXPECT_NEAR(body->getPosition().y, drawn.y, 1e-3);
    // The node's own position must survive the trip to the body and back.
    EXPECT_NEAR(node->getPositionX(), 500.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 300.0f, 1e-3);
}

TEST_F(ScenePhysicsTest, ARunningSceneDiesWithItsBodiesAndJoints) {
    for (int i = 0; i < 5; ++i) {
        PhysicsBody* body = PhysicsBody::createBox(Size(10.0f, 10.0f));
        body->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
        // Boxes 10 wide placed 3 apart overlap, so contacts exist from the first step.
        addBodyNode(body, Vec2(100.0f + 3.0f * static_cast<float>(i), 100.0f));
    }
    recordContacts();
    stepFrames(5);
    EXPECT_FALSE(contacts.empty());
    director->getEventDispatcher()->removeEventListener(listener);
    // Keeps TearDown from removing the listener a second time.
    listener = nullptr;
    // Dropped while running and with contacts alive: the sanitizer sees any
    // leak or use after free.
    scene->release();
    // TearDown releases whatever scene holds, so it gets a retained replacement. This one was
    // never entered, so onExit() is skipped.
    scene = Scene::create();
    scene->retain();
}

}  // namespace
}  // namespace lark

/*
 * Checks the life of joints: how they enter the world, hold two bodies together, and who deletes
 * them. A joint is listed by both bodies as soon as it is constructed, but addJoint only queues
 * it, and the next update puts it into the world's list and Chipmunk's space. From there it can
 * end through removeJoint, the removal or death of one of its bodies, or the end of the world.
 * Tests therefore check the world's list and the lists of the bodies together.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsJointPin.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "tests/physics/2d/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::PhysicsSceneTest;

// A static anchor at (300, 400) and a ball 50 units to its right at the same height, so a pin at
// the anchor makes the ball swing down on a circle of radius 50.
class PhysicsJointTest : public PhysicsSceneTest {
protected:
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        anchor = PhysicsBody::createCircle(2.0f);
        anchor->setDynamic(false);
        addBodyNode(anchor, Vec2(300.0f, 400.0f));
        ball = PhysicsBody::createCircle(5.0f);
        addBodyNode(ball, Vec2(350.0f, 400.0f));
        // Brings both bodies into the space first, so that later updates deal with the joint
        // alone.
        world->update(0.0f);
    }

    PhysicsBody* anchor = nullptr;
    PhysicsBody* ball = nullptr;
};

TEST_F(PhysicsJointTest, APinnedBallSwingsAroundThePivot) {
    PhysicsJointPin* joint = PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(anchor->getJoints().size(), 1u);
    EXPECT_EQ(ball->getJoints().size(), 1u);
    world->addJoint(joint);
    EXPECT_TRUE(world->getAllJoints().empty());  // waits for the next update

    stepFrames(40);

    ASSERT_EQ(world->getAllJoints().size(), 1u);
    cpConstraint* constraint = joint->getConstraints().at(0);
    EXPECT_TRUE(cpSpaceContainsConstraint(world->getSpace(), constraint));
    EXPECT_NEAR(cpConstraintGetErrorBias(constraint), 5.822859e-05, 1e-10);
    const float radius = (ball->getPosition() - Vec2(300.0f, 400.0f)).length();
    // The solver only approaches the exact distance while the ball swings, so half a unit of slack
    // is allowed.
    EXPECT_NEAR(radius, 50.0f, 0.5f);
    EXPECT_LT(ball->getPosition().y, 390.0f);  // swung down, not fallen away
    EXPECT_TRUE(joint->initJoint());           // already initialised: nothing more
    EXPECT_EQ(world->getAllJoints().size(), 1u);
}

TEST_F(PhysicsJointTest, MaxForceReachesTheConstraints) {
    PhysicsJointPin* joint = PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f));
    // Set before the joint goes to the world, so the value has to reach the constraint by the time
    // the update has put it in place.
    joint->setMaxForce(1234.0f);
    world->addJoint(joint);
    world->update(0.0f);
    EXPECT_DOUBLE_EQ(cpConstraintGetMaxForce(joint->getConstraints().at(0)), 1234.0);
}

// The joint is not kept in a variable because the removal deletes it. The anchor stays in the
// world, yet it must forget the joint too.
TEST_F(PhysicsJointTest, RemovingABodyDestroysItsJoints) {
    world->addJoint(PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f)));
    world->update(0.0f);
    ASSERT_EQ(world->getAllJoints().size(), 1u);

    ball->getNode()->removeFromParent();

    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(anchor->getJoints().empty());
    EXPECT_TRUE(ball->getJoints().empty());
}

TEST_F(PhysicsJointTest, AJointWhoseBodyIsOutsideTheWorldIsDropped) {
    PhysicsBody* outside = PhysicsBody::createCircle(5.0f);
    // No node owns this body, so the test keeps it alive itself until the joint has been dropped.
    outside->retain();
    world->addJoint(PhysicsJointPin::construct(anchor, outside, Vec2(300.0f, 400.0f)));
    // Starts after addJoint, so the message must come from the update, where the bodies' world is
    // checked.
    test::LogCapture capture;
    world->update(0.0f);
    EXPECT_TRUE(capture.contains("both bodies must be in the joint's world"));
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(anchor->getJoints().empty());
    EXPECT_TRUE(outside->getJoints().empty());
    outside->release();
}

TEST_F(PhysicsJointTest, RemovingAJointWithoutDestroyingItHandsItBack) {
    PhysicsJointPin* joint = PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f));
    world->addJoint(joint);
    world->update(0.0f);
    // With false the world lets go of the joint without deleting it, so the caller owns it and
    // deletes it below. The joint keeps its constraint, which is only taken out of the space.
    world->removeJoint(joint, false);
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_EQ(joint->getWorld(), nullptr);
    EXPECT_FALSE(cpSpaceContainsConstraint(world->getSpace(), joint->getConstraints().at(0)));
    delete joint;
}

TEST_F(PhysicsJointTest, AJointRemovedDuringTheStepWhileWaitingIsDestroyed) {
    PhysicsJointPin* joint = PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f));
    PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(-50.0f, 0.0f), Vec2(50.0f, 0.0f));
    // The edge lies just below the ball, which falls freely onto it because the joint is not in
    // the world yet.
    addBodyNode(ground, Vec2(350.0f, 390.0f));
    ground->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
    ball->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
    bool removed = false;
    recordContacts([&](PhysicsContact* contact) {
        // The flag matters because the joint is deleted the first time; a second landing would
        // otherwise use the dead pointer.
        if (contact->getEventCode() == PhysicsContact::EventCode::BEGIN && !removed) {
            removed = true;
            world->addJoint(joint);
            // Still waiting for addition: it leaves (and is deleted) at once.
            world->removeJoint(joint, true);
        }
    });
    stepFrames(30);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(anchor->getJoints().empty());
    EXPECT_TRUE(ball->getJoints().empty());
}

TEST_F(PhysicsJointTest, ABodyThatDiesTakesItsJointOutOfTheSpace) {
    PhysicsJointPin* joint = PhysicsJointPin::construct(anchor, ball, Vec2(300.0f, 400.0f));
    world->addJoint(joint);
    world->update(0.0f);
    // Bodies leave; joints stay, until a body dies.
    world->removeAllBodies();
    EXPECT_EQ(world->getAllJoints().size(), 1u);
    // Takes the node out and then empties the pool, so the last references go and the ball dies.
    // Its pointer must not be used after this, which is why only the anchor is checked.
    ball->getNode()->removeFromParentAndCleanup(true);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(world->getAllJoints().empty());
    EXPECT_TRUE(anchor->getJoints().empty());
    // Steps on with the joint gone, since a constraint left in the space would now refer to a
    // freed body.
    stepFrames(2);
}

// A pin joint that says when it is deleted.
class WatchedPinJoint : public PhysicsJoint {
public:
    // The flag belongs to the caller and is written by the destructor, so it must outlive the
    // joint.
    WatchedPinJoint(PhysicsBody* a, PhysicsBody* b, bool* deleted) : PhysicsJoint(a, b), _deleted(deleted) {}
    ~WatchedPinJoint() override { *_deleted = true; }
    bool createConstraints() override {
        _constraints.push_back(
            cpPivotJointNew(getBodyA()->getChipmunkBody(), getBodyB()->getChipmunkBody(), cpv(300.0, 400.0)));
        return true;
    }

private:
    bool* _deleted;
};

TEST_F(PhysicsJointTest, JointsWaitingAtTheWorldsEndAreDeleted) {
    bool deleted = false;
    world->addJoint(new WatchedPinJoint(anchor, ball, &deleted));
    // The bodies leave the world (joints are not touched: it still waits)
    // and outlive it, so only the world's end can delete the joint.
    anchor->retain();
    ball->retain();
    world->removeAllBodies();
    // Proves that removing the bodies did not delete the joint, so the later deletion can be put
    // down to the world's end.
    ASSERT_FALSE(deleted);
    // The scene and its world go before any update.
    scene->onExit();
    PoolManager::getInstance()->getCurrentPool()->clear();
    scene->release();
    // Both objects are gone, so the fixture's pointers are cleared to keep them from being used
    // again.
    scene = nullptr;
    world = nullptr;
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(anchor->getJoints().empty());
    EXPECT_TRUE(ball->getJoints().empty());
    anchor->release();
    ball->release();
}

// Needs no scene or world, so it does without the fixture and empties the pool itself at the end.
// A refused joint must also leave no entry in the list of the body that was valid.
TEST(PhysicsJointConstructTest, RefusesMissingOrEqualBodies) {
    test::LogCapture capture;
    PhysicsBody* body = PhysicsBody::create();
    body->retain();
    EXPECT_EQ(PhysicsJointPin::construct(nullptr, body, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointPin::construct(body, body, Vec2::ZERO), nullptr);
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_TRUE(body->getJoints().empty());
    body->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
}  // namespace lark

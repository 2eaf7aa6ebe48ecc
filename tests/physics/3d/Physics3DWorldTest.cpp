/*
 * Puts spheres, slabs and boxes into a Physics3DWorld, steps it and compares the outcome with
 * numbers worked out by hand, such as velocities, resting heights, joint length and report counts.
 * Collision callbacks run inside step() and write to lists or counters local to the test, which
 * are checked once stepping is over. Where the wrapper's own view is not enough, the tests look at
 * the Bullet world beneath it through getDynamicsWorld(). The fixture supplies a retained world
 * and empties the autorelease pool afterwards, so objects from the create functions need no
 * release here, while those made with new do.
 */
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lark/physics/3d/Physics3DCollisionInfo.h"
#include "lark/physics/3d/Physics3DPointToPointConstraint.h"
#include "lark/renderer/Renderer.h"
#include "tests/physics/3d/Physics3DTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::makeGround;
using test::makeSphere;
using test::Physics3DTest;
using test::positionOf;
using test::translation;

// An object of a kind the world does not simulate.
class ForeignObject : public Physics3DObject {
public:
    // The reported type is whatever the test passes in, so an instance can claim to be a
    // RIGID_BODY without being a Physics3DRigidBody.
    explicit ForeignObject(PhysicsObjType type) : _type(type) {}
    PhysicsObjType getObjType() const override { return _type; }
    Mat4 getWorldTransform() const override { return Mat4::IDENTITY; }

private:
    PhysicsObjType _type;
};

struct CallbackEntry {
    std::string who;
    // Kept to compare addresses; the tests do not read through it once the callback has returned.
    const Physics3DCollisionInfo* info;
    Physics3DObject* objA;
    Physics3DObject* objB;
    size_t points;
};

// The callback holds a bare pointer to the log, so the log must outlive every step made while the
// callback is set. The name is copied into the closure.
Physics3DObject::CollisionCallbackFunc recordInto(std::vector<CallbackEntry>* log, const std::string& who) {
    return [log, who](const Physics3DCollisionInfo& info) {
        log->push_back({who, &info, info.objA, info.objB, info.collisionPointList.size()});
    };
}

// Hashing the bit pattern rather than the value makes the comparison exact: 0.0f and -0.0f compare
// equal but hash differently. The multiplication wraps modulo 2^64 and makes the result depend on
// the order of the values.
uint64_t hashBits(uint64_t hash, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (hash ^ bits) * 1099511628211ull;
}

TEST_F(Physics3DTest, AWorldWithoutDebugDrawingDrawsNothing) {
    EXPECT_FALSE(world->isDebugDrawEnabled());
    EXPECT_EQ(world->getDebugDrawer(), nullptr);
    // Read from Bullet itself, to show that the description's default gravity reached the
    // simulation.
    const btVector3 gravity = world->getDynamicsWorld()->getGravity();
    EXPECT_FLOAT_EQ(gravity.x(), 0.0f);
    EXPECT_FLOAT_EQ(gravity.y(), -9.8f);
    EXPECT_FLOAT_EQ(gravity.z(), 0.0f);

    Renderer renderer;
    world->drawDebug(&renderer);
    EXPECT_EQ(renderer.getRenderQueue(0).size(), 0u);
}

// expectedSubsteps is the total over all frames of the case, not the number per frame.
struct SubstepCase {
    float delta;
    int frames;
    int expectedSubsteps;
};

class Physics3DSubstepTest : public Physics3DTest, public ::testing::WithParamInterface<SubstepCase> {};

// The ball starts 100 units up with nothing to hit, so its velocity counts the substeps. One frame
// of 1/30 s gives two of them: -9.8 x 2 / 60 = -0.327.
TEST_P(Physics3DSubstepTest, FramesAreSimulatedInAtMostThreeFixedSubsteps) {
    const SubstepCase c = GetParam();
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 100.0f, 0.0f));
    ASSERT_TRUE(world->addPhysics3DObject(ball));
    stepFrames(c.frames, c.delta);
    // Each substep adds gravity x 1/60 to the velocity.
    const float expected = -9.8f * static_cast<float>(c.expectedSubsteps) / 60.0f;
    // One substep more or less would shift the velocity by 0.163, far beyond the tolerance.
    EXPECT_NEAR(ball->getRigidBody()->getLinearVelocity().y(), expected, 1e-4f);
}

// A frame of 0.1 s would need six substeps of 1/60 s and is cut to three. A frame of 0.01 s is
// shorter than one substep and simulates nothing, but the time is carried over: after the second
// frame 0.02 s has built up, enough for one.
INSTANTIATE_TEST_SUITE_P(Frames, Physics3DSubstepTest,
                         ::testing::Values(SubstepCase{1.0f / 60.0f, 1, 1}, SubstepCase{1.0f / 60.0f, 60, 60},
                                           SubstepCase{1.0f / 30.0f, 1, 2}, SubstepCase{0.1f, 1, 3},
                                           SubstepCase{1.0f, 1, 3}, SubstepCase{0.01f, 1, 0},
                                           SubstepCase{0.01f, 2, 1}));

TEST_F(Physics3DTest, AFallingBallLandsOnTheGroundTheSameWayEveryRun) {
    auto run = [] {
        // Both runs build a fresh world instead of using the fixture's, so no solver state passes
        // from one to the other. The autorelease pool keeps these worlds alive until TearDown.
        Physics3DWorld* w = Physics3DWorld::create(Physics3DWorldDescription());
        w->addPhysics3DObject(makeGround());
        Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.3f, 3.0f, -0.2f));
        w->addPhysics3DObject(ball);
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < 180; ++i) {
            w->step(1.0f / 60.0f);
            const Mat4 m = ball->getWorldTransform();
            // Every matrix element of all 180 frames enters the hash, so runs that differ on the
            // way down are caught even if the ball comes to rest in the same place.
            for (float value : m.m) {
                hash = hashBits(hash, value);
            }
        }
        return std::make_pair(hash, positionOf(ball));
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    // At rest on the ground: the centre one radius above the top face.
    EXPECT_NEAR(first.second.y, 0.5f, 0.02f);
    EXPECT_NEAR(first.second.x, 0.3f, 1e-3f);
}

TEST_F(Physics3DTest, BothCallbacksReceiveTheSameInfoObjectAFirst) {
    Physics3DRigidBody* ground = makeGround();
    // The lowest point of the ball starts 0.1 above the ground, so contact begins well within the
    // 30 frames.
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 0.6f, 0.0f));
    std::vector<CallbackEntry> calls;
    ground->setCollisionCallback(recordInto(&calls, "ground"));
    ball->setCollisionCallback(recordInto(&calls, "ball"));
    world->addPhysics3DObject(ground);
    world->addPhysics3DObject(ball);

    stepFrames(30);
    ASSERT_FALSE(calls.empty());
    // Both bodies have a callback, so each report must leave two entries; the loop below relies on
    // that pairing.
    ASSERT_EQ(calls.size() % 2, 0u);
    for (size_t i = 0; i < calls.size(); i += 2) {
        const CallbackEntry& first = calls[i];
        const CallbackEntry& second = calls[i + 1];
        // Equal addresses show that one info object is passed to both sides, not a copy for each.
        EXPECT_EQ(first.info, second.info);
        // Which body is objA is not assumed. The expected name is derived from the info, and
        // objA's callback has to come first.
        EXPECT_EQ(first.who, first.objA == ball ? "ball" : "ground");
        EXPECT_EQ(second.who, second.objB == ball ? "ball" : "ground");
        EXPECT_NE(first.objA, first.objB);
        EXPECT_GT(first.points, 0u);
    }
}

TEST_F(Physics3DTest, CollisionPointsDescribeTheContact) {
    Physics3DRigidBody* ground = makeGround();
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 0.55f, 0.0f));
    Physics3DCollisionInfo last;
    // The info is copied whole, so the latest contact can still be examined after the callback has
    // returned.
    ball->setCollisionCallback([&last](const Physics3DCollisionInfo& info) { last = info; });
    world->addPhysics3DObject(ground);
    world->addPhysics3DObject(ball);
    stepFrames(30);

    ASSERT_FALSE(last.collisionPointList.empty());
    const Physics3DCollisionInfo::CollisionPoint& point = last.collisionPointList.front();
    // The ground's top face is at y = 0, so the contact lies there whether measured on A or on B.
    EXPECT_NEAR(point.worldPositionOnA.y, 0.0f, 0.02f);
    EXPECT_NEAR(point.worldPositionOnB.y, 0.0f, 0.02f);
    // The sign of the normal depends on which of the two bodies is B, hence the absolute value.
    EXPECT_NEAR(std::fabs(point.worldNormalOnB.y), 1.0f, 1e-3f);
    // Local points are in each body's own space.
    const Vec3 localOnBall = last.objA == ball ? point.localPositionOnA : point.localPositionOnB;
    // The ball's centre rests 0.5 above the contact and the ball has not turned, so the point is
    // at -0.5 in its own space.
    EXPECT_NEAR(localOnBall.y, -0.5f, 0.02f);
}

TEST_F(Physics3DTest, OnlyTheObjectsThatAskHearOfContacts) {
    Physics3DRigidBody* ground = makeGround();
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 0.55f, 0.0f));
    std::vector<CallbackEntry> calls;
    world->addPhysics3DObject(ground);
    world->addPhysics3DObject(ball);
    // Set after the ball has joined the world: a callback does not have to be in place before
    // adding.
    ball->setCollisionCallback(recordInto(&calls, "ball"));
    stepFrames(10);
    ASSERT_FALSE(calls.empty());
    for (const CallbackEntry& entry : calls) {
        EXPECT_EQ(entry.who, "ball");
    }

    // Dropping the last callback stops the reports although contacts stay.
    calls.clear();
    ball->setCollisionCallback(nullptr);
    stepFrames(10);
    EXPECT_TRUE(calls.empty());
    // Bullet still keeps a manifold for the pair, so the silence comes from the missing callback
    // and not from the bodies having parted.
    EXPECT_GT(world->getDynamicsWorld()->getDispatcher()->getNumManifolds(), 0);
}

TEST_F(Physics3DTest, AContactWithABulletObjectOutsideTheWorldIsNotReported) {
    btBoxShape floorShape(btVector3(10, 0.5f, 10));
    // Mass 0 makes the floor static. Without a motion state Bullet takes the starting pose from
    // m_startWorldTransform, set on the next line.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &floorShape);
    info.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    btRigidBody floor(info);
    // Added directly to Bullet, so there is no Physics3DObject that a report could name as the
    // other side.
    world->getDynamicsWorld()->addRigidBody(&floor);

    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 0.55f, 0.0f));
    std::vector<CallbackEntry> calls;
    ball->setCollisionCallback(recordInto(&calls, "ball"));
    world->addPhysics3DObject(ball);
    stepFrames(20);

    EXPECT_GT(world->getDynamicsWorld()->getDispatcher()->getNumManifolds(), 0);
    EXPECT_TRUE(calls.empty());
    // The contact still acts on the ball although it is not reported.
    EXPECT_NEAR(positionOf(ball).y, 0.5f, 0.02f);
    // The floor and its shape live on the stack and must leave the Bullet world before they are
    // destroyed. The checks above are EXPECT rather than ASSERT, so a failure cannot skip this
    // line.
    world->getDynamicsWorld()->removeRigidBody(&floor);
}

TEST_F(Physics3DTest, ACallbackMayRemoveObjectsFromTheWorld) {
    Physics3DRigidBody* ground = makeGround();
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 0.5f, 0.0f));
    // Three units from the first ball, so the two never touch. That leaves two contact pairs,
    // ground with ball and ground with other.
    Physics3DRigidBody* other = makeSphere(1.0f, Vec3(3.0f, 0.5f, 0.0f));
    world->addPhysics3DObject(ground);
    world->addPhysics3DObject(ball);
    world->addPhysics3DObject(other);
    // The world holds the only references: whichever callback runs first
    // frees the other object of its report and the Bullet objects of the
    // manifolds still to be reported.
    int calls = 0;
    auto removeEverything = [this, &calls](const Physics3DCollisionInfo&) {
        ++calls;
        // Runs inside step(), while further reports are still waiting to be delivered.
        world->removeAllPhysics3DObjects();
    };
    ground->setCollisionCallback(removeEverything);
    ball->setCollisionCallback(removeEverything);
    other->setCollisionCallback(removeEverything);

    stepFrames(5);
    EXPECT_TRUE(world->getPhysicsObjects().empty());
    // Every report collected in that step is delivered, to both sides.
    EXPECT_EQ(calls, 4);
    // Stepping the emptied world must still work.
    stepFrames(5);
}

TEST_F(Physics3DTest, AddingAndRemovingRefusesWhatDoesNotFit) {
    test::LogCapture logs;
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3::ZERO);
    Physics3DWorld* other = Physics3DWorld::create(Physics3DWorldDescription());
    // Objects made with new start with a reference owned by the test, given back at the end.
    auto* unknown = new ForeignObject(Physics3DObject::PhysicsObjType::UNKNOWN);
    // Its type value passes for a rigid body, so the world has to look at more than getObjType()
    // to refuse it.
    auto* fake = new ForeignObject(Physics3DObject::PhysicsObjType::RIGID_BODY);

    EXPECT_FALSE(world->addPhysics3DObject(nullptr));
    // The ball has not been added yet, so there is nothing to remove.
    EXPECT_FALSE(world->removePhysics3DObject(ball));
    EXPECT_FALSE(world->addPhysics3DObject(unknown));
    EXPECT_FALSE(world->addPhysics3DObject(fake));
    EXPECT_TRUE(logs.contains("cannot be simulated"));
    ASSERT_TRUE(world->addPhysics3DObject(ball));
    EXPECT_FALSE(world->addPhysics3DObject(ball));
    // Membership is exclusive: a second world can neither take the ball nor remove it while the
    // first one holds it.
    EXPECT_FALSE(other->addPhysics3DObject(ball));
    EXPECT_FALSE(other->removePhysics3DObject(ball));
    EXPECT_TRUE(logs.contains("already in a world"));
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(ball->getPhysicsWorld(), world);

    EXPECT_TRUE(world->removePhysics3DObject(ball));
    EXPECT_EQ(ball->getPhysicsWorld(), nullptr);
    // Once removed, the same body may join another world.
    EXPECT_TRUE(other->addPhysics3DObject(ball));
    unknown->release();
    fake->release();
}

TEST_F(Physics3DTest, ObjectsNeedAShapeAndANonNegativeMass) {
    test::LogCapture logs;
    Physics3DRigidBodyDes des;
    EXPECT_EQ(Physics3DRigidBody::create(des), nullptr);
    // With a valid shape in place, the negative mass is the one reason left for the refusal below.
    des.shape = Physics3DShape::createSphere(1.0f);
    des.mass = -1.0f;
    EXPECT_EQ(Physics3DRigidBody::create(des), nullptr);
    EXPECT_EQ(Physics3DCollider::create(Physics3DColliderDes()), nullptr);
    EXPECT_EQ(Physics3DShape::createBox(Vec3(1.0f, 0.0f, 1.0f)), nullptr);
    EXPECT_EQ(Physics3DShape::createCapsule(-1.0f, 1.0f), nullptr);
    // One message for each of the five refusals above.
    EXPECT_EQ(logs.count(), 5u);
}

TEST_F(Physics3DTest, APendulumKeepsItsLengthAndLeavesWithItsBody) {
    Physics3DRigidBody* bob = makeSphere(1.0f, Vec3(1.0f, 5.0f, 0.0f), 0.1f);
    world->addPhysics3DObject(bob);
    // The pivot is given in the bob's own space: (1, 5, 0) + (-1, 0, 0) puts the anchor at (0, 5,
    // 0). The bob therefore starts level with it, one unit away.
    auto* rope = Physics3DPointToPointConstraint::create(bob, Vec3(-1.0f, 0.0f, 0.0f));
    ASSERT_NE(rope, nullptr);
    ASSERT_TRUE(world->addPhysics3DConstraint(rope));
    EXPECT_FALSE(world->addPhysics3DConstraint(rope));
    EXPECT_EQ(bob->getConstraintCount(), 1u);

    stepFrames(90);
    const Vec3 p = positionOf(bob);
    const float length = std::sqrt(p.x * p.x + (p.y - 5.0f) * (p.y - 5.0f) + p.z * p.z);
    // The solver lets the joint stretch a little under gravity.
    EXPECT_NEAR(length, 1.0f, 0.05f);
    // The length check alone would also pass for a bob that never moved; this one proves that it
    // has swung down.
    EXPECT_LT(p.y, 4.5f);

    // The test's own reference keeps the rope readable after the world has let go of it.
    rope->retain();
    // Removing the body also takes its constraint out of the wrapper's world and out of Bullet's.
    EXPECT_TRUE(world->removePhysics3DObject(bob));
    EXPECT_EQ(rope->getPhysicsWorld(), nullptr);
    EXPECT_EQ(bob->getConstraintCount(), 0u);
    EXPECT_EQ(world->getDynamicsWorld()->getNumConstraints(), 0);
    rope->release();
}

TEST_F(Physics3DTest, AConstraintNeedsItsBodiesInTheWorld) {
    test::LogCapture logs;
    Physics3DRigidBody* a = makeSphere(1.0f, Vec3(0.0f, 5.0f, 0.0f));
    Physics3DRigidBody* b = makeSphere(1.0f, Vec3(2.0f, 5.0f, 0.0f));
    world->addPhysics3DObject(a);
    auto* link = Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
    // Refused while b is outside the world. The same link is accepted below once b has joined, so
    // a refusal does not spoil it.
    EXPECT_FALSE(world->addPhysics3DConstraint(link));
    EXPECT_TRUE(logs.contains("must be in this world"));
    world->addPhysics3DObject(b);
    EXPECT_TRUE(world->addPhysics3DConstraint(link));
    EXPECT_EQ(a->getConstraintCount(), 1u);
    EXPECT_EQ(b->getConstraintCount(), 1u);
    // A constraint cannot join a body to itself.
    EXPECT_EQ(Physics3DPointToPointConstraint::create(a, a, Vec3::ZERO, Vec3::ZERO), nullptr);
    // The world dies holding the constraint: LeakSanitizer checks that the
    // body <-> constraint references are broken.
}

TEST_F(Physics3DTest, ATriggerColliderReportsAndLetsBodiesThrough) {
    Physics3DCollider* trigger = test::makeBoxCollider(Vec3(0.0f, 2.0f, 0.0f), true);
    // The trigger spans y = 1 to 3, and the ball starts above it with its lowest point at 3.5.
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 4.0f, 0.0f));
    int reports = 0;
    int mostOverlaps = 0;
    trigger->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        ++reports;
        EXPECT_TRUE(info.objA == trigger || info.objB == trigger);
    });
    world->addPhysics3DObject(trigger);
    world->addPhysics3DObject(ball);
    for (int i = 0; i < 90; ++i) {
        world->step(1.0f / 60.0f);
        // Sampled after every step, because the ball has left the trigger again by the end of the
        // loop.
        mostOverlaps = std::max(mostOverlaps, trigger->getGhostObject()->getNumOverlappingObjects());
    }
    EXPECT_GT(reports, 0);
    // The ghost pair callback is installed while the world holds a collider.
    EXPECT_EQ(mostOverlaps, 1);
    // Free fall over 1.5 s covers about 11 units, which takes the ball from 4 to about -7. A solid
    // box would have stopped it at 3.5.
    EXPECT_LT(positionOf(ball).y, 0.0f);
}

TEST_F(Physics3DTest, ASolidColliderHoldsBodiesUp) {
    Physics3DCollider* block = test::makeBoxCollider(Vec3(0.0f, 0.0f, 0.0f), false);
    Physics3DRigidBody* ball = makeSphere(1.0f, Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_FALSE(block->isTrigger());
    world->addPhysics3DObject(block);
    world->addPhysics3DObject(ball);
    stepFrames(120);
    // The block's top face at 1 plus the ball's radius of 0.5.
    EXPECT_NEAR(positionOf(ball).y, 1.5f, 0.02f);
}

}  // namespace
}  // namespace lark

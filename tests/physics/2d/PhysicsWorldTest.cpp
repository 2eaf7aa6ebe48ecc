/*
 * Drives a 2D physics world by hand and checks its settings, the way it cuts frame time into
 * steps, the delayed adding and removal of bodies, and the repeatability of a simulation. The
 * fixture enters the scene without handing it to the director, so the world's time advances by
 * what a test passes to update(). Bodies mostly arrive on nodes added to the scene, and the
 * Chipmunk space takes them in during an update. Several tests therefore start with update(0.0f),
 * which brings bodies in without moving time. Membership is checked twice, through the body's
 * getWorld() and in the space itself, because the two can differ.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsShapePolygon.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "tests/physics/2d/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::PhysicsSceneTest;

// Notes the time of every component update the world hands it.
class UpdateRecordingBody : public PhysicsBody {
public:
    // The autorelease pool takes the creating reference, so a test has nothing to release. The
    // body has no shape yet; the test adds one.
    static UpdateRecordingBody* create() {
        auto* body = new UpdateRecordingBody();
        body->autorelease();
        return body;
    }
    void update(float delta) override { updates.push_back(delta); }
    // One entry for each substep, so the size counts the substeps and the values give their
    // lengths.
    std::vector<float> updates;
};

class PhysicsWorldTest : public PhysicsSceneTest {};

TEST_F(PhysicsWorldTest, ANewWorldHasTheDocumentedDefaults) {
    EXPECT_EQ(world->getGravity(), Vec2(0.0f, -98.0f));
    // Read from the space as well, since a gravity stored in the world but not passed on to
    // Chipmunk would have no effect.
    const cpVect gravity = cpSpaceGetGravity(world->getSpace());
    EXPECT_DOUBLE_EQ(gravity.y, -98.0);
    EXPECT_EQ(world->getSpeed(), 1.0f);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
    EXPECT_EQ(world->getFixedUpdateRate(), 0);
    EXPECT_TRUE(world->isAutoStep());
    EXPECT_EQ(world->getDebugDrawMask(), PhysicsWorld::kDebugDrawNone);
    EXPECT_EQ(world->getScene(), scene);
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsWorldTest, SettersRefuseValuesOutOfRange) {
    test::LogCapture capture;
    world->setSpeed(-1.0f);
    world->setUpdateRate(0);
    world->setSubsteps(0);
    world->setFixedUpdateRate(-5);
    // NaN compares false with every number, so a check for "too small" or "too large" would let it
    // through.
    world->setGravity(Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_EQ(world->getSpeed(), 1.0f);
    EXPECT_EQ(world->getUpdateRate(), 1);
    EXPECT_EQ(world->getSubsteps(), 1);
    EXPECT_EQ(world->getFixedUpdateRate(), 0);
    EXPECT_EQ(world->getGravity(), Vec2(0.0f, -98.0f));
    // One message for each of the five refused calls: a refusal must not be silent.
    EXPECT_EQ(capture.count(), 5u);
}

// Chipmunk moves a body by its velocity before gravity changes that
// velocity: after n steps of dt from rest, y = y0 + g dt^2 n (n - 1) / 2.
// The node follows its body.
TEST_F(PhysicsWorldTest, AFallingBodyFollowsChipmunksIntegrationAndMovesItsNode) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    Node* node = addBodyNode(body, Vec2(100.0f, 500.0f));
    const int steps = 60;
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < steps; ++i) {
        world->update(static_cast<float>(dt), true);
    }
    // The step goes through float first because update() receives a float. The fall is 98 / 3600 *
    // 60 * 59 / 2, about 48.18, so the ball ends near 451.82.
    const double expected = 500.0 - 98.0 * static_cast<double>(static_cast<float>(dt)) *
                                        static_cast<double>(static_cast<float>(dt)) * steps * (steps - 1) /
                                        2.0;
    EXPECT_NEAR(body->getPosition().y, expected, 1e-3);
    EXPECT_FLOAT_EQ(node->getPositionY(), body->getPosition().y);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    // Sixty steps of 1/60 s make one second, so the speed gained equals gravity.
    EXPECT_NEAR(body->getVelocity().y, -98.0, 1e-3);
}

// One frame given to a world with a fixed rate of 50 steps a second, and what must come of it. The
// speed stretches each step but does not change how many steps are taken.
struct FixedRateCase {
    float speed;
    float frame;
    int expectedSteps;
    // The interval times the speed: 0.02 s at speed 2 gives 0.04 s.
    float stepTime;
    // Frame time left over for the next update, not scaled by the speed.
    float carried;
};

class PhysicsWorldFixedRateTest : public PhysicsSceneTest,
                                  public ::testing::WithParamInterface<FixedRateCase> {};

TEST_P(PhysicsWorldFixedRateTest, StepsEveryWholeIntervalAndCarriesTheRest) {
    const FixedRateCase& c = GetParam();
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    addBodyNode(body, Vec2(100.0f, 500.0f));
    world->update(0.0f);  // brings the body into the space
    // Set after the zero update, so the accumulator starts this case empty.
    world->setFixedUpdateRate(50);
    world->setSpeed(c.speed);

    world->update(c.frame);

    // Each step adds g x its time to the velocity.
    EXPECT_NEAR(body->getVelocity().y, -98.0f * c.stepTime * static_cast<float>(c.expectedSteps), 1e-4);
    // Without a step in this frame the space has no new step time to compare.
    if (c.expectedSteps > 0) {
        EXPECT_FLOAT_EQ(static_cast<float>(cpSpaceGetCurrentTimeStep(world->getSpace())), c.stepTime);
    }
    EXPECT_NEAR(world->getAccumulatedTime(), c.carried, 1e-6);
}

// The interval is 1 / 50 = 0.02 s. A frame of 0.05 s holds two intervals and leaves 0.01 s, at
// speed 2 as well as at speed 1; 0.021 s holds one and leaves 0.001 s.
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsWorldFixedRateTest,
                         ::testing::Values(FixedRateCase{1.0f, 0.05f, 2, 0.02f, 0.01f},
                                           FixedRateCase{2.0f, 0.05f, 2, 0.04f, 0.01f},
                                           // Reaching the interval is not enough: it must be exceeded.
                                           FixedRateCase{1.0f, 0.02f, 0, 0.02f, 0.02f},
                                           FixedRateCase{1.0f, 0.021f, 1, 0.02f, 0.001f}));

TEST_F(PhysicsWorldTest, UpdateRateCollectsFramesAndSubstepsSplitTheCollectedTime) {
    UpdateRecordingBody* body = UpdateRecordingBody::create();
    ASSERT_TRUE(body->addShape(PhysicsShapePolygon::createBox(Size(10.0f, 10.0f))));
    addBodyNode(body, Vec2(100.0f, 500.0f));
    world->setUpdateRate(3);
    world->setSubsteps(2);
    world->setSpeed(2.0f);
    const float frame = 1.0f / 60.0f;

    // With an update rate of 3 the first two frames are only collected: no component update and no
    // gravity yet.
    world->update(frame);
    world->update(frame);
    EXPECT_TRUE(body->updates.empty());
    EXPECT_EQ(body->getVelocity().y, 0.0f);

    world->update(frame);
    // Three frames make 0.05 s, speed 2 makes that 0.1 s, and two substeps share it at 0.05 s
    // each. The first 2.0f is the speed, the second the substep count.
    const float substep = 3.0f * frame * 2.0f / 2.0f;
    ASSERT_EQ(body->updates.size(), 2u);
    EXPECT_FLOAT_EQ(body->updates[0], substep);
    EXPECT_FLOAT_EQ(body->updates[1], substep);
    // Here 2.0f is the number of substeps: 98 * 2 * 0.05 gives a speed of 9.8 downwards.
    EXPECT_NEAR(body->getVelocity().y, -98.0f * 2.0f * substep, 1e-4);
    // Compared exactly, because the collected time is spent whole; no rest is carried over as with
    // a fixed rate.
    EXPECT_EQ(world->getAccumulatedTime(), 0.0f);
}

class PhysicsWorldTinyDeltaTest : public PhysicsSceneTest, public ::testing::WithParamInterface<float> {};

TEST_P(PhysicsWorldTinyDeltaTest, FlushesAndCopiesNodesIntoBodiesButNeitherStepsNorWritesNodes) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    Node* node = addBodyNode(body, Vec2(100.0f, 500.0f));
    // A velocity makes a wrong step visible: stepping by -1 s would lift the body by 100 and let
    // gravity turn -100 into -2.
    body->setVelocity(Vec2(0.0f, -100.0f));
    // Moved after the body was attached, so the body can match this position only if the update
    // copies it from the node.
    node->setPosition(150.0f, 300.0f);

    world->update(GetParam());

    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), body->getChipmunkBody()));
    EXPECT_EQ(body->getPosition(), Vec2(150.0f, 300.0f));
    EXPECT_EQ(body->getVelocity(), Vec2(0.0f, -100.0f));
    EXPECT_EQ(node->getPosition(), Vec2(150.0f, 300.0f));
    // A NaN added to the accumulator would stay there, since a sum with NaN is NaN again, and
    // later frames could not recover.
    EXPECT_EQ(world->getAccumulatedTime(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Deltas, PhysicsWorldTinyDeltaTest,
                         ::testing::Values(0.0f, -1.0f, 1e-8f, std::numeric_limits<float>::quiet_NaN()));

TEST_F(PhysicsWorldTest, RemovingABodyWaitingForAdditionOnlyCancelsTheAddition) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    world->addBody(body);
    // The body knows its world at once, although the space takes it in only at the next update.
    EXPECT_EQ(body->getWorld(), world);
    world->removeBody(body);
    EXPECT_EQ(body->getWorld(), nullptr);
    // An addition still waiting would be carried out here.
    world->update(1.0f / 60.0f);
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), body->getChipmunkBody()));
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsWorldTest, AddingABodyWaitingForRemovalOnlyCancelsTheRemoval) {
    PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(-100.0f, 0.0f), Vec2(100.0f, 0.0f));
    addBodyNode(ground, Vec2(100.0f, 100.0f));
    // The centre is placed 4 above the ground line with a radius of 5, so the two overlap from the
    // start and the contact begins without a fall.
    PhysicsBody* ball = PhysicsBody::createCircle(5.0f);
    addBodyNode(ball, Vec2(100.0f, 104.0f));
    ground->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
    ball->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
    // Limits the removal to the first BEGIN, as a body added back could begin a contact again.
    // Asserted later so that the test cannot pass without a contact.
    bool removedAndAddedBack = false;
    recordContacts([&](PhysicsContact* contact) {
        if (contact->getEventCode() != PhysicsContact::EventCode::BEGIN || removedAndAddedBack) {
            return;
        }
        removedAndAddedBack = true;
        // The space is stepping: the removal waits, and the addition cancels it.
        world->removeBody(ball);
        EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), ball->getChipmunkBody()));
        world->addBody(ball);
    });

    stepFrames(2);
    ASSERT_TRUE(removedAndAddedBack);
    // One more update, in which a removal left in the queue would still take the ball out.
    stepFrames(1);
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), ball->getChipmunkBody()));
    EXPECT_EQ(ball->getWorld(), world);
    EXPECT_EQ(world->getAllBodies().size(), 2u);
}

TEST_F(PhysicsWorldTest, RemoveBodyByTagRemovesOnlyTheFirstMatch) {
    PhysicsBody* first = PhysicsBody::createCircle(5.0f);
    PhysicsBody* second = PhysicsBody::createCircle(5.0f);
    PhysicsBody* other = PhysicsBody::createCircle(5.0f);
    first->setTag(7);
    second->setTag(7);
    other->setTag(8);
    addBodyNode(first, Vec2(10.0f, 10.0f));
    addBodyNode(second, Vec2(50.0f, 10.0f));
    addBodyNode(other, Vec2(90.0f, 10.0f));
    // Brings all three into the space, so that the call below is a real removal and not a
    // cancelled addition.
    world->update(0.0f);

    world->removeBodyByTag(7);

    EXPECT_EQ(first->getWorld(), nullptr);
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), first->getChipmunkBody()));
    EXPECT_EQ(second->getWorld(), world);
    EXPECT_EQ(other->getWorld(), world);
    // The second body keeps its tag and is now the first match.
    EXPECT_EQ(world->getBody(7), second);
}

TEST_F(PhysicsWorldTest, DisablingABodyTakesItOutOfTheSpaceAndEnablingBringsItBack) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    addBodyNode(body, Vec2(100.0f, 500.0f));
    world->update(0.0f);
    body->setEnabled(false);
    // No step is running, so the body leaves the space at once. It still belongs to the world,
    // which is how enabling can bring it back.
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), body->getChipmunkBody()));
    EXPECT_EQ(body->getWorld(), world);
    // Three steps in the space would have given it a speed of 4.9 downwards.
    stepFrames(3);
    EXPECT_EQ(body->getVelocity().y, 0.0f);

    body->setEnabled(true);
    // The step comes before the check because a body may have to wait for an update to enter the
    // space.
    stepFrames(1);
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), body->getChipmunkBody()));
    EXPECT_LT(body->getVelocity().y, 0.0f);
}

// A small pile on the ground, run twice from scratch: the same state to the
// bit, and the pile at rest where the boxes' sizes put it.
uint64_t runPile(Scene* scene, PhysicsWorld* world, float* topY) {
    // The radius of 1 puts the top of the ground at 101, one above its node.
    PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(-200.0f, 0.0f), Vec2(200.0f, 0.0f), 1.0f);
    Node* groundNode = Node::create();
    groundNode->setPosition(480.0f, 100.0f);
    groundNode->setPhysicsBody(ground);
    scene->addChild(groundNode);
    std::vector<PhysicsBody*> boxes;
    for (int i = 0; i < 4; ++i) {
        PhysicsBody* box = PhysicsBody::createBox(Size(20.0f, 20.0f));
        box->getShapes().at(0)->setFriction(0.8f);
        Node* node = Node::create();
        // Each box starts one unit to the right of the one below, so the pile is not perfectly
        // straight. Centres 25 apart leave gaps of 5 between boxes of 20, and the lowest starts 9
        // above the ground.
        node->setPosition(480.0f + static_cast<float>(i), 120.0f + 25.0f * static_cast<float>(i));
        node->setPhysicsBody(box);
        scene->addChild(node);
        boxes.push_back(box);
    }
    // Four seconds at 60 frames a second, for the pile to fall and come to rest.
    for (int frame = 0; frame < 240; ++frame) {
        world->update(1.0f / 60.0f);
    }
    *topY = boxes.back()->getNode()->getPositionY();
    // Taken before the nodes are removed: the vector holds bare pointers and does not keep the
    // boxes alive.
    const uint64_t hash = test::hashBodies(boxes);
    for (PhysicsBody* box : boxes) {
        box->getNode()->removeFromParent();
    }
    groundNode->removeFromParent();
    return hash;
}

TEST_F(PhysicsWorldTest, APileSettlesTheSameWayEveryRun) {
    float firstTop = 0.0f;
    const uint64_t first = runPile(scene, world, &firstTop);
    EXPECT_TRUE(world->getAllBodies().empty());

    // A scene and world of its own, so that nothing kept in the first space can influence the
    // second run.
    Scene* again = Scene::create();
    ASSERT_TRUE(again->initWithPhysics());
    again->onEnter();
    float secondTop = 0.0f;
    const uint64_t second = runPile(again, again->getPhysicsWorld(), &secondTop);
    again->onExit();

    // Compared for equality, not nearness: a difference in the last bit of one position, angle or
    // velocity is meant to fail.
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstTop, secondTop);
    // Ground top at 101, four boxes of 20: the top centre near 101 + 70.
    EXPECT_NEAR(firstTop, 171.0f, 1.0f);
}

}  // namespace
}  // namespace lark

/*
 * Checks which contact events the world sends, in what order, and what listeners may do while
 * Chipmunk is stepping. Tests set masks on shapes, call recordContacts so that events are
 * collected in contacts, step the world, then count the codes. Event masks and collision masks are
 * separate questions: a pair can be reported without colliding, or collide in silence. Bodies
 * added or removed by a listener change their getWorld result before the space itself follows at a
 * later update.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <vector>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsContact.h"
#include "lark/physics/2d/PhysicsJointPin.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "tests/physics/2d/PhysicsTestSupport.h"

namespace lark {
namespace {

using Code = PhysicsContact::EventCode;
using test::PhysicsSceneTest;

// A ball of radius 10 starts at y 140 above a horizontal edge at y 100 that reaches from x 100 to
// x 300. Its underside is at 130, so it has to fall before the first contact, which leaves time to
// set things up.
class PhysicsContactTest : public PhysicsSceneTest {
protected:
    void SetUp() override {
        PhysicsSceneTest::SetUp();
        ground = PhysicsBody::createEdgeSegment(Vec2(-100.0f, 0.0f), Vec2(100.0f, 0.0f));
        addBodyNode(ground, Vec2(200.0f, 100.0f));
        ball = PhysicsBody::createCircle(10.0f);
        addBodyNode(ball, Vec2(200.0f, 140.0f));
        groundShape = ground->getShapes().at(0);
        ballShape = ball->getShapes().at(0);
        // Shapes send no events with the default test mask, and both sides must agree, so both are
        // opened here.
        groundShape->setContactTestBitmask(PhysicsShape::kAllBits);
        ballShape->setContactTestBitmask(PhysicsShape::kAllBits);
    }

    PhysicsBody* ground = nullptr;
    PhysicsBody* ball = nullptr;
    PhysicsShape* groundShape = nullptr;
    PhysicsShape* ballShape = nullptr;
};

TEST_F(PhysicsContactTest, ABallLandingReportsBeginSolvesAndSeparateInOrder) {
    recordContacts([this](PhysicsContact* contact) { EXPECT_EQ(contact->getWorld(), world); });
    stepFrames(90);
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts.front().code, Code::BEGIN);
    EXPECT_EQ(countContacts(Code::BEGIN), 1u);
    // The solve events repeat while the shapes touch, so only their presence is checked, unlike
    // the single begin.
    EXPECT_GT(countContacts(Code::PRESOLVE), 0u);
    EXPECT_GT(countContacts(Code::POSTSOLVE), 0u);
    EXPECT_EQ(countContacts(Code::SEPARATE), 0u);
    // Which shape comes first in a pair is not something the test relies on, so both orders are
    // accepted.
    const bool pairIsOurs =
        (contacts.front().shapeA == ballShape && contacts.front().shapeB == groundShape) ||
        (contacts.front().shapeA == groundShape && contacts.front().shapeB == ballShape);
    EXPECT_TRUE(pairIsOurs);
    // Resting on the ground (top at 101), not fallen through.
    EXPECT_NEAR(ball->getPosition().y, 111.0f, 0.5f);

    // Taking the ball out separates the pair, and the contact goes with it.
    ball->getNode()->removeFromParent();
    // No update runs after the node is removed, so the separate event must be sent by the removal
    // itself.
    EXPECT_EQ(contacts.back().code, Code::SEPARATE);
    EXPECT_EQ(countContacts(Code::SEPARATE), 1u);
}

TEST_F(PhysicsContactTest, ASeparatingPairReportsSeparateOnce) {
    recordContacts();
    stepFrames(60);
    ASSERT_EQ(countContacts(Code::BEGIN), 1u);
    // Throws the resting ball upwards fast enough that it does not land again within the ten
    // frames; a new landing would put other events after the separate one.
    ball->setVelocity(Vec2(0.0f, 600.0f));
    stepFrames(10);
    EXPECT_EQ(countContacts(Code::SEPARATE), 1u);
    EXPECT_EQ(contacts.back().code, Code::SEPARATE);
}

// Settings for shapes A and B, then the expected outcome. An event needs each side's test mask to
// share a bit with the other's category. Collision follows the sign of a group number both shapes
// share; otherwise each collision mask must share a bit with the other's category.
struct FilterCase {
    const char* name;
    int32_t categoryA, collisionA, testA, groupA;
    int32_t categoryB, collisionB, testB, groupB;
    bool notified;
    bool collides;
};

class PhysicsContactFilterTest : public PhysicsSceneTest, public ::testing::WithParamInterface<FilterCase> {};

// Two overlapping balls without gravity: colliding ones are pushed apart,
// others stay where they are.
TEST_P(PhysicsContactFilterTest, MasksAndGroupsDecideEventsAndCollisions) {
    const FilterCase& c = GetParam();
    world->setGravity(Vec2::ZERO);
    PhysicsBody* a = PhysicsBody::createCircle(10.0f);
    PhysicsBody* b = PhysicsBody::createCircle(10.0f);
    addBodyNode(a, Vec2(300.0f, 300.0f));
    addBodyNode(b, Vec2(305.0f, 300.0f));
    PhysicsShape* shapeA = a->getShapes().at(0);
    PhysicsShape* shapeB = b->getShapes().at(0);
    shapeA->setCategoryBitmask(c.categoryA);
    shapeA->setCollisionBitmask(c.collisionA);
    shapeA->setContactTestBitmask(c.testA);
    shapeA->setGroup(c.groupA);
    shapeB->setCategoryBitmask(c.categoryB);
    shapeB->setCollisionBitmask(c.collisionB);
    shapeB->setContactTestBitmask(c.testB);
    shapeB->setGroup(c.groupB);
    recordContacts();

    stepFrames(10);

    const float distance = (b->getPosition() - a->getPosition()).length();
    // The centres start 5 apart while the radii add up to 20. Colliding balls are pushed well past
    // 6, and passing ones stay at 5.
    EXPECT_EQ(distance > 6.0f, c.collides) << c.name << " distance " << distance;
    EXPECT_EQ(countContacts(Code::BEGIN), c.notified ? 1u : 0u) << c.name;
    if (c.notified && !c.collides) {
        // Chipmunk ignores the pair after a refused begin.
        EXPECT_EQ(contacts.size(), 1u) << c.name;
    }
    if (!c.notified) {
        EXPECT_TRUE(contacts.empty()) << c.name;
    }
}

constexpr int32_t kAll = PhysicsShape::kAllBits;

// Two cases by their bits: test mask 4 against category 2 gives 4 & 2 = 0, so there is no event
// although the other side agrees. Collision mask 2 against category 1 gives 2 & 1 = 0, so the
// balls pass through each other although the first side accepts everything. Groups 3 and 4 differ,
// so the masks decide again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsContactFilterTest,
    ::testing::Values(
        FilterCase{"defaults are silent", kAll, kAll, 0, 0, kAll, kAll, 0, 0, false, true},
        FilterCase{"both test", kAll, kAll, kAll, 0, kAll, kAll, kAll, 0, true, true},
        FilterCase{"one side tests nothing", kAll, kAll, kAll, 0, kAll, kAll, 0, 0, false, true},
        FilterCase{"test mask misses the category", 1, kAll, 4, 0, 2, kAll, kAll, 0, false, true},
        FilterCase{"collision mask excludes", 1, kAll, kAll, 0, 2, 2, kAll, 0, true, false},
        FilterCase{"positive group beats masks", 1, 0, kAll, 3, 2, 0, kAll, 3, true, true},
        FilterCase{"negative group beats masks", kAll, kAll, kAll, -3, kAll, kAll, kAll, -3, true, false},
        FilterCase{"different groups use masks", 1, 0, kAll, 3, 2, 0, kAll, 4, true, false},
        FilterCase{"silent and passing", 1, 0, 0, 0, 2, 0, 0, 0, false, false}));

TEST_F(PhysicsContactTest, BodiesJoinedWithCollisionOffNeverTouchNorReport) {
    world->setGravity(Vec2::ZERO);
    PhysicsBody* other = PhysicsBody::createCircle(10.0f);
    addBodyNode(other, Vec2(205.0f, 140.0f));
    // Both test masks are open, so the silence checked below comes from the joint and not from the
    // masks.
    other->getShapes().at(0)->setContactTestBitmask(PhysicsShape::kAllBits);
    PhysicsJointPin* joint = PhysicsJointPin::construct(ball, other, Vec2(202.0f, 140.0f));
    ASSERT_NE(joint, nullptr);
    EXPECT_FALSE(joint->isCollisionEnabled());
    world->addJoint(joint);
    recordContacts();

    stepFrames(20);

    EXPECT_TRUE(contacts.empty());
    // Overlapping circles that collided would be pushed apart towards 20; the joined ones keep
    // their first distance of 5.
    EXPECT_NEAR((other->getPosition() - ball->getPosition()).length(), 5.0f, 0.01f);
}

TEST_F(PhysicsContactTest, ABodyRemovedByAListenerLeavesTheSpaceAfterTheStep) {
    recordContacts([this](PhysicsContact* contact) {
        if (contact->getEventCode() == Code::BEGIN) {
            // Runs inside the step, so the world only notes the removal, and the space still holds
            // the body on the next line.
            world->removeBody(ball);
            // Chipmunk forbids the change while it steps.
            EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), ball->getChipmunkBody()));
        }
    });
    int frames = 0;
    // Stops right after the frame that brought the contact, so the state before the following
    // update can be checked. The limit keeps a missing contact from looping forever.
    while (countContacts(Code::BEGIN) == 0 && frames < 120) {
        world->update(1.0f / 60.0f);
        ++frames;
    }
    ASSERT_EQ(countContacts(Code::BEGIN), 1u);
    EXPECT_EQ(ball->getWorld(), nullptr);
    world->update(1.0f / 60.0f);
    // The update after the removal has carried it out, and taking the body out also closed the
    // open contact with a separate event.
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), ball->getChipmunkBody()));
    EXPECT_EQ(contacts.back().code, Code::SEPARATE);
}

// The world dies with a removal still waiting: the shapes must leave its
// space first (the sanitizer sees any use of the freed space).
TEST_F(PhysicsContactTest, AWorldDyingWithAWaitingRemovalFreesCleanly) {
    recordContacts([this](PhysicsContact* contact) {
        if (contact->getEventCode() == Code::BEGIN) {
            world->removeBody(ball);
        }
    });
    for (int i = 0; i < 120 && countContacts(Code::BEGIN) == 0; ++i) {
        world->update(1.0f / 60.0f);
    }
    ASSERT_EQ(countContacts(Code::BEGIN), 1u);
    // The body is read after its scene is gone, so the test needs its own reference.
    ball->retain();
    director->getEventDispatcher()->removeEventListener(listener);
    // The listener has just been removed, so the fixture must not keep pointing at it.
    listener = nullptr;
    scene->onExit();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the scene dies here
    // Gives the fixture a live scene again. Its world pointer still names the world that died with
    // the old scene, so it must not be used after this.
    scene = Scene::create();
    scene->retain();
    EXPECT_EQ(ball->getWorld(), nullptr);
    // Checked in Chipmunk as well, because a body that still named the freed space would touch it
    // when released.
    EXPECT_EQ(cpBodyGetSpace(ball->getChipmunkBody()), nullptr);
    ball->release();
}

TEST_F(PhysicsContactTest, ABodyAddedByAListenerJoinsTheSpaceAtTheNextUpdate) {
    PhysicsBody* added = nullptr;
    recordContacts([&](PhysicsContact* contact) {
        // The null test makes sure that only the first contact adds a body.
        if (contact->getEventCode() == Code::BEGIN && added == nullptr) {
            added = PhysicsBody::createCircle(3.0f);
            addBodyNode(added, Vec2(400.0f, 400.0f));
        }
    });
    for (int i = 0; i < 120 && added == nullptr; ++i) {
        world->update(1.0f / 60.0f);
    }
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getWorld(), world);
    // The listener ran in the middle of the step, so the body belongs to the world already but has
    // to wait for the next update to enter the space.
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), added->getChipmunkBody()));
    world->update(1.0f / 60.0f);
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), added->getChipmunkBody()));
}

}  // namespace
}  // namespace lark

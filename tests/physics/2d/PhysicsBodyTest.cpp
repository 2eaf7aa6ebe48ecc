/*
 * Checks how a PhysicsBody and its node keep each other's position, rotation and scale through a
 * Chipmunk body, and how bodies and shapes are owned. Most tests build a body, attach it to a node
 * in the fixture's scene, then drive the world with update or stepFrames. An update of zero
 * seconds carries node changes into the physics side without letting time pass, so exact values
 * can be compared after it. Getters such as getWorld and getBody change at once, while Chipmunk's
 * space takes in new shapes at the next update.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lark/base/math/Mat4.h"
#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsShapeCircle.h"
#include "lark/physics/2d/PhysicsShapeEdgeSegment.h"
#include "lark/physics/2d/PhysicsShapePolygon.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/scene/Component.h"
#include "tests/physics/2d/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::PhysicsSceneTest;

constexpr double kPi = 3.141592653589793;

class PhysicsBodyTest : public PhysicsSceneTest {};

// The expected rotation is the Chipmunk angle in degrees with its sign turned, minus the body's
// offset and the parent's rotation. For a quarter turn under a parent at 30 this gives -90 - 0 -
// 30 = -120.
struct RotationCase {
    double angle;
    float rotationOffset;
    float parentRotation;
    float nodeRotation;
};

class PhysicsBodyRotationTest : public PhysicsSceneTest,
                                public ::testing::WithParamInterface<RotationCase> {};

// Calls syncToNode directly with an identity parent matrix, so no world or step is involved and
// the rotation formula stands alone.
TEST_P(PhysicsBodyRotationTest, TheChipmunkAngleBecomesTheNodeRotation) {
    const RotationCase& c = GetParam();
    PhysicsBody* body = PhysicsBody::create();
    Node* node = Node::create();
    node->setPhysicsBody(body);
    body->setRotationOffset(c.rotationOffset);
    // Written straight into Chipmunk and after the offset, so the case's angle is what syncToNode
    // finds, whatever the offset setter did to the body.
    cpBodySetAngle(body->getChipmunkBody(), c.angle);

    body->syncToNode(Mat4::IDENTITY, c.parentRotation);

    EXPECT_FLOAT_EQ(node->getRotation(), c.nodeRotation);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsBodyRotationTest,
                         ::testing::Values(RotationCase{kPi / 2.0, 0.0f, 0.0f, -90.0f},
                                           RotationCase{kPi / 2.0, 0.0f, 30.0f, -120.0f},
                                           RotationCase{-kPi, 0.0f, 0.0f, 180.0f},
                                           RotationCase{0.0, 15.0f, 0.0f, -15.0f}));

// The first comparison is exact because the angle has not changed between the reads. One radian in
// Chipmunk reads as about -57.3 degrees here, with the sign turned.
TEST_F(PhysicsBodyTest, ReadingTheRotationTwiceWithoutAChangeGivesTheSameValue) {
    PhysicsBody* body = PhysicsBody::create();
    cpBodySetAngle(body->getChipmunkBody(), 1.0);
    const float first = body->getRotation();
    EXPECT_EQ(body->getRotation(), first);
    EXPECT_FLOAT_EQ(first, static_cast<float>(-180.0 / kPi));
}

TEST_F(PhysicsBodyTest, ANodeRotationSurvivesTheTripThroughChipmunk) {
    PhysicsBody* body = PhysicsBody::createBox(Size(10.0f, 10.0f));
    Node* node = addBodyNode(body, Vec2(300.0f, 300.0f));
    // Without gravity nothing moves or turns the box, so a changed rotation could only come from
    // the conversion itself.
    world->setGravity(Vec2::ZERO);
    node->setRotation(33.3f);
    stepFrames(5);
    // The comparison is exact on purpose: 33.3 degrees becomes about -0.5812 radians, and a plain
    // conversion back could differ in the last bits. Five frames would also show an error that
    // builds up.
    EXPECT_EQ(node->getRotation(), 33.3f);
    EXPECT_NEAR(cpBodyGetAngle(body->getChipmunkBody()), -33.3 * kPi / 180.0, 1e-6);
}

// Two equal boxes differ only in their node's anchor. The centred node shares its position with
// the body; the other has its position at the lower left corner, 10 units from the body on both
// axes.
TEST_F(PhysicsBodyTest, ACentredNodeFollowsItsBodyAndAnotherAnchorKeepsItsOffset) {
    PhysicsBody* centred = PhysicsBody::createBox(Size(20.0f, 20.0f));
    Node* centredNode = Node::create();
    centredNode->setContentSize(Size(20.0f, 20.0f));
    centredNode->setAnchorPoint(Vec2(0.5f, 0.5f));
    centredNode->setPosition(100.0f, 400.0f);
    centredNode->setPhysicsBody(centred);
    scene->addChild(centredNode);

    PhysicsBody* cornered = PhysicsBody::createBox(Size(20.0f, 20.0f));
    Node* corneredNode = Node::create();
    corneredNode->setContentSize(Size(20.0f, 20.0f));
    corneredNode->setAnchorPoint(Vec2::ZERO);
    corneredNode->setPosition(200.0f, 400.0f);
    corneredNode->setPhysicsBody(cornered);
    scene->addChild(corneredNode);

    world->update(0.0f);
    // The body sits at the content's centre in both cases.
    EXPECT_EQ(centred->getPosition(), Vec2(100.0f, 400.0f));
    // Half the content size is added to the corner: 200 + 10 and 400 + 10.
    EXPECT_EQ(cornered->getPosition(), Vec2(210.0f, 410.0f));

    stepFrames(30);
    EXPECT_LT(centred->getPosition().y, 400.0f);
    EXPECT_FLOAT_EQ(centredNode->getPositionY(), centred->getPosition().y);
    // The fall is vertical, so x must come back as exactly the corner, with the 10 units taken off
    // again.
    EXPECT_FLOAT_EQ(corneredNode->getPositionX(), 200.0f);
    EXPECT_NEAR(corneredNode->getPositionY(), cornered->getPosition().y - 10.0f, 1e-3);
}

TEST_F(PhysicsBodyTest, APositionThatPlacesTheCornerStaysPut) {
    // With the anchor ignored for the position, the centre is not the
    // position even at anchor (0.5, 0.5); a body at rest must not move it.
    PhysicsBody* body = PhysicsBody::createBox(Size(40.0f, 40.0f));
    // A static body is not pulled by gravity, so any drift of the node would come from copying
    // positions back and forth.
    body->setDynamic(false);
    Node* node = Node::create();
    node->setContentSize(Size(40.0f, 40.0f));
    node->setIgnoreAnchorPointForPosition(true);
    node->setPosition(100.0f, 100.0f);
    node->setPhysicsBody(body);
    scene->addChild(node);

    stepFrames(5);

    // The position names the corner, so the centre lies half the content further: 100 + 20 on both
    // axes.
    EXPECT_EQ(body->getPosition(), Vec2(120.0f, 120.0f));
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-4);
}

// The parent moves, turns and scales its child, so the sync must apply the parent's transform on
// the way to the body and undo it on the way back. The static body makes the node's local position
// and rotation the expected result.
TEST_F(PhysicsBodyTest, ABodyUnderATransformedParentKeepsItsNodeInPlace) {
    Node* parent = Node::create();
    parent->setPosition(300.0f, 200.0f);
    parent->setRotation(30.0f);
    parent->setScale(2.0f);
    scene->addChild(parent);
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    body->setDynamic(false);
    Node* node = addBodyNode(body, Vec2(10.0f, 20.0f), parent);

    stepFrames(3);

    // From here on this local hides the fixture's member of the same name, so the world can no
    // longer be stepped by that name in this test.
    const Vec2 world = parent->convertToWorldSpace(Vec2(10.0f, 20.0f));
    EXPECT_NEAR(body->getPosition().x, world.x, 1e-3);
    EXPECT_NEAR(body->getPosition().y, world.y, 1e-3);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20.0f, 1e-4);
    EXPECT_NEAR(node->getRotation(), 0.0f, 1e-4);
    // The accumulated scale of 2 reached the shape.
    EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(body->getShapes().at(0)->getChipmunkShapes()[0]), 10.0);
}

// The scale applies to the unscaled size. Width 10 times 3 gives a half width of 15, and height 20
// times 0.5 gives a half height of 5; the minus sign only mirrors the box.
TEST_F(PhysicsBodyTest, ScalingANodeRebuildsItsShapes) {
    PhysicsBody* body = PhysicsBody::createBox(Size(10.0f, 20.0f));
    Node* node = addBodyNode(body, Vec2(100.0f, 100.0f));
    node->setScaleX(3.0f);
    node->setScaleY(-0.5f);
    world->update(0.0f);
    cpShape* shape = body->getShapes().at(0)->getChipmunkShapes()[0];
    ASSERT_EQ(cpPolyShapeGetCount(shape), 4);
    // Absolute values are compared because the signs depend on which corner a vertex is, and the
    // order of the corners is not part of the test.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(cpPolyShapeGetVert(shape, i).x), 15.0, 1e-6);
        EXPECT_NEAR(std::fabs(cpPolyShapeGetVert(shape, i).y), 5.0, 1e-6);
    }

    // A zero scale keeps the last usable geometry.
    node->setScale(0.0f);
    world->update(0.0f);
    // Read through the pointer fetched before the zero scale, so the Chipmunk shape must also not
    // have been replaced by that update.
    EXPECT_EQ(cpPolyShapeGetCount(shape), 4);
    EXPECT_NEAR(std::fabs(cpPolyShapeGetVert(shape, 0).x), 15.0, 1e-6);
}

// Follows one node through replacing, leaving the scene, coming back, removal by component name
// and setting null. After each change the node's pointer, the body's world and the world's list
// must agree.
TEST_F(PhysicsBodyTest, SetPhysicsBodyAttachesDetachesAndFollowsTheScene) {
    Node* node = Node::create();
    PhysicsBody* first = PhysicsBody::createCircle(5.0f);
    node->setPhysicsBody(first);
    EXPECT_EQ(node->getPhysicsBody(), first);
    EXPECT_EQ(node->getComponent(PhysicsBody::kComponentName), first);
    EXPECT_EQ(first->getWorld(), nullptr);  // not in a running scene yet

    scene->addChild(node);
    EXPECT_EQ(first->getWorld(), world);

    PhysicsBody* second = PhysicsBody::createCircle(5.0f);
    // The node gives up the first body when it gets the second, and the test still reads the first
    // afterwards, so it holds a reference of its own.
    first->retain();
    node->setPhysicsBody(second);
    EXPECT_EQ(node->getPhysicsBody(), second);
    EXPECT_EQ(first->getWorld(), nullptr);
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(second->getWorld(), world);
    ASSERT_EQ(world->getAllBodies().size(), 1u);
    EXPECT_EQ(world->getAllBodies().at(0), second);
    first->release();

    // Brings the second body into Chipmunk's space, so that the check after the removal has
    // something to prove.
    world->update(0.0f);
    node->removeFromParent();
    EXPECT_EQ(second->getWorld(), nullptr);
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), second->getChipmunkBody()));

    scene->addChild(node);
    EXPECT_EQ(second->getWorld(), world);
    // Removed as a plain component: the node must not keep pointing at it.
    second->retain();
    node->removeComponent(PhysicsBody::kComponentName);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
    node->setPhysicsBody(second);
    EXPECT_EQ(node->getPhysicsBody(), second);
    EXPECT_EQ(second->getWorld(), world);
    second->release();
    node->setPhysicsBody(nullptr);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
}

// A refused call must leave both sides alone: the second node stays without a body, and the first
// keeps its own.
TEST_F(PhysicsBodyTest, ABodyOfAnotherNodeIsRefused) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f);
    Node* owner = addBodyNode(body, Vec2(10.0f, 10.0f));
    Node* thief = Node::create();
    test::LogCapture capture;
    thief->setPhysicsBody(body);
    EXPECT_TRUE(capture.contains("Node::setPhysicsBody: the body belongs to another node"));
    EXPECT_EQ(thief->getPhysicsBody(), nullptr);
    EXPECT_EQ(owner->getPhysicsBody(), body);
    EXPECT_EQ(body->getOwner(), owner);
}

TEST_F(PhysicsBodyTest, AShapeAddedToABodyInTheWorldReachesTheSpaceAtTheNextUpdate) {
    PhysicsBody* body = PhysicsBody::create();
    addBodyNode(body, Vec2(100.0f, 100.0f));
    world->update(0.0f);
    PhysicsShape* shape = PhysicsShapeCircle::create(4.0f);
    ASSERT_TRUE(body->addShape(shape));
    EXPECT_EQ(shape->getBody(), body);
    // The body already lists the shape, but the space takes it in only at the next update. Outside
    // a step, removal does not wait, as the checks below show.
    EXPECT_FALSE(cpSpaceContainsShape(world->getSpace(), shape->getChipmunkShapes()[0]));
    world->update(0.0f);
    EXPECT_TRUE(cpSpaceContainsShape(world->getSpace(), shape->getChipmunkShapes()[0]));

    // Keeps the shape readable after the body lets go of it. The second removeShape then finds
    // nothing to remove and returns false.
    shape->retain();
    ASSERT_TRUE(body->removeShape(shape));
    EXPECT_FALSE(cpSpaceContainsShape(world->getSpace(), shape->getChipmunkShapes()[0]));
    EXPECT_EQ(shape->getBody(), nullptr);
    EXPECT_FALSE(body->removeShape(shape));
    shape->release();
}

TEST_F(PhysicsBodyTest, AShapeBelongsToOneBody) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::create();
    test::LogCapture capture;
    EXPECT_FALSE(b->addShape(a->getShapes().at(0)));
    EXPECT_FALSE(b->addShape(nullptr));
    // One message for the shape that already has a body and one for null.
    EXPECT_EQ(capture.count(), 2u);
    EXPECT_TRUE(b->getShapes().empty());
}

TEST_F(PhysicsBodyTest, InvalidGeometryAndMassAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three points on one straight line enclose no area, so they make no polygon although the
    // count is sufficient.
    const Vec2 line[3] = {Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f), Vec2(2.0f, 2.0f)};
    const Vec2 two[2] = {Vec2(0.0f, 0.0f), Vec2(1.0f, 0.0f)};
    test::LogCapture capture;
    EXPECT_EQ(PhysicsShapeCircle::create(0.0f), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(nan), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(-2.0f), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(line, 3), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(two, 2), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(nullptr, 4), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::createBox(Size(0.0f, 10.0f)), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeSegment::create(Vec2(nan, 0.0f), Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeSegment::create(Vec2::ZERO, Vec2(1.0f, 0.0f), -1.0f), nullptr);
    EXPECT_EQ(PhysicsBody::create(0.0f), nullptr);
    EXPECT_EQ(PhysicsBody::create(1.0f, -1.0f), nullptr);
    EXPECT_EQ(PhysicsBody::createCircle(5.0f, nan), nullptr);
    // One message for each of the twelve refused calls above. A new refused case must raise this
    // number, and the setters below are left out because they run later.
    EXPECT_EQ(capture.count(), 12u);

    PhysicsBody* body = PhysicsBody::create(2.0f, 3.0f);
    // Setters cannot return null like the factories, so bad values are dropped and the earlier
    // ones stay: mass 2 and zero velocity.
    body->setMass(-1.0f);
    body->setVelocity(Vec2(nan, 0.0f));
    EXPECT_EQ(body->getMass(), 2.0f);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
}

TEST_F(PhysicsBodyTest, TurningStaticAndBackKeepsTheMass) {
    PhysicsBody* body = PhysicsBody::createCircle(5.0f, 3.0f);
    addBodyNode(body, Vec2(100.0f, 300.0f));
    world->update(0.0f);
    body->setDynamic(false);
    stepFrames(5);
    EXPECT_EQ(body->getPosition(), Vec2(100.0f, 300.0f));
    body->setDynamic(true);
    // Asks Chipmunk rather than getMass, since a mass remembered only by the PhysicsBody would not
    // make the body behave as before.
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body->getChipmunkBody()), 3.0);
    stepFrames(5);
    EXPECT_LT(body->getPosition().y, 300.0f);
}

}  // namespace
}  // namespace lark

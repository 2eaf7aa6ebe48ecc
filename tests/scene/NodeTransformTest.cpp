/*
 * Checks how a node turns its position, anchor, rotation, scale and skew into the matrix to its
 * parent, and how those matrices chain up to world space. The first tests use hand-computed
 * points. Later ones compare seeded random nodes with a matrix product built independently in
 * localByProducts, within a tolerance, or with the rotation and plain matrix products by equality.
 * ProbeNode opens the protected dirty flags, so that setters given unchanged values can be shown
 * to leave a cached matrix alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/scene/Node.h"
#include "tests/scene/NodeTestSupport.h"

namespace lark {
namespace {

// Exposes the dirty flags the setters raise.
class ProbeNode : public Node {
public:
    // The node belongs to the autorelease pool, which the fixture clears in TearDown. A test may
    // therefore hold the raw pointer to its end and must not delete it.
    static ProbeNode* create() {
        auto* node = new ProbeNode();
        node->autorelease();
        return node;
    }
    // True only while the three flags are raised together; a single clear flag makes it false.
    bool dirty() const { return _transformDirty && _inverseDirty && _transformUpdated; }
    // The getters are called for their side effect, bringing both cached matrices up to date;
    // their results are dropped. The third flag is lowered by hand, since no visit runs here.
    void clean() {
        getNodeToParentTransform();
        getParentToNodeTransform();
        _transformUpdated = false;
    }
};

class NodeTransformTest : public test::NodeFixture {};

// The tolerance is absolute. Around 10000 neighbouring floats lie about 0.001 apart, so at that
// size a coordinate has to match exactly.
void expectPoint(const Vec2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
}

// With y pointing up, a positive angle takes (1, 0) to (0, -1). setRotation writes both skew
// angles, which is why each reads 90 afterwards.
TEST_F(NodeTransformTest, ANinetyDegreeRotationTurnsClockwise) {
    Node* node = Node::create();
    node->setRotation(90.0f);
    expectPoint(applyTransformToPoint(Vec2(1.0f, 0.0f), node->getNodeToParentTransform()), 0.0f, -1.0f);
    EXPECT_EQ(node->getRotationSkewX(), 90.0f);
    EXPECT_EQ(node->getRotationSkewY(), 90.0f);
}

// The X skew is already 30 when setRotation(30) arrives, so the call counts as no change and the
// differing Y skew keeps its 10. getRotation answers with the X angle.
TEST_F(NodeTransformTest, SetRotationComparesOnlyTheXSkewAngle) {
    Node* node = Node::create();
    node->setRotationSkewX(30.0f);
    node->setRotationSkewY(10.0f);
    node->setRotation(30.0f);
    EXPECT_EQ(node->getRotationSkewY(), 10.0f);
    EXPECT_EQ(node->getRotation(), 30.0f);
}

// The anchor in points is 0.5 * (100, 50) = (50, 25), so the corner lies at (200 - 50, 100 - 25) =
// (150, 75). The anchor is set before the size, so the size setter has to recompute the points.
TEST_F(NodeTransformTest, TheAnchorPlacesTheCornerUnlessIgnored) {
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setContentSize(Size(100.0f, 50.0f));
    node->setPosition(200.0f, 100.0f);
    EXPECT_EQ(node->getAnchorPointInPoints(), Vec2(50.0f, 25.0f));
    expectPoint(applyTransformToPoint(Vec2(), node->getNodeToParentTransform()), 150.0f, 75.0f);
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 150.0f);
    EXPECT_FLOAT_EQ(box.origin.y, 75.0f);
    EXPECT_FLOAT_EQ(box.size.width, 100.0f);

    node->setIgnoreAnchorPointForPosition(true);
    expectPoint(applyTransformToPoint(Vec2(), node->getNodeToParentTransform()), 200.0f, 100.0f);
}

// The child's corner is at (150, 75) in its parent; doubling and shifting by (10, 20) gives (310,
// 170). The AR variants measure from the anchor instead, at (200, 100) in the parent and so (410,
// 220) in the world.
TEST_F(NodeTransformTest, ConversionsChainTheAncestors) {
    Node* parent = Node::create();
    parent->setPosition(10.0f, 20.0f);
    parent->setScale(2.0f);
    Node* child = Node::create();
    parent->addChild(child);
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setContentSize(Size(100.0f, 50.0f));
    child->setPosition(200.0f, 100.0f);

    expectPoint(child->convertToWorldSpace(Vec2()), 10.0f + 2.0f * 150.0f, 20.0f + 2.0f * 75.0f);
    expectPoint(child->convertToWorldSpaceAR(Vec2()), 10.0f + 2.0f * 200.0f, 20.0f + 2.0f * 100.0f);
    expectPoint(child->convertToNodeSpace(Vec2(310.0f, 170.0f)), 0.0f, 0.0f);
    expectPoint(child->convertToNodeSpaceAR(Vec2(410.0f, 220.0f)), 0.0f, 0.0f);

    const AffineTransform affine = child->getNodeToWorldAffineTransform();
    expectPoint(pointApplyAffineTransform(Vec2(), affine), 310.0f, 170.0f);
    expectPoint(pointApplyAffineTransform(Vec2(310.0f, 170.0f), child->getWorldToNodeAffineTransform()), 0.0f,
                0.0f);
    // Up to (not including) the parent: the local matrix alone.
    EXPECT_EQ(child->getNodeToParentTransform(parent), child->getNodeToParentTransform());
    expectPoint(applyTransformToPoint(Vec2(150.0f, 75.0f), child->getParentToNodeTransform()), 0.0f, 0.0f);
}

// The setter only stores the fraction, so the position still reads zero until a visit multiplies
// it by the parent's size: 0.5 * (400, 300) = (200, 150).
TEST_F(NodeTransformTest, NormalizedPositionResolvesAtTheNextVisit) {
    Node* parent = Node::create();
    parent->setContentSize(Size(400.0f, 300.0f));
    Node* child = Node::create();
    parent->addChild(child);
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getPosition(), Vec2());
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(200.0f, 150.0f));
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[12], 200.0f);

    // An absolute position cancels the normalized mode.
    child->setPosition(1.0f, 2.0f);
    // If the child still followed its fraction, this size would move it to (400, 300) at the next
    // visit.
    parent->setContentSize(Size(800.0f, 600.0f));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getPosition(), Vec2(1.0f, 2.0f));
}

TEST_F(NodeTransformTest, UnchangedValuesMarkNothing) {
    ProbeNode* node = ProbeNode::create();
    node->setContentSize(Size(10.0f, 10.0f));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPositionNormalized(Vec2(0.25f, 0.25f));
    node->setScale(2.0f);
    node->clean();
    ASSERT_FALSE(node->dirty());

    // In single precision these offsets round away: floats just above 0.5 are about 6e-8 apart, so
    // 0.5 + 1e-8 is 0.5 again.
    const float tiny = 1e-8f;
    node->setContentSize(Size(10.0f + tiny * 10.0f, 10.0f));
    node->setAnchorPoint(Vec2(0.5f + tiny, 0.5f));
    node->setPositionNormalized(Vec2(0.25f + tiny, 0.25f));
    node->setScale(2.0f);
    node->setScale(2.0f, 2.0f);
    node->setRotation(0.0f);
    node->setSkewX(0.0f);
    node->setVisible(true);
    node->setIgnoreAnchorPointForPosition(false);
    EXPECT_FALSE(node->dirty());

    // Hiding leaves the cached matrices valid; showing the node again is what raises the flags.
    node->setVisible(false);
    EXPECT_FALSE(node->dirty());
    node->setVisible(true);
    EXPECT_TRUE(node->dirty());
}

TEST_F(NodeTransformTest, ScaleAndQuaternionAccessors) {
    Node* node = Node::create();
    node->setScale(2.0f, 3.0f);
    EXPECT_EQ(node->getScale(), 2.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);

    node->setRotation3D(Vec3(10.0f, 20.0f, 30.0f));
    node->setRotationQuat(Quaternion());
    EXPECT_EQ(node->getRotation3D(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(node->getRotationSkewY(), 0.0f);
    // The angle comes back as negative zero. An equality check cannot tell it from zero, so the
    // sign bit is read.
    EXPECT_TRUE(std::signbit(node->getRotation()));

    node->setRotation3D(Vec3(0.0f, 0.0f, 90.0f));
    const Quaternion q = node->getRotationQuat();
    // Clockwise rotation is a negative turn about z, so 90 degrees gives z = sin(-45°) and w =
    // cos(-45°).
    EXPECT_NEAR(q.z, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

// Skew adds tan(45°) * y = 1 to x and keeps y, so (0, 1) goes to (1, 1). A rotation skew turns one
// axis alone: the Y axis lands on (1, 0), where the X axis already points.
TEST_F(NodeTransformTest, SkewAndRotationSkewShearTheMatrix) {
    Node* node = Node::create();
    node->setSkewX(45.0f);
    expectPoint(applyTransformToPoint(Vec2(0.0f, 1.0f), node->getNodeToParentTransform()), 1.0f, 1.0f);

    Node* rotated = Node::create();
    rotated->setRotationSkewX(90.0f);  // only the Y axis turns: x' = y
    expectPoint(applyTransformToPoint(Vec2(0.0f, 1.0f), rotated->getNodeToParentTransform()), 1.0f, 0.0f);
    expectPoint(applyTransformToPoint(Vec2(1.0f, 0.0f), rotated->getNodeToParentTransform()), 1.0f, 0.0f);
}

TEST_F(NodeTransformTest, AdditionalTransformStaysUntilAPropertyChanges) {
    Node* node = Node::create();
    node->setPosition(5.0f, 0.0f);
    Mat4 extra;
    Mat4::createTranslation(0.0f, 7.0f, 0.0f, &extra);
    node->setAdditionalTransform(extra);
    expectPoint(applyTransformToPoint(Vec2(), node->getNodeToParentTransform()), 5.0f, 7.0f);

    // Passing null drops the extra matrix but does not mark the node dirty, so the cached result
    // keeps the 7 until setPosition forces a rebuild.
    node->setAdditionalTransform(nullptr);
    expectPoint(applyTransformToPoint(Vec2(), node->getNodeToParentTransform()), 5.0f, 7.0f);
    node->setPosition(6.0f, 0.0f);
    expectPoint(applyTransformToPoint(Vec2(), node->getNodeToParentTransform()), 6.0f, 0.0f);

    Mat4 fixed;
    Mat4::createTranslation(1.0f, 1.0f, 0.0f, &fixed);
    // A matrix set directly replaces the cached one and is not decomposed: the position keeps its
    // earlier value.
    node->setNodeToParentTransform(fixed);
    EXPECT_EQ(node->getNodeToParentTransform(), fixed);
    EXPECT_EQ(node->getPosition(), Vec2(6.0f, 0.0f));
}

TEST_F(NodeTransformTest, WorldTransformsOfAVeryDeepTreeDoNotRecurse) {
    Node* root = Node::create();
    Node* tip = root;
    for (int i = 0; i < 10000; ++i) {
        Node* child = Node::create();
        // Steps of 1 and 0.5 are exact in binary, so 10000 of them add up without rounding error
        // to (10000, 5000).
        child->setPosition(1.0f, 0.5f);
        tip->addChild(child);
        tip = child;
    }
    expectPoint(tip->convertToWorldSpace(Vec2()), 10000.0f, 5000.0f);
    expectPoint(tip->convertToNodeSpace(Vec2(10000.0f, 5000.0f)), 0.0f, 0.0f);
    expectPoint(pointApplyAffineTransform(Vec2(), tip->getNodeToWorldAffineTransform()), 10000.0f, 5000.0f);
}

// The local matrix written out as the product it stands for: translation,
// the rotation of the node's quaternion, scale, skew, then the anchor.
Mat4 localByProducts(const Node* node) {
    Vec2 position = node->getPosition();
    const Vec2 anchor = node->getAnchorPointInPoints();
    // Adding the anchor here offsets the final shift by -anchor. Rotation and scale still pivot on
    // the anchor, and an unturned, unscaled node has its corner at its position.
    if (node->isIgnoreAnchorPointForPosition()) {
        position += anchor;
    }
    Mat4 translation;
    Mat4::createTranslation(position.x, position.y, node->getPositionZ(), &translation);
    Mat4 rotation;
    Mat4::createRotation(node->getRotationQuat(), &rotation);
    Mat4 scale;
    // Only the diagonal is written, which relies on a new Mat4 being the identity.
    scale.m[0] = node->getScaleX();
    scale.m[5] = node->getScaleY();
    scale.m[10] = node->getScaleZ();
    const float degToRad = 0.017453292f;
    Mat4 skew;
    skew.m[1] = std::tan(node->getSkewY() * degToRad);
    skew.m[4] = std::tan(node->getSkewX() * degToRad);
    Mat4 unanchor;
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &unanchor);
    // The rightmost factor acts on a point first: the anchor moves to the origin, then skew, scale
    // and rotation apply, and the translation comes last.
    return translation * rotation * scale * skew * unanchor;
}

// The tolerance grows with the expected element but never drops below 2e-5: an element of 1000 may
// be off by 0.02. A failed assertion leaves only this helper, so the caller's loop goes on.
void expectNear(const Mat4& actual, const Mat4& expected, int which) {
    for (int e = 0; e < 16; ++e) {
        const float tolerance = 2e-5f * std::max(1.0f, std::fabs(expected.m[e]));
        ASSERT_NEAR(actual.m[e], expected.m[e], tolerance) << "case " << which << " element " << e;
    }
}

TEST_F(NodeTransformTest, PlanarLocalMatricesMatchTheGeneralProduct) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    std::uniform_real_distribution<float> factor(-3.0f, 3.0f);
    std::uniform_real_distribution<float> shear(-60.0f, 60.0f);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    // The case number, not the generator, picks the mix of features, and the differing moduli make
    // them overlap. Every eighth case uses a multiple of 90 degrees; case 8, for example, gives 90
    // * 3 = 270.
    for (int i = 0; i < 400; ++i) {
        Node* node = Node::create();
        node->setContentSize(Size(fraction(rng) * 200.0f, fraction(rng) * 200.0f));
        node->setAnchorPoint(Vec2(fraction(rng), fraction(rng)));
        node->setPosition(coordinate(rng), coordinate(rng));
        node->setPositionZ(i % 4 == 0 ? coordinate(rng) : 0.0f);
        node->setRotation(i % 8 == 0 ? 90.0f * static_cast<float>(i % 5) : angle(rng));
        if (i % 3 != 0) {
            node->setScaleX(factor(rng));
            node->setScaleY(factor(rng));
        }
        if (i % 5 == 1) {
            node->setSkewX(shear(rng));
            node->setSkewY(shear(rng));
        }
        node->setIgnoreAnchorPointForPosition(i % 7 == 3);
        expectNear(node->getNodeToParentTransform(), localByProducts(node), i);
    }
}

// Without scale, skew or content size the local matrix is just rotation plus translation, so it is
// compared by equality. A change to the planar path must keep giving the same floats as
// createRotation.
TEST_F(NodeTransformTest, APlanarTurnGivesTheQuaternionsMatrixExactly) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    for (int i = 0; i < 200; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i), -3.5f * static_cast<float>(i));
        node->setRotation(angle(rng));
        Mat4 expected;
        Mat4::createRotation(node->getRotationQuat(), &expected);
        expected.m[12] = node->getPosition().x;
        expected.m[13] = node->getPosition().y;
        ASSERT_EQ(node->getNodeToParentTransform(), expected) << "case " << i;
    }
}

TEST_F(NodeTransformTest, NonPlanarRotationsStillMatchTheGeneralProduct) {
    // Turned out of the plane or by a rotation skew: the general path.
    Node* tilted = Node::create();
    tilted->setPosition(40.0f, -12.0f);
    tilted->setRotation3D(Vec3(30.0f, -15.0f, 72.0f));
    tilted->setScale(1.5f, 0.5f);
    expectNear(tilted->getNodeToParentTransform(), localByProducts(tilted), 0);

    Node* skewed = Node::create();
    // localByProducts has no factor for unequal rotation skews, so this node is checked by a
    // point.
    skewed->setRotationSkewX(90.0f);
    expectPoint(applyTransformToPoint(Vec2(0.0f, 1.0f), skewed->getNodeToParentTransform()), 1.0f, 0.0f);
}

TEST_F(NodeTransformTest, TheModelViewIsTheProductWithTheParentsMatrix) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
    Mat4 perspective;
    Mat4::createPerspective(60.0f, 1.5f, 1.0f, 1000.0f, &perspective);
    for (int i = 0; i < 200; ++i) {
        Node* parent = Node::create();
        parent->setPosition(coordinate(rng), coordinate(rng));
        parent->setRotation(angle(rng));
        parent->setScale(0.5f + static_cast<float>(i % 4));
        Node* child = Node::create();
        child->setContentSize(Size(8.0f, 8.0f));
        child->setAnchorPoint(Vec2(0.5f, 0.5f));
        child->setPosition(coordinate(rng), coordinate(rng));
        child->setRotation(angle(rng));
        // Every fourth child is also tilted about x, so the product is tested with local matrices
        // that are not planar.
        if (i % 4 == 0) {
            child->setRotation3D(Vec3(angle(rng), 0.0f, angle(rng)));
        }
        // Flat parents take the planar product, the others the full one;
        // both give what the plain product gives.
        const Mat4 parentMatrix = i % 3 == 0 ? perspective * parent->getNodeToParentTransform()
                                             : parent->getNodeToParentTransform();
        // The two nodes are never linked; the parent only supplies a matrix, which goes straight
        // to transform.
        ASSERT_EQ(child->transform(parentMatrix), parentMatrix * child->getNodeToParentTransform()) << i;
    }
}

}  // namespace
}  // namespace lark

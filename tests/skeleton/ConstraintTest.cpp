// IK, transform and path constraints against results worked out by hand:
// reaching targets in both IK branches, the transform constraint's mixes,
// and bones placed along straight paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/Skeleton.h"
#include "tests/skeleton/support/SkeletonFromJson.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Builds small skeletons from JSON text, poses them and compares the bones' world matrices with
// values that can be worked out on paper. twoBoneChain and straightPath assemble the documents for
// the IK and path tests, while the transform and closed path tests use fixed texts. Most tests
// follow one order: construct SkeletonFromJson, assert ok(), call pose(), then read bones by name.
// The bones hold their constrained world values only after the pose. The parameterised path tests
// run each body twice, with constantSpeed off and on, and expect the same places from both.
constexpr float kTolerance = 1e-3f;

// The first matrix column (m00, m10) is the bone's x axis in the world, so its atan2 is the bone's
// direction; the factor is 180 / pi. The result lies in -180 to 180, and a positive scale does not
// change it: columns (0.6, 0.8) and (1.2, 1.6) both give 53.13.
float worldAngle(const skBone* bone) {
    return std::atan2(bone->m10, bone->m00) * 57.295776f;
}

// The bone's tip: its length along its own x axis.
void tip(const skBone* bone, float length, float* x, float* y) {
    // The length is in the bone's own units, so scale in the world matrix stretches it.
    skBone_localToWorld(bone, length, 0, x, y);
}

// A parent and child of length 10 reaching for "target"; the child sits at
// (childX, childY) in the parent's space.
std::string twoBoneChain(const std::string& parentScale, const std::string& target,
                         const std::string& child = "", const std::string& bend = "true") {
    // The arguments are pasted in as raw JSON members after a comma, so parentScale and target
    // must not be empty. An empty child means "x": 10, which puts the child at the parent's tip.
    // bend must be the bare word true or false.
    return R"({"bones": [{"name": "root"},
        {"name": "parent", "parent": "root", "length": 10, )" +
           parentScale + R"(},
        {"name": "child", "parent": "parent", "length": 10, )" +
           (child.empty() ? std::string(R"("x": 10)") : child) + R"(},
        {"name": "target", "parent": "root", )" +
           target + R"(}],
      "ik": [{"name": "reach", "bones": ["parent", "child"], "target": "target", "bendPositive": )" +
           bend + "}]}";
}

// The target is sqrt(144 + 64) = 14.42 away, within the chain's reach of 20, so both bends have an
// exact solution. The two solutions differ in their angles but share the tip, which is why the tip
// is compared.
TEST(IkConstraint, UniformParentReachesTheTargetEitherWay) {
    for (const char* bend : {"true", "false"}) {
        SkeletonFromJson s(twoBoneChain(R"("scaleX": 1, "scaleY": 1)", R"("x": 12, "y": 8)", "", bend));
        ASSERT_TRUE(s.ok()) << bend;
        s.pose();
        float x = 0, y = 0;
        tip(s.bone("child"), 10, &x, &y);
        EXPECT_NEAR(x, 12, kTolerance) << bend;
        EXPECT_NEAR(y, 8, kTolerance) << bend;
    }
}

// The target is 141.4 away and the chain only 20 long, so the tip cannot arrive. What can be
// checked is the direction: atan2(100, 100) is 45 degrees for both bones.
TEST(IkConstraint, OutOfReachThePairPointsStraightAtTheTarget) {
    SkeletonFromJson s(twoBoneChain(R"("scaleX": 1)", R"("x": 100, "y": 100)"));
    ASSERT_TRUE(s.ok());
    s.pose();
    EXPECT_NEAR(worldAngle(s.bone("parent")), 45, kTolerance);
    EXPECT_NEAR(worldAngle(s.bone("child")), 45, kTolerance);
}

TEST(IkConstraint, TooCloseTheChildFoldsBack) {
    // The cosine clamps to -1: the child points back along the parent.
    std::string json = twoBoneChain(R"("scaleX": 1)", R"("x": 1, "y": 0)");
    // Shortens the child to 2. The searched text is 21 characters long and matches only the child,
    // since the parent's length is followed by "scaleX". Lengths 10 and 2 reach distances from 8
    // to 12, and the target is at 1: the law of cosines gives (1 - 100 - 4) / 40 = -2.575, below
    // any real cosine.
    json.replace(json.find(R"("length": 10, "x": 10)"), 21, R"("length": 2, "x": 10)");
    SkeletonFromJson s(json);
    ASSERT_TRUE(s.ok());
    s.pose();
    // The half turn may come out as 180 or -180; the absolute value accepts both.
    const float turn = std::fabs(worldAngle(s.bone("child")) - worldAngle(s.bone("parent")));
    EXPECT_NEAR(turn, 180, kTolerance);
}

TEST(IkConstraint, NonUniformParentReachesWithTheChildOnItsXAxis) {
    // Parent scale (2, 1): the child's local y is left out (cy = 0).
    SkeletonFromJson s(
        twoBoneChain(R"("scaleX": 2, "scaleY": 1)", R"("x": 14, "y": 9)", R"("x": 5, "y": 3)"));
    // Under a parent scaled (2, 1) the child's 10 units measure between 10 and 20 in the world,
    // depending on its direction, so its tip moves on an ellipse and not on a circle.
    ASSERT_TRUE(s.ok());
    s.pose();
    const skBone* parent = s.bone("parent");
    const skBone* child = s.bone("child");
    float originX = 0, originY = 0;
    // The expected origin is the parent's local point (5, 0), not the (5, 3) of the document. With
    // scaleX 2 it lies 10 world units from the parent.
    skBone_localToWorld(parent, 5, 0, &originX, &originY);
    EXPECT_NEAR(child->worldX, originX, kTolerance);
    EXPECT_NEAR(child->worldY, originY, kTolerance);
    float x = 0, y = 0;
    tip(child, 10, &x, &y);
    // The target is 16.64 away, and the tip may miss it by 0.01 on each axis, ten times
    // kTolerance.
    EXPECT_NEAR(x, 14, 0.01);
    EXPECT_NEAR(y, 9, 0.01);
}

// Calls skIkConstraint_apply2 directly, because the parent's matrix has to be altered between the
// skeleton's update and the constraint.
TEST(IkConstraint, AlphaZeroRecomputesOnlyTheChild) {
    SkeletonFromJson s(twoBoneChain(R"("rotation": 30)", R"("x": 12, "y": 8)"));
    ASSERT_TRUE(s.ok());
    skSkeleton_updateWorldTransform(s.skeleton.get());
    skBone* parent = s.bone("parent");
    skBone* child = s.bone("child");
    // What the child's own local values give under the parent as it is.
    parent->m00 = 0.5f;
    // These values do not come from the parent's local rotation of 30, so a recomputed parent
    // would lose them and fail the comparison with parentBefore.
    parent->m10 = 0.25f;
    // A copy by value, as is expected below: the constraint writes into the bones themselves, and
    // a pointer would show the new values on both sides.
    const skBone parentBefore = *parent;
    skBone_updateWorldTransform(child);
    const skBone expected = *child;
    // Spoils the child's result, so a call that returned without doing anything would leave 99 and
    // fail.
    child->m00 = child->worldX = 99;
    // Target (12, 8), bend direction 1, alpha 0.
    skIkConstraint_apply2(parent, child, 12, 8, 1, 0);
    EXPECT_EQ(parent->m00, parentBefore.m00);
    EXPECT_EQ(parent->m10, parentBefore.m10);
    // Exact equality holds because both sides come from the same calculation on the same inputs.
    EXPECT_EQ(child->m00, expected.m00);
    EXPECT_EQ(child->worldX, expected.worldX);
}

// The target at (0, 10) lies at 90 degrees. The half turn for the negative scaleX makes that 270,
// which wraps to -90.
TEST(IkConstraint, NegativeScaleBoneTurnsHalfAroundFirst) {
    SkeletonFromJson s(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "scaleX": -1},
                                     {"name": "t", "parent": "root", "y": 10}],
                          "ik": [{"name": "one", "bones": ["b"], "target": "t"}]})");
    ASSERT_TRUE(s.ok());
    s.pose();
    const skBone* b = s.bone("b");
    // The flipped x axis points at the target: rotation -90 (270, wrapped).
    EXPECT_NEAR(b->appliedRotation, -90, kTolerance);
    // Rotation -90 with scaleX -1 gives the column (-cos(-90), -sin(-90)) = (0, 1), straight up
    // towards the target.
    EXPECT_NEAR(b->m00, 0, kTolerance);
    EXPECT_NEAR(b->m10, 1, kTolerance);
}

// Two constraints share one target but drive different bones, so one document serves both tests.
// "collapse" switches off every mix but scale, and "follow" leaves rotation and translation on.
// The mixes not named here must count as full for the expected values to hold.
constexpr const char* kTransformDocument = R"({"bones": [
    {"name": "root"},
    {"name": "target", "parent": "root", "x": 20, "y": 10, "rotation": 30, "scaleX": 2, "scaleY": 3},
    {"name": "flat", "parent": "root", "scaleX": 0},
    {"name": "free", "parent": "root", "x": -5}],
  "transform": [
    {"name": "collapse", "bones": ["flat"], "target": "target", "rotateMix": 0, "translateMix": 0, "shearMix": 0},
    {"name": "follow", "bones": ["free"], "target": "target", "x": 4, "rotation": 15, "scaleMix": 0, "shearMix": 0}]})";

TEST(TransformConstraint, ScaleMixKeepsACollapsedAxisCollapsed) {
    SkeletonFromJson s(kTransformDocument);
    ASSERT_TRUE(s.ok());
    s.pose();
    const skBone* flat = s.bone("flat");
    // The collapsed column has length 0, so dividing by it to find a scale ratio would give no
    // number. Exact comparison with 0 also fails on NaN.
    EXPECT_EQ(flat->m00, 0);
    EXPECT_EQ(flat->m10, 0);
    // The other axis takes the target's scale on its axis.
    EXPECT_NEAR(std::sqrt(flat->m01 * flat->m01 + flat->m11 * flat->m11), 3, kTolerance);
}

TEST(TransformConstraint, RotationAndPositionFollowTheTargetWithOffsets) {
    SkeletonFromJson s(kTransformDocument);
    ASSERT_TRUE(s.ok());
    s.pose();
    const skBone* free = s.bone("free");
    const skBone* target = s.bone("target");
    // The target's 30 degrees plus the constraint's offset of 15.
    EXPECT_NEAR(worldAngle(free), 45, kTolerance);
    float x = 0, y = 0;
    // The offset x of 4 is taken in the target's space, where scaleX 2 and the rotation apply to
    // it: (20 + 8 cos 30, 10 + 8 sin 30) = (26.93, 14).
    skBone_localToWorld(target, 4, 0, &x, &y);
    EXPECT_NEAR(free->worldX, x, kTolerance);
    EXPECT_NEAR(free->worldY, y, kTolerance);
}

// A straight path of the given length from the origin along (0.6, 0.8),
// its handles a third of the way along, with `extra` members for the
// constraint, the bones "b0" .. "b2" of length 10 under the root.
std::string straightPath(float length, const std::string& attachment, const std::string& constraint,
                         int bones = 3) {
    // (0.6, 0.8) has length 1, so d is a distance along the line: point(10) is "6, 8".
    auto point = [](float d) { return std::to_string(0.6f * d) + ", " + std::to_string(0.8f * d); };
    std::string names;
    std::string boneList;
    // With bones = 0 both lists stay empty, and the document has an empty "bones" array in its
    // path constraint.
    for (int i = 0; i < bones; ++i) {
        names += std::string(i ? ", " : "") + "\"b" + std::to_string(i) + "\"";
        boneList += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "root", "length": 10})";
    }
    // The six vertices are two path points, each as incoming handle, point, outgoing handle. With
    // handles at one and two thirds the cubic runs evenly: on a path of 100, the share 0.25 of the
    // curve lies at distance 25. That is why the same expected places hold with constantSpeed on
    // or off. The second entry of "lengths" is 0, as an open path has no closing curve.
    return std::string(R"({"bones": [{"name": "root"})") + boneList + R"(],
      "slots": [{"name": "s", "bone": "root", "attachment": "line"}],
      "path": [{"name": "along", "bones": [)" +
           names + R"(], "target": "s", )" + constraint + R"(}],
      "skins": {"default": {"s": {"line": {"type": "path", "vertexCount": 6, )" +
           attachment + R"(,
        "vertices": [)" +
           point(-10) + ", 0, 0, " + point(length / 3) + ", " + point(2 * length / 3) + ", " + point(length) +
           ", " + point(length + 10) + R"(],
        "lengths": [)" +
           std::to_string(length) + R"(, 0]}}}}})";
}

constexpr float kPathAngle = 53.130102f;  // atan2(0.8, 0.6)

// distance counts from the path's first point and is negative before it. On the 200 unit path,
// 0.0001 of the curve is 0.02 units, which the tolerance of 0.05 covers.
void expectOnLine(const skBone* bone, float distance) {
    // A place at a curve's very start is taken 0.0001 of the curve in.
    EXPECT_NEAR(bone->worldX, 0.6f * distance, 0.05) << bone->data->name;
    EXPECT_NEAR(bone->worldY, 0.8f * distance, 0.05) << bone->data->name;
}

// name becomes the test's suffix, and attachment is a JSON member that straightPath pastes into
// the path attachment.
struct PathCase {
    const char* name;
    const char* attachment;
};

class PathConstraintTest : public ::testing::TestWithParam<PathCase> {};

// Position 25 is the point (15, 20); -10 is (-6, -8), beyond the start but on the same line, so
// the angle is the same for both.
TEST_P(PathConstraintTest, TangentModePlacesOneBoneOnTheCurveOrBeforeIt) {
    // Before the start the bone follows the first point's outgoing handle.
    for (float position : {25.0f, -10.0f}) {
        SkeletonFromJson s(straightPath(
            100, GetParam().attachment,
            R"("positionMode": "fixed", "rotateMode": "tangent", "position": )" + std::to_string(position),
            1));
        ASSERT_TRUE(s.ok());
        s.pose();
        expectOnLine(s.bone("b0"), position);
        EXPECT_NEAR(worldAngle(s.bone("b0")), kPathAngle, 0.01) << position;
    }
}

TEST_P(PathConstraintTest, ChainModeSpacesBonesByTheirLengths) {
    SkeletonFromJson s(
        straightPath(100, GetParam().attachment,
                     R"("positionMode": "fixed", "position": 5, "spacing": 5, "rotateMode": "chain")"));
    ASSERT_TRUE(s.ok());
    s.pose();
    for (int i = 0; i < 3; ++i) {
        const skBone* bone = s.bone(("b" + std::to_string(i)).c_str());
        // Each step is the bone's length of 10 plus the spacing of 5: places 5, 20 and 35.
        expectOnLine(bone, 5 + 15.0f * i);
        EXPECT_NEAR(worldAngle(bone), kPathAngle, 0.01);
        // The next place is 15 away and the bone 10 long, yet chain mode only turns the bone and
        // leaves its scale at 1.
        EXPECT_NEAR(std::hypot(bone->m00, bone->m10), 1, kTolerance);
    }
}

TEST_P(PathConstraintTest, ChainScaleStretchesBonesToTheNextPlace) {
    SkeletonFromJson s(straightPath(100, GetParam().attachment,
                                    R"("positionMode": "fixed", "spacing": 5, "rotateMode": "chainScale")"));
    ASSERT_TRUE(s.ok());
    s.pose();
    for (int i = 0; i < 3; ++i) {
        const skBone* bone = s.bone(("b" + std::to_string(i)).c_str());
        // No position is given, so the first bone sits at the path's start and the others at 15
        // and 30.
        expectOnLine(bone, 15.0f * i);
        // 15 units to the next place over a length of 10 gives 1.5. The last bone must stretch as
        // well, so a place beyond it is needed, at 45.
        EXPECT_NEAR(std::hypot(bone->m00, bone->m10), 1.5, kTolerance);
    }
}

// A tenth of 200 is 20, and the bone's length is not added: places 0, 20 and 40. On a path of 100
// the step would be 10 and could not be told from the bones' length.
TEST_P(PathConstraintTest, PercentSpacingIsAShareOfThePath) {
    SkeletonFromJson s(straightPath(
        200, GetParam().attachment,
        R"("positionMode": "fixed", "spacingMode": "percent", "spacing": 0.1, "rotateMode": "chain")"));
    ASSERT_TRUE(s.ok());
    s.pose();
    for (int i = 0; i < 3; ++i) expectOnLine(s.bone(("b" + std::to_string(i)).c_str()), 20.0f * i);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathConstraintTest,
                         ::testing::Values(PathCase{"StoredLengths", R"("constantSpeed": false)"},
                                           PathCase{"ConstantSpeed", R"("constantSpeed": true)"}),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, and they must differ from each other.
                             return std::string(info.param.name);
                         });

// A closed path there and back along the x axis: 200 units in all.
constexpr const char* kClosedPath = R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "loop"}],
  "path": [{"name": "along", "bones": ["b"], "target": "s", "positionMode": "fixed", "position": %POSITION%,
            "rotateMode": "tangent"}],
  "skins": {"default": {"s": {"loop": {"type": "path", "closed": true, "constantSpeed": false, "vertexCount": 6,
    "vertices": [33.333333, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 66.666667, 0], "lengths": [100, 200]}}}}})";

// Positions are taken modulo the 200 units of the whole loop: 250 - 200 = 50 and -150 + 200 = 50,
// so all three rounds expect the same point.
TEST(PathConstraint, ClosedPathWrapsPastTheEnd) {
    for (const char* position : {"50", "250", "-150"}) {
        std::string json = kClosedPath;
        // The mark is 10 characters long. Each round starts from a new copy of the text, since
        // replacing the mark uses it up.
        json.replace(json.find("%POSITION%"), 10, position);
        SkeletonFromJson s(json);
        ASSERT_TRUE(s.ok());
        s.pose();
        EXPECT_NEAR(s.bone("b")->worldX, 50, 0.01) << position;
        EXPECT_NEAR(s.bone("b")->worldY, 0, 0.01) << position;
    }
}

TEST(PathConstraint, NoBonesInTangentModeHasNoSpaces) {
    // No bones, no spaces: nothing to write the first space into.
    SkeletonFromJson s(straightPath(100, R"("constantSpeed": false)", R"("rotateMode": "tangent")", 0));
    ASSERT_TRUE(s.ok());
    // There is no bone to look at; the test passes when the pose returns.
    s.pose();
}

TEST(PathConstraint, PathsWithoutAShapeLeaveTheBones) {
    // One point of an open path, stored lengths of zero, and points all in
    // one place: nothing to follow, nothing divided by zero.
    const char* paths[] = {
        R"({"type": "path", "constantSpeed": false, "vertexCount": 3, "vertices": [0, 0, 1, 1, 2, 2], "lengths": [1]})",
        R"({"type": "path", "constantSpeed": true, "vertexCount": 3, "vertices": [0, 0, 1, 1, 2, 2], "lengths": [1]})",
        R"({"type": "path", "constantSpeed": false, "vertexCount": 6, "vertices": [0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5],
            "lengths": [0, 0]})",
        R"({"type": "path", "constantSpeed": true, "vertexCount": 6, "vertices": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
            "lengths": [0, 0]})",
    };
    for (const char* path : paths) {
        // The bone starts at x 5 with rotation 10. At the origin without rotation, a bone placed
        // on a path's first point could pass for one left alone.
        SkeletonFromJson s(std::string(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 5,
            "rotation": 10}], "slots": [{"name": "s", "bone": "root", "attachment": "p"}],
            "path": [{"name": "along", "bones": ["b"], "target": "s", "rotateMode": "chain"}],
            "skins": {"default": {"s": {"p": )") +
                           path + "}}}}");
        ASSERT_TRUE(s.ok()) << path;
        s.pose();
        const skBone* b = s.bone("b");
        // Compared exactly, as a skipped constraint leaves the position from the bone's own local
        // values.
        EXPECT_EQ(b->worldX, 5) << path;
        EXPECT_EQ(b->worldY, 0) << path;
        EXPECT_NEAR(worldAngle(b), 10, kTolerance) << path;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

// The skeleton pose: world transforms, the update cache, skins and
// attachments of a skeleton instance, and world vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/PathConstraint.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/VertexAttachment.h"
#include "tests/skeleton/support/SkeletonFromJson.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// The update cache as "b:name", "ik:name", "path:name", "transform:name".
std::vector<std::string> cacheOrder(const skSkeleton* skeleton) {
    // The entries are taken in the order the pose would work through them, so the returned list
    // can be compared as an execution order.
    std::vector<std::string> order;
    for (int i = 0; i < skeleton->updateCacheCount; ++i) {
        const skUpdateEntry& entry = skeleton->updateCache[i];
        // The object pointer does not carry its type; the kind alone tells it, so each cast has to
        // match its case.
        switch (entry.kind) {
            case SK_UPDATE_BONE:
                order.push_back(std::string("b:") + static_cast<skBone*>(entry.object)->data->name);
                break;
            case SK_UPDATE_IK_CONSTRAINT:
                order.push_back(std::string("ik:") + static_cast<skIkConstraint*>(entry.object)->data->name);
                break;
            case SK_UPDATE_PATH_CONSTRAINT:
                order.push_back(std::string("path:") +
                                static_cast<skPathConstraint*>(entry.object)->data->name);
                break;
            // Transform constraints are listed by the bare word, without a name, and expected
            // lists have to spell them so.
            default:
                order.push_back("transform");
                break;
        }
    }
    return order;
}

TEST(SkeletonPose, NoBonesNoCache) {
    SkeletonFromJson s(R"({"bones": []})");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.skeleton->root, nullptr);
    EXPECT_EQ(s.skeleton->updateCacheCount, 0);
    // Nothing is checked afterwards: the call must simply return with no root bone and an empty
    // cache.
    s.pose();
}

// Two chains of two bones hang side by side below the root and share the target t. The bones a3
// and t are declared last on purpose, so that an order simply copied from the document would
// differ from the expected one.
constexpr const char* kChains = R"({
  "bones": [
    {"name": "root"},
    {"name": "a1", "parent": "root", "length": 10}, {"name": "a2", "parent": "a1", "x": 10, "length": 10},
    {"name": "b1", "parent": "root", "length": 10}, {"name": "b2", "parent": "b1", "x": 10, "length": 10},
    {"name": "a3", "parent": "a2", "x": 10},
    {"name": "t", "parent": "root", "x": 5, "y": 5}
  ],
  "ik": [
    {"name": "first", "bones": ["a1", "a2"], "target": "t"},
    {"name": "second", "bones": ["b1", "b2"], "target": "t"}
  ]
})";

// Both chains start one level below the root, and of two such constraints the later one, "second",
// runs first. The target t comes ahead of both although it is the last bone declared, because a
// constraint needs its target's world position.
TEST(SkeletonPose, IkConstraintsOfOneLevelRunInReverseAndOwnTheirChild) {
    SkeletonFromJson s(kChains);
    ASSERT_TRUE(s.ok());
    // The second bone of each chain is computed by its constraint and gets
    // no plain entry; a3, below a chain, comes after the constraint.
    const std::vector<std::string> expected = {"b:root", "b:t",      "b:b1", "ik:second",
                                               "b:a1",   "ik:first", "b:a3"};
    EXPECT_EQ(cacheOrder(s.skeleton.get()), expected);
}

// In the document each vertex is a bone count followed by index, x, y and weight per bone. The
// reader keeps counts and indices together as [2, 3, 5, 1, 4]. Taking the counts 2 and 1 for
// indices would pull b2 and b1 ahead of the constraint, so their absence shows that the list is
// walked properly.
TEST(SkeletonPose, WeightedPathSortsOnlyItsBones) {
    // Path vertex bones [2, 3, 5, 1, 4]: a vertex of bones 3 and 5, one of bone 4.
    SkeletonFromJson s(R"({
      "bones": [{"name": "root"}, {"name": "b1", "parent": "root"}, {"name": "b2", "parent": "root"},
                {"name": "b3", "parent": "root"}, {"name": "b4", "parent": "root"}, {"name": "b5", "parent": "root"},
                {"name": "p", "parent": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "path"}],
      "path": [{"name": "follow", "bones": ["p"], "target": "s"}],
      "skins": {"default": {"s": {"path": {"type": "path", "vertexCount": 2, "lengths": [],
                "vertices": [2, 3, 0, 0, 0.5, 5, 0, 0, 0.5, 1, 4, 0, 0, 1]}}}}
    })");
    ASSERT_TRUE(s.ok());
    const std::vector<std::string> order = cacheOrder(s.skeleton.get());
    // Only what runs ahead of the constraint matters here. If the constraint were missing, the
    // search would give the end, and the full list would fail the comparison.
    const std::vector<std::string> before(order.begin(),
                                          std::find(order.begin(), order.end(), "path:follow"));
    EXPECT_EQ(before, (std::vector<std::string>{"b:root", "b:b3", "b:b5", "b:b4", "b:p"}));
}

TEST(SkeletonPose, CacheGrowsPastItsFirstCapacity) {
    // 6 bones and a constraint make room for 7 entries; the constraint's
    // target sorts the chain below the constrained bone first, which is
    // then appended again after the constraint: 9 entries.
    SkeletonFromJson s(R"({
      "bones": [{"name": "root"}, {"name": "a", "parent": "root"}, {"name": "b", "parent": "a"},
                {"name": "c", "parent": "b"}, {"name": "d", "parent": "c"}, {"name": "e", "parent": "d"}],
      "transform": [{"name": "t", "bones": ["c"], "target": "e"}]
    })");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(cacheOrder(s.skeleton.get()), (std::vector<std::string>{"b:root", "b:a", "b:b", "b:c", "b:d",
                                                                      "b:e", "transform", "b:d", "b:e"}));
    // Only a lower bound is checked, so the cache may grow by any step.
    EXPECT_GE(s.skeleton->updateCacheCapacity, 9);
    // Posing walks all nine entries, including those stored after the growth.
    s.pose();
}

// A bone's sign is that of its own scale times its parent's. Were 0 counted as positive, "flat"
// would get 1 * -1 = -1; the expected 1 tells the two readings apart.
TEST(SkeletonPose, ZeroScaleCountsAsNegative) {
    SkeletonFromJson s(
        R"({"bones": [{"name": "root", "scaleX": -2}, {"name": "flat", "parent": "root", "scaleX": 0}]})");
    ASSERT_TRUE(s.ok());
    s.pose();
    EXPECT_EQ(s.bone("root")->worldSignX, -1);
    // -1 from the parent times -1 for scale 0.
    EXPECT_EQ(s.bone("flat")->worldSignX, 1);
    // Neither bone gives a scaleY, so no negative factor enters on this axis.
    EXPECT_EQ(s.bone("flat")->worldSignY, 1);
}

// The root at (10, 4) must land at (-10, 4). The child lies 5 along the root's 30 degrees, at
// about (14.33, 6.5), and must land at about (-14.33, 6.5).
TEST(SkeletonPose, FlipXMirrorsTheRootAndThroughItEveryChild) {
    SkeletonFromJson s(R"({"bones": [{"name": "root", "x": 10, "y": 4, "rotation": 30},
                                     {"name": "child", "parent": "root", "x": 5, "rotation": 20}]})");
    ASSERT_TRUE(s.ok());
    s.pose();
    // Copies, not pointers: the second pose writes into the same bones, and the comparison needs
    // the values from before.
    const skBone plainRoot = *s.bone("root");
    const skBone plainChild = *s.bone("child");
    // The flag takes effect with the next pose, which is why the skeleton is posed again.
    s.skeleton->flipX = 1;
    s.pose();
    const skBone* root = s.bone("root");
    const skBone* child = s.bone("child");
    EXPECT_FLOAT_EQ(root->worldX, -plainRoot.worldX);
    EXPECT_FLOAT_EQ(root->worldY, plainRoot.worldY);
    // m00 and m01 make up the x row of the matrix and change sign; m10 and m11 make up the y row
    // and stay.
    EXPECT_FLOAT_EQ(root->m00, -plainRoot.m00);
    EXPECT_FLOAT_EQ(root->m01, -plainRoot.m01);
    EXPECT_FLOAT_EQ(root->m10, plainRoot.m10);
    EXPECT_FLOAT_EQ(root->m11, plainRoot.m11);
    // The child is mirrored by its parent's matrix: its whole frame is the
    // mirror image.
    EXPECT_FLOAT_EQ(child->worldX, -plainChild.worldX);
    EXPECT_FLOAT_EQ(child->worldY, plainChild.worldY);
    EXPECT_FLOAT_EQ(child->m00, -plainChild.m00);
    EXPECT_FLOAT_EQ(child->m10, plainChild.m10);
}

// The root turns by 90 degrees and doubles its size, so each child's world matrix tells which of
// the two it took over. The children are named after what they still inherit: "rotation" has the
// scale switched off, "scale" the rotation.
TEST(SkeletonPose, InheritFlagsChooseTheParentTransformUsed) {
    SkeletonFromJson s(R"({"bones": [
        {"name": "root", "rotation": 90, "scaleX": 2, "scaleY": 2},
        {"name": "both", "parent": "root"},
        {"name": "rotation", "parent": "root", "inheritScale": false},
        {"name": "scale", "parent": "root", "inheritRotation": false},
        {"name": "neither", "parent": "root", "inheritRotation": false, "inheritScale": false}]})");
    ASSERT_TRUE(s.ok());
    s.pose();
    // The angle of the bone's x axis in the world, from the first matrix column; 57.29578 turns
    // radians into degrees.
    auto angle = [](const skBone* b) { return std::atan2(b->m10, b->m00) * 57.29578f; };
    // The length of that same column, which is the world scale along x.
    auto scale = [](const skBone* b) { return std::sqrt(b->m00 * b->m00 + b->m10 * b->m10); };
    EXPECT_NEAR(angle(s.bone("both")), 90, 1e-3);
    EXPECT_NEAR(scale(s.bone("both")), 2, 1e-5);
    EXPECT_NEAR(angle(s.bone("rotation")), 90, 1e-3);
    EXPECT_NEAR(scale(s.bone("rotation")), 1, 1e-5);
    EXPECT_NEAR(angle(s.bone("scale")), 0, 1e-3);
    EXPECT_NEAR(scale(s.bone("scale")), 2, 1e-5);
    EXPECT_NEAR(angle(s.bone("neither")), 0, 1e-3);
    EXPECT_NEAR(scale(s.bone("neither")), 1, 1e-5);
}

// The slot starts with "a". "c" exists only in the skin "other", so it can be found only while
// that skin is set.
constexpr const char* kAttachments = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10}],
  "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
  "skins": {"default": {"s": {"a": {}, "b": {}}}, "other": {"s": {"c": {}}}}
})";

// One slot is taken through a series of changes, and each block builds on the state the last one
// left, so the order of the blocks matters.
TEST(SkeletonPose, SkinAndAttachmentChanges) {
    SkeletonFromJson s(kAttachments);
    ASSERT_TRUE(s.ok());
    skSkeleton* skeleton = s.skeleton.get();
    skSlot* slot = skeleton->slots[0];
    skAttachment* a = slot->attachment;
    ASSERT_NE(a, nullptr);

    // An attachment in neither skin: refused, the slot unchanged.
    EXPECT_EQ(skSkeleton_setAttachment(skeleton, "s", "c"), 0);
    EXPECT_EQ(slot->attachment, a);
    EXPECT_EQ(skSkeleton_setAttachment(skeleton, "missing", "a"), 0);

    // The attachment already shown keeps its time and deform count.
    skSkeleton_update(skeleton, 2);
    // Set by hand in place of a deform, to see which calls clear it.
    slot->attachmentVerticesCount = 3;
    skSlot_setAttachment(slot, a);
    EXPECT_EQ(slot->attachmentTime, 0);
    EXPECT_EQ(slot->attachmentVerticesCount, 3);
    EXPECT_EQ(skSkeleton_setAttachment(skeleton, "s", "b"), 1);
    // A real change stamps the slot with the skeleton's time, 2 after the update above, and drops
    // the deform, which was made for the vertices of the old attachment.
    EXPECT_EQ(slot->attachmentTime, 2);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);

    ASSERT_EQ(skSkeleton_setSkinByName(skeleton, "other"), 1);
    EXPECT_EQ(skSkeleton_setAttachment(skeleton, "s", "c"), 1);
    // Clearing the skin keeps what is shown.
    skAttachment* shown = slot->attachment;
    // A null name removes the skin and counts as success, unlike an unknown slot or attachment
    // name above.
    EXPECT_EQ(skSkeleton_setSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(slot->attachment, shown);
    // A negative index gives null instead of reaching in front of the slots.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotIndex(skeleton, -1, "a"), nullptr);
    // No skin is set any more, so this lookup is answered by the default skin.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotName(skeleton, "s", "a"), a);

    // The setup attachment of the slot is "a", so "c" is replaced although no one asked for it by
    // name.
    skSkeleton_setSlotsToSetupPose(skeleton);
    EXPECT_EQ(slot->attachment, a);
}

// Two numbers for one vertex are plain coordinates in the space of the slot's bone. The six
// numbers of "weighted" are one run per vertex: 0 bones, then 1 bone with index 1, point (2, 0)
// and weight 0.5.
TEST(SkeletonPose, WorldVerticesWeightedAndNot) {
    SkeletonFromJson s(R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "rotation": 90}],
      "slots": [{"name": "s", "bone": "arm", "attachment": "plain"}],
      "skins": {"default": {"s": {
        "plain": {"type": "boundingbox", "vertexCount": 1, "vertices": [2, 0]},
        "weighted": {"type": "boundingbox", "vertexCount": 2,
                     "vertices": [0, 1, 1, 2, 0, 0.5]}}}}
    })");
    ASSERT_TRUE(s.ok());
    s.skeleton->x = 100;
    s.skeleton->y = 50;
    s.pose();
    skSlot* slot = s.skeleton->slots[0];
    // Room for the two vertices of "weighted"; "plain" fills only the first pair.
    float world[4] = {};
    skVertexAttachment_computeWorldVertices(reinterpret_cast<skVertexAttachment*>(slot->attachment), slot,
                                            world);
    // (2, 0) in the arm's space is 2 up from the arm at (10, 0).
    EXPECT_NEAR(world[0], 110, 1e-4);
    EXPECT_NEAR(world[1], 52, 1e-4);

    // The bones have not moved, so the switch needs no new pose.
    ASSERT_EQ(skSkeleton_setAttachment(s.skeleton.get(), "s", "weighted"), 1);
    skVertexAttachment_computeWorldVertices(reinterpret_cast<skVertexAttachment*>(slot->attachment), slot,
                                            world);
    // No influences: the skeleton's position.
    EXPECT_EQ(world[0], 100);
    EXPECT_EQ(world[1], 50);
    // Half of the arm's point (2, 0), which is (10, 2) from the skeleton.
    EXPECT_NEAR(world[2], 105, 1e-4);
    // The skeleton's position is added whole, outside the weights: 50 + 0.5 * 2 = 51, and for x
    // 100 + 0.5 * 10 = 105. Weights that add up to less than 1 are used as they are.
    EXPECT_NEAR(world[3], 51, 1e-4);
}

}  // namespace
}  // namespace test
}  // namespace lark

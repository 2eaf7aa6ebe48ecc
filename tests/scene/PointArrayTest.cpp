// PointArray: clamped lookups, copies, ownership; and the spline evaluation.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/PointArray.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

PointArray* makeArray(const std::vector<Vec2>& points) {
    // The size passed here only reserves room. The count starts at 0 and grows with each point
    // added.
    PointArray* array = PointArray::create(static_cast<ptrdiff_t>(points.size()));
    for (const Vec2& p : points) {
        array->addControlPoint(p);
    }
    return array;
}

class PointArrayTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(PointArrayTest, LookupsClampIntoTheArray) {
    PointArray* array = makeArray({Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)});
    // An index below 0 gives the first point and one past the end gives the last: with 3 points,
    // index 5 is read as 2.
    const struct {
        ptrdiff_t index;
        Vec2 expected;
    } cases[] = {{-1, Vec2(1, 1)}, {0, Vec2(1, 1)}, {1, Vec2(2, 2)}, {2, Vec2(3, 3)}, {5, Vec2(3, 3)}};
    for (const auto& c : cases) {
        EXPECT_EQ(array->getControlPointAtIndex(c.index), c.expected) << c.index;
    }
}

TEST_F(PointArrayTest, EditsAndBadIndices) {
    test::LogCapture logs;
    PointArray* array = makeArray({Vec2(1, 0), Vec2(3, 0)});
    // The points go from (1, 0), (3, 0) to (1, 0), (2, 0), (3, 0), then the last becomes (9, 9),
    // and removing the first leaves (2, 0), (9, 9).
    array->insertControlPoint(Vec2(2, 0), 1);
    array->replaceControlPoint(Vec2(9, 9), 2);
    array->removeControlPointAtIndex(0);
    ASSERT_EQ(array->count(), 2);
    EXPECT_EQ(array->getControlPointAtIndex(0), Vec2(2, 0));
    EXPECT_EQ(array->getControlPointAtIndex(1), Vec2(9, 9));

    // Unlike lookups, edits do not clamp. A bad index is logged and changes nothing, and for
    // removal the count itself, here 2, is already outside.
    array->insertControlPoint(Vec2(), 7);
    array->replaceControlPoint(Vec2(), -1);
    array->removeControlPointAtIndex(2);
    EXPECT_EQ(array->count(), 2);
    EXPECT_TRUE(logs.contains("PointArray::removeControlPointAtIndex: index 2 is outside the 2 points"));

    // With no point to clamp to, a lookup returns zero and logs it.
    PointArray* empty = PointArray::create(0);
    EXPECT_EQ(empty->getControlPointAtIndex(0), Vec2::ZERO);
    EXPECT_TRUE(logs.contains("PointArray::getControlPointAtIndex: the array is empty"));
}

// A script names the capacity: a guess far past any path (10^9 points would
// be 8 GB of room) makes an empty array that grows as points come.
TEST_F(PointArrayTest, AHugeCapacityIsOnlyAGuess) {
    // Multiplied by the size of an element, PTRDIFF_MAX no longer fits the address range, so the
    // request must be cut down before any memory is reserved. The 5000 points then check that the
    // array still grows.
    for (ptrdiff_t capacity : {ptrdiff_t(1000000000), PTRDIFF_MAX}) {
        PointArray* array = PointArray::create(capacity);
        ASSERT_NE(array, nullptr) << capacity;
        EXPECT_EQ(array->count(), 0) << capacity;
        for (int i = 0; i < 5000; ++i) {
            array->addControlPoint(Vec2(static_cast<float>(i), 0));
        }
        ASSERT_EQ(array->count(), 5000) << capacity;
        EXPECT_EQ(array->getControlPointAtIndex(4999), Vec2(4999, 0)) << capacity;
    }
}

TEST_F(PointArrayTest, ReverseAndCloneAreIndependentCopies) {
    PointArray* array = makeArray({Vec2(1, 0), Vec2(2, 0), Vec2(3, 0)});
    PointArray* reversed = array->reverse();
    PointArray* copy = array->clone();
    ASSERT_EQ(reversed->count(), 3);
    ASSERT_EQ(copy->count(), 3);
    EXPECT_EQ(reversed->getControlPointAtIndex(0), Vec2(3, 0));
    EXPECT_EQ(reversed->getControlPointAtIndex(2), Vec2(1, 0));
    // The array keeps pointers to its points, so copying only the pointers would let these edits
    // show up in the original.
    reversed->replaceControlPoint(Vec2(7, 7), 0);
    copy->replaceControlPoint(Vec2(8, 8), 2);
    EXPECT_EQ(array->getControlPointAtIndex(0), Vec2(1, 0));
    EXPECT_EQ(array->getControlPointAtIndex(2), Vec2(3, 0));
    EXPECT_EQ(copy->getControlPointAtIndex(0), Vec2(1, 0));
}

TEST_F(PointArrayTest, SetControlPointsTakesOwnership) {
    // The sanitizer build reports the old points if they were only detached.
    PointArray* array = makeArray({Vec2(1, 0), Vec2(2, 0)});
    // The vector and each point in it must come from new, since the array takes over both and
    // frees them. The caller must not delete them afterwards.
    auto* points = new std::vector<Vec2*>{new Vec2(5, 5)};
    array->setControlPoints(points);
    EXPECT_EQ(array->count(), 1);
    EXPECT_EQ(array->getControlPoints(), points);
    // Null is refused and the current points stay.
    array->setControlPoints(nullptr);
    EXPECT_EQ(array->count(), 1);
}

TEST(CardinalSplineAtTest, PassesThroughTheInnerPointsAndBlends) {
    const Vec2 p0(0, 0), p1(1, 0), p2(2, 1), p3(3, 1);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        // At t = 0 the weight of p1 is 1 and the others are 0, so the result is exact. At t = 1
        // rounding is allowed for.
        EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, tension, 0.0f), p1);
        const Vec2 end = cardinalSplineAt(p0, p1, p2, p3, tension, 1.0f);
        EXPECT_NEAR(end.x, 2.0f, 1e-6f);
        EXPECT_NEAR(end.y, 1.0f, 1e-6f);
    }
    // Tension 0.5 (s = 0.25) at t = 0.5: weights -1/32, 0.5 + 1/32, 0.5 + 1/32, -1/32.
    const Vec2 mid = cardinalSplineAt(p0, p1, p2, p3, 0.5f, 0.5f);
    // For x: (-0 + 17 * 1 + 17 * 2 - 3) / 32 = 48 / 32 = 1.5. For y: (17 - 1) / 32 = 0.5.
    EXPECT_NEAR(mid.x, 1.5f, 1e-6f);
    EXPECT_NEAR(mid.y, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace lark

/*
 * Checks two growable arrays through their free functions: RefArray, which holds counted
 * references to objects, and ValueArray, which holds plain integers. A Tracked object writes its
 * tag into a list as it dies, so a test can read when an array let go of it and in what order.
 * Objects keeps one reference of its own to each item, so counts can still be read after the array
 * is freed. Tests of bad input open a LogCapture first and compare the number of gathered lines
 * with the number of refused calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/base/RefArray.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::RefArray;
using lark::ValueArray;
using lark::test::LogCapture;

// Records its tag in a shared list when it dies.
class Tracked : public lark::Ref {
public:
    Tracked(int tag, std::vector<int>* deaths) : _tag(tag), _deaths(deaths) {}
    ~Tracked() override {
        if (_deaths) _deaths->push_back(_tag);
    }

private:
    int _tag;
    std::vector<int>* _deaths;
};

// Owns a few tracked objects for the length of a test.
struct Objects {
    // A new object starts with a count of 1, and that reference belongs to this struct.
    explicit Objects(int n) {
        for (int i = 0; i < n; ++i) items.push_back(new Tracked(i, &deaths));
    }
    // The body runs before the members are destroyed, so deaths still exists when a dying item
    // writes its tag to it.
    ~Objects() {
        for (Tracked* item : items) item->release();
    }
    std::vector<int> deaths;
    std::vector<Tracked*> items;
};

TEST(RefArrayTest, CreateCapacities) {
    // A request for 0 falls back to a capacity of 7; positive requests are taken as they are.
    const struct { int64_t requested, capacity; } cases[] = {{0, 7}, {1, 1}, {10, 10}};
    for (const auto& c : cases) {
        RefArray* arr = lark::refArrayCreate(c.requested);
        ASSERT_NE(arr, nullptr);
        EXPECT_EQ(arr->capacity, c.capacity);
        EXPECT_EQ(arr->count, 0);
        for (int64_t i = 0; i < arr->capacity; ++i) EXPECT_EQ(arr->items[i], nullptr);
        lark::refArrayFree(arr);
        // Freeing also resets the caller's pointer to null.
        EXPECT_EQ(arr, nullptr);
    }
}

TEST(RefArrayTest, CreateRejectsImpossibleCapacities) {
    // INT64_MAX is positive, but the byte size of that many pointers does not fit in 64 bits.
    for (int64_t capacity : {int64_t{-1}, INT64_MAX}) {
        LogCapture log;
        EXPECT_EQ(lark::refArrayCreate(capacity), nullptr);
        EXPECT_EQ(log.count(), 1u);
    }
}

TEST(RefArrayTest, DoublesToFourteenOnTheEighthAppend) {
    Objects objects(8);
    RefArray* arr = lark::refArrayCreate(0);
    // Seven appends fill the default capacity exactly, so growth is due only at the next one.
    for (int i = 0; i < 7; ++i) lark::refArrayAppendObjectWithResize(arr, objects.items[i]);
    EXPECT_EQ(arr->capacity, 7);
    lark::refArrayAppendObjectWithResize(arr, objects.items[7]);
    EXPECT_EQ(arr->capacity, 14);
    EXPECT_EQ(arr->count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(arr->items[i], objects.items[i]);
    lark::refArrayFree(arr);
}

TEST(RefArrayTest, EnsureExtraCapacityDoublesAsOftenAsNeeded) {
    RefArray* arr = lark::refArrayCreate(3);
    EXPECT_TRUE(lark::refArrayEnsureExtraCapacity(arr, 3));
    EXPECT_EQ(arr->capacity, 3);
    // The array is empty, so 13 slots are needed in all: 3 doubles to 6, 12 and then 24.
    EXPECT_TRUE(lark::refArrayEnsureExtraCapacity(arr, 13));
    EXPECT_EQ(arr->capacity, 24);
    {
        LogCapture log;
        // A request that cannot be met leaves the old capacity in place and logs one line.
        EXPECT_FALSE(lark::refArrayEnsureExtraCapacity(arr, INT64_MAX));
        EXPECT_EQ(arr->capacity, 24);
        EXPECT_EQ(log.count(), 1u);
    }
    lark::refArrayFree(arr);
}

TEST(RefArrayTest, HoldsOneReferencePerSlot) {
    Objects objects(1);
    Tracked* object = objects.items[0];
    RefArray* arr = lark::refArrayCreate(0);
    lark::refArrayAppendObject(arr, object);
    lark::refArrayAppendObject(arr, object);
    // One reference from Objects and one for each of the two slots.
    EXPECT_EQ(object->getReferenceCount(), 3u);

    // With false the slot goes but its reference is not given back, so the test has to release it.
    lark::refArrayRemoveAt(arr, 0, false);
    EXPECT_EQ(object->getReferenceCount(), 3u);  // the caller took that reference over
    object->release();
    lark::refArrayRemoveAt(arr, 0, true);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(arr->count, 0);
    lark::refArrayFree(arr);
}

TEST(RefArrayTest, IndexOfFindsTheFirstSlot) {
    Objects objects(3);
    RefArray* arr = lark::refArrayCreate(0);
    EXPECT_EQ(lark::refArrayGetIndexOfObject(arr, objects.items[0]), -1);
    EXPECT_FALSE(lark::refArrayContainsObject(arr, objects.items[0]));

    // Puts items[1] in slots 0 and 2, so a search that ran from the end would answer 2.
    for (int i : {1, 0, 1}) lark::refArrayAppendObject(arr, objects.items[i]);
    EXPECT_EQ(lark::refArrayGetIndexOfObject(arr, objects.items[1]), 0);
    EXPECT_EQ(lark::refArrayGetIndexOfObject(arr, objects.items[0]), 1);
    EXPECT_EQ(lark::refArrayGetIndexOfObject(arr, objects.items[2]), -1);
    EXPECT_TRUE(lark::refArrayContainsObject(arr, objects.items[0]));
    EXPECT_FALSE(lark::refArrayContainsObject(arr, objects.items[2]));
    lark::refArrayFree(arr);
}

TEST(RefArrayTest, RemoveAtClosesTheGap) {
    const struct {
        // Objects are appended in tag order, so this is also the tag that has to die.
        int64_t index;
        std::vector<int> left;
    } cases[] = {{0, {1, 2, 3}}, {2, {0, 1, 3}}, {3, {0, 1, 2}}};
    for (const auto& c : cases) {
        std::vector<int> deaths;
        RefArray* arr = lark::refArrayCreate(0);
        for (int i = 0; i < 4; ++i) {
            auto* object = new Tracked(i, &deaths);
            lark::refArrayAppendObject(arr, object);
            // Leaves the array as the sole owner, so that removing a slot kills its object at
            // once.
            object->release();
        }
        lark::refArrayRemoveAt(arr, c.index, true);
        EXPECT_EQ(deaths, std::vector<int>{static_cast<int>(c.index)});
        ASSERT_EQ(arr->count, 3);
        for (int i = 0; i < 3; ++i) {
            deaths.clear();
            // Slot 0 is emptied again and again: the tags die in the order of left only if the
            // later items moved down and kept their order.
            lark::refArrayRemoveAt(arr, 0, true);
            EXPECT_EQ(deaths, std::vector<int>{c.left[static_cast<size_t>(i)]});
        }
        EXPECT_EQ(arr->capacity, 7);
        lark::refArrayFree(arr);
    }
}

TEST(RefArrayTest, RemoveAllReleasesFromLastToFirstAndKeepsCapacity) {
    std::vector<int> deaths;
    RefArray* arr = lark::refArrayCreate(2);
    for (int i = 0; i < 5; ++i) {
        auto* object = new Tracked(i, &deaths);
        lark::refArrayAppendObjectWithResize(arr, object);
        object->release();
    }
    lark::refArrayRemoveAll(arr);
    EXPECT_EQ(deaths, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(arr->count, 0);
    // Five appends from a capacity of 2: the third grows it to 4, the fifth to 8, and emptying
    // does not shrink it.
    EXPECT_EQ(arr->capacity, 8);
    lark::refArrayFree(arr);

    RefArray* none = nullptr;
    lark::refArrayFree(none);  // no effect
    EXPECT_EQ(none, nullptr);
}

TEST(RefArrayTest, NullSlotsAreSkippedOnRelease) {
    Objects objects(1);
    RefArray* arr = lark::refArrayCreate(0);
    lark::refArrayAppendObject(arr, nullptr);
    lark::refArrayAppendObject(arr, objects.items[0]);
    lark::refArrayAppendObject(arr, nullptr);
    EXPECT_EQ(arr->count, 3);
    // A null slot counts as an item: nothing is released, and the object behind it moves to slot
    // 0.
    lark::refArrayRemoveAt(arr, 0, true);
    EXPECT_EQ(arr->items[0], objects.items[0]);
    lark::refArrayFree(arr);
    EXPECT_EQ(objects.items[0]->getReferenceCount(), 1u);
}

TEST(RefArrayTest, BadIndicesAndFullArraysAreLoggedAndIgnored) {
    Objects objects(2);
    RefArray* arr = lark::refArrayCreate(1);
    lark::refArrayAppendObject(arr, objects.items[0]);

    LogCapture log;
    lark::refArrayAppendObject(arr, objects.items[1]);  // no room left
    EXPECT_EQ(arr->count, 1);
    // The refused append took no reference; the one left belongs to Objects.
    EXPECT_EQ(objects.items[1]->getReferenceCount(), 1u);

    // Index 1 equals the count, so it is the first one past the end.
    for (int64_t index : {int64_t{-1}, int64_t{1}, INT64_MAX}) lark::refArrayRemoveAt(arr, index, true);
    EXPECT_EQ(arr->count, 1);
    EXPECT_EQ(objects.items[0]->getReferenceCount(), 2u);

    lark::refArrayAppendObject(nullptr, objects.items[1]);
    lark::refArrayRemoveAt(nullptr, 0, true);
    // One append to a full array, three bad indices and two null arrays.
    EXPECT_EQ(log.count(), 6u);
    lark::refArrayFree(arr);
}

TEST(ValueArrayTest, InsertDoublesBeforeFillingTheLastSlot) {
    ValueArray* arr = lark::valueArrayNew(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->capacity, 7);
    for (intptr_t i = 0; i < 6; ++i) lark::valueArrayInsertValueAtIndex(arr, i * 10, i);
    EXPECT_EQ(arr->capacity, 7);
    // The seventh value would still fit in 7 slots, but the array doubles before its last slot is
    // filled.
    lark::valueArrayInsertValueAtIndex(arr, 60, 6);
    EXPECT_EQ(arr->capacity, 14);
    EXPECT_EQ(arr->count, 7);
    for (intptr_t i = 0; i < 7; ++i) EXPECT_EQ(arr->items[i], i * 10);
    lark::valueArrayFree(arr);
}

TEST(ValueArrayTest, InsertAndRemoveKeepOrder) {
    ValueArray* arr = lark::valueArrayNew(3);
    // The contents go from 2 to 0 2, then 0 1 2, then 0 1 2 3.
    lark::valueArrayInsertValueAtIndex(arr, 2, 0);
    lark::valueArrayInsertValueAtIndex(arr, 0, 0);  // front
    lark::valueArrayInsertValueAtIndex(arr, 1, 1);  // middle
    lark::valueArrayInsertValueAtIndex(arr, 3, 3);  // end
    ASSERT_EQ(arr->count, 4);
    for (intptr_t i = 0; i < 4; ++i) EXPECT_EQ(arr->items[i], i);

    lark::valueArrayRemoveValueAtIndex(arr, 1);
    // The first removal left 0 2 3, so index 2 is now the last one.
    lark::valueArrayRemoveValueAtIndex(arr, 2);  // last
    ASSERT_EQ(arr->count, 2);
    EXPECT_EQ(arr->items[0], 0);
    EXPECT_EQ(arr->items[1], 2);
    lark::valueArrayFree(arr);
    // Null is accepted and ignored.
    lark::valueArrayFree(nullptr);
}

TEST(ValueArrayTest, BadIndicesAndCapacitiesAreLoggedAndIgnored) {
    LogCapture log;
    EXPECT_EQ(lark::valueArrayNew(-1), nullptr);
    EXPECT_EQ(lark::valueArrayNew(INT64_MAX), nullptr);

    ValueArray* arr = lark::valueArrayNew(0);
    lark::valueArrayInsertValueAtIndex(arr, 5, 0);
    lark::valueArrayInsertValueAtIndex(arr, 9, 2);  // past the end
    lark::valueArrayInsertValueAtIndex(arr, 9, -1);
    // With one value held, index 1 is valid for an insert but not for a removal.
    lark::valueArrayRemoveValueAtIndex(arr, 1);
    lark::valueArrayRemoveValueAtIndex(arr, -1);
    lark::valueArrayRemoveValueAtIndex(nullptr, 0);
    EXPECT_EQ(arr->count, 1);
    EXPECT_EQ(arr->items[0], 5);
    // Two refused capacities, two refused inserts and three refused removals, the last for the
    // null array.
    EXPECT_EQ(log.count(), 7u);
    lark::valueArrayFree(arr);
}

}  // namespace

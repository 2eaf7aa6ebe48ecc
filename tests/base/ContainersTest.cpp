/*
 * Checks how Vector and Map own the Ref-derived pointers stored in them, by reading reference
 * counts and by recording when objects die. A new Item has a count of one, held by the test, so an
 * expected count is one plus the number of container slots that hold the item. Items from make()
 * keep that first reference until TearDown, which makes their counts readable after a container
 * has let go. Tests that watch deletion instead create an Item directly, give it a local journal
 * and release their own reference early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Vector.h"

namespace lark {
namespace {

// Appends its tag to a shared journal when it dies.
class Item : public Ref {
public:
    Item(std::vector<int>* journal, int tag) : _journal(journal), _tag(tag) {}
    // The journal is written during destruction, so it must outlive the item. Tests with a local
    // journal therefore declare it before the container.
    ~Item() override { _journal->push_back(_tag); }

private:
    std::vector<int>* _journal;
    int _tag;
};

// Items created for a test; each starts with the test as its one owner,
// which the fixture gives up at the end (deleting whatever no container
// still holds).
class ContainersTest : public ::testing::Test {
protected:
    Item* make(int tag) {
        auto* item = new Item(&_journal, tag);
        _owned.push_back(item);
        return item;
    }

    void TearDown() override {
        // Runs after the test body, when containers local to the test are gone and have dropped
        // their references.
        for (Item* item : _owned) {
            item->release();
        }
    }

    std::vector<int> _journal;
    std::vector<Item*> _owned;
};

TEST_F(ContainersTest, VectorPushBackRetainsAndDestructionReleasesFirstToLast) {
    // Declared outside the block because the vector's destructor, at the end of the block, causes
    // the writes to it.
    std::vector<int> journal;
    {
        Vector<Item*> items;
        for (int tag : {1, 2, 3}) {
            auto* item = new Item(&journal, tag);
            items.pushBack(item);
            EXPECT_EQ(2u, item->getReferenceCount());
            // Takes the count from 2 to 1 and leaves the vector as sole owner, so destroying the
            // vector deletes the item.
            item->release();
        }
        EXPECT_EQ(3u, items.size());
        EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), journal);
}

TEST_F(ContainersTest, VectorClearReleasesEveryElementOnce) {
    Item* a = make(1);
    Item* b = make(2);
    // Holding a twice costs two references: one for the test plus two slots gives 3, and clear()
    // has to give back both.
    Vector<Item*> items{a, b, a};
    EXPECT_EQ(3u, a->getReferenceCount());
    items.clear();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(1u, b->getReferenceCount());
}

TEST_F(ContainersTest, VectorCopyRetainsEachElementAndItsDestructionReleases) {
    Item* a = make(1);
    Item* b = make(2);
    Vector<Item*> items{a, b};
    {
        Vector<Item*> copy(items);
        EXPECT_EQ(3u, a->getReferenceCount());
        EXPECT_EQ(3u, b->getReferenceCount());
        EXPECT_TRUE(copy.equals(items));
    }
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());

    // Starts out holding b, so the assignment must release that reference as well as retain the
    // new elements. For b that means test, items and assigned, 3 in all; a forgotten release would
    // show 4.
    Vector<Item*> assigned{b};
    assigned = items;
    EXPECT_EQ(3u, a->getReferenceCount());
    EXPECT_EQ(3u, b->getReferenceCount());
    const Vector<Item*>& self = assigned;
    // Self-assignment must change nothing. An implementation that emptied itself before copying
    // would lose its elements, and a would drop to 2.
    assigned = self;
    EXPECT_EQ(3u, a->getReferenceCount());

    // A move hands over the references already held, so the counts stay at 3.
    Vector<Item*> moved(std::move(assigned));
    EXPECT_EQ(3u, a->getReferenceCount());
    EXPECT_EQ(2u, moved.size());
    // With target also holding a, its count is 4 until the move assignment releases target's old
    // element and brings it back to 3.
    Vector<Item*> target{a};
    target = std::move(moved);
    EXPECT_EQ(3u, a->getReferenceCount());
    EXPECT_EQ(3u, b->getReferenceCount());
}

// One eraseObject call on a freshly filled vector. Both erased and remaining use the same indexes
// as contents, and name labels a failure.
struct EraseCase {
    const char* name;
    std::vector<int> contents;  // indexes into {a, b}
    int erased;
    bool removeAll;
    std::vector<int> remaining;
};

TEST_F(ContainersTest, VectorEraseObjectReleasesOncePerRemovedOccurrence) {
    const EraseCase cases[] = {
        {"first only", {0, 1, 0, 0}, 0, false, {1, 0, 0}},
        {"every occurrence", {0, 1, 0, 0}, 0, true, {1}},
        {"absent object", {0, 0}, 1, false, {0, 0}},
        {"absent object, all", {0, 0}, 1, true, {0, 0}},
    };
    for (const EraseCase& c : cases) {
        // A new pair for each case, so that counts start at 1 again; the fixture keeps the earlier
        // pairs until TearDown.
        Item* pair[] = {make(1), make(2)};
        Vector<Item*> items;
        for (int index : c.contents) {
            items.pushBack(pair[index]);
        }
        items.eraseObject(pair[c.erased], c.removeAll);

        ASSERT_EQ(c.remaining.size(), items.size()) << c.name;
        for (std::size_t i = 0; i < c.remaining.size(); ++i) {
            EXPECT_EQ(pair[c.remaining[i]], items.at(i)) << c.name << " at " << i;
        }
        for (int index : {0, 1}) {
            // For "first only" the remaining {1, 0, 0} holds index 0 twice and index 1 once, so
            // the expected counts are 3 and 2.
            auto held = std::count(c.remaining.begin(), c.remaining.end(), index);
            EXPECT_EQ(static_cast<uint32_t>(1 + held), pair[index]->getReferenceCount()) << c.name;
        }
    }
}

TEST_F(ContainersTest, VectorReplaceInsertPopAndEraseKeepOneOwnershipPerHeldPointer) {
    Item* a = make(1);
    Item* b = make(2);
    Item* c = make(3);
    Vector<Item*> items{a, b};

    items.replace(0, c);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, c->getReferenceCount());
    // Replacing a slot with the object it already holds must balance out and leave the count at 2.
    items.replace(0, c);
    EXPECT_EQ(2u, c->getReferenceCount());

    // Goes in before b, turning {c, b} into {c, a, b}; popBack() then drops b.
    items.insert(1, a);
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(1, items.getIndex(a));

    items.popBack();
    EXPECT_EQ(1u, b->getReferenceCount());

    // The cast makes this an erase by index; {c, a} becomes {a}.
    items.erase(static_cast<std::size_t>(0));
    EXPECT_EQ(1u, c->getReferenceCount());
    EXPECT_EQ(a, items.front());

    // Appends the vector to itself: {a} becomes {a, a}. The source grows while it is read, so just
    // the elements present at the start may be added.
    items.pushBack(items);
    EXPECT_EQ(2u, items.size());
    EXPECT_EQ(3u, a->getReferenceCount());
    items.erase(items.begin(), items.end());
    EXPECT_EQ(1u, a->getReferenceCount());
}

TEST_F(ContainersTest, VectorRefusesNullAndBadIndexes) {
    Item* a = make(1);
    Vector<Item*> items;
    items.pushBack(nullptr);
    items.insert(0, nullptr);
    // Index 3 lies past the end of an empty vector. The call must neither store a nor retain it,
    // which the count of 1 confirms.
    items.insert(3, a);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(1u, a->getReferenceCount());

    items.pushBack(a);
    items.replace(0, nullptr);
    // Both refused replacements leave a in slot 0 with its count at 2.
    items.replace(5, a);
    EXPECT_EQ(items.end(), items.erase(static_cast<std::size_t>(5)));
    EXPECT_EQ(nullptr, items.at(5));
    EXPECT_EQ(a, items.at(0));
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(-1, Vector<Item*>().getIndex(a));
    EXPECT_EQ(nullptr, Vector<Item*>().back());
}

TEST_F(ContainersTest, MapInsertRetainsAndReinsertingTheSameObjectKeepsItAlive) {
    std::vector<int> journal;
    Map<std::string, Item*> items;
    auto* item = new Item(&journal, 1);
    items.insert("hero", item);
    // The map is now the sole owner. Reinserting the item must not release the old value before
    // retaining the new one, since that would delete the object being inserted.
    item->release();
    EXPECT_EQ(1u, item->getReferenceCount());

    items.insert("hero", item);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, item->getReferenceCount());
    EXPECT_EQ(item, items.at("hero"));
    EXPECT_EQ(1u, items.size());
}

TEST_F(ContainersTest, MapInsertUnderAnOccupiedKeyReleasesTheOldValue) {
    Item* a = make(1);
    Item* b = make(2);
    Map<std::string, Item*> items;
    items.insert("slot", a);
    items.insert("slot", b);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(b, items.at("slot"));
}

TEST_F(ContainersTest, MapEraseClearCopyAndDestructionRelease) {
    Item* a = make(1);
    Item* b = make(2);
    {
        Map<std::string, Item*> items;
        items.insert("a", a);
        items.insert("b", b);
        items.insert("b2", b);
        EXPECT_EQ(3u, b->getReferenceCount());
        std::vector<std::string> keysOfB = items.keys(b);
        // Sorted so that the check does not depend on the order in which keys() returns them.
        std::sort(keysOfB.begin(), keysOfB.end());
        EXPECT_EQ((std::vector<std::string>{"b", "b2"}), keysOfB);

        EXPECT_EQ(1u, items.erase(std::string("b2")));
        EXPECT_EQ(0u, items.erase(std::string("missing")));
        EXPECT_EQ(2u, b->getReferenceCount());

        Map<std::string, Item*> copy(items);
        EXPECT_EQ(3u, a->getReferenceCount());
        copy.clear();
        EXPECT_EQ(2u, a->getReferenceCount());

        // The cleared copy retains everything again, so a is held by the test, items and copy.
        copy = items;
        EXPECT_EQ(3u, a->getReferenceCount());
        items.erase(items.find("a"));
        EXPECT_EQ(2u, a->getReferenceCount());
        EXPECT_EQ(nullptr, items.at("a"));
        // items still holds b here and lets it go when the block ends, which brings b down to 1.
        copy.erase(std::vector<std::string>{"a", "b"});
        EXPECT_TRUE(copy.empty());
    }
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(1u, b->getReferenceCount());
}

TEST_F(ContainersTest, MapRefusesNull) {
    Map<int, Item*> items;
    items.insert(1, nullptr);
    // at() also returns null for an absent key, so this check is what shows that no null entry was
    // stored.
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(nullptr, items.at(1));
}

}  // namespace
}  // namespace lark

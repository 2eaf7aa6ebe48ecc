/*
 * Checks the life of a Ref: which id and count it starts with, which release deletes it, and how
 * autoreleased objects wait in a pool until that pool is drained or destroyed. Deaths are seen
 * from outside, either through the journal that Tracked objects write to or through the live
 * counter kept by Creatable. The AutoreleasePoolTest cases use the fixture's own pool, while the
 * PoolManagerTest cases tear down the manager and start again. The fixture's pool outlives the
 * locals of a test body, so a test with a journal has to drain the pool before it returns.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lark/core/AutoreleasePool.h"
#include "lark/core/PoolManager.h"
#include "lark/core/Ref.h"

namespace lark {
namespace {

// Appends its tag to a shared journal when it dies.
class Tracked : public Ref {
public:
    Tracked(std::vector<int>* journal, int tag) : _journal(journal), _tag(tag) {}
    ~Tracked() override { _journal->push_back(_tag); }

private:
    // Borrowed: the vector must outlive the object, because the destructor writes to it.
    std::vector<int>* _journal;
    int _tag;
};

// Autoreleases its companion from its destructor, as owners that hand an
// object over on their way out do.
class HandsOverOnDeath : public Ref {
public:
    explicit HandsOverOnDeath(Ref* companion) : _companion(companion) {}
    // The creation count of the companion passes to whichever pool is current at this moment, so
    // the companion must still be alive and owned by nobody else who would release it.
    ~HandsOverOnDeath() override { _companion->autorelease(); }

private:
    Ref* _companion;
};

class Plain : public Ref {};

// Every test gets a pool of its own on top of the stack, so objects left
// over by other tests never mix with what it checks.
class AutoreleasePoolTest : public ::testing::Test {
protected:
    // Constructing the pool makes it the current one, so a plain autorelease() in a test body
    // lands here.
    AutoreleasePool _pool{"test pool"};
};

TEST(RefTest, FirstObjectOfTheProcessHasIdOne) {
    // A fresh process (re-executed, not forked) so that no object built by
    // another test has drawn an id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code: 0 only if the two objects drew ids 1 and 2
    // in order of construction.
    EXPECT_EXIT(
        {
            Plain first;
            Plain second;
            std::exit(first._ID == 1 && second._ID == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RefTest, NewObjectHasOneOwnerNextIdAndEmptyScriptFields) {
    // Built only to learn the last id drawn; another Ref constructed between these two lines would
    // break the +1 check below.
    Plain before;
    Plain object;
    EXPECT_EQ(1u, object.getReferenceCount());
    EXPECT_EQ(before._ID + 1, object._ID);
    EXPECT_EQ(0, object._scriptID);
    EXPECT_EQ(nullptr, object._scriptObject);
    EXPECT_FALSE(object._rooted);
}

TEST(RefTest, CopyIsANewObjectWithItsOwnCountAndId) {
    Plain original;
    original._scriptID = 9;
    original._rooted = true;
    // Copying draws a fresh id and leaves the script id 9 and the rooted flag behind.
    Plain copy(original);
    EXPECT_EQ(1u, copy.getReferenceCount());
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
    EXPECT_FALSE(copy._rooted);
    // Assignment keeps the target's identity too: its id stays one above the original's and its
    // script id stays 0, not 9.
    copy = original;
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
}

TEST(RefTest, ReleaseDeletesOnlyWhenTheLastOwnerLeaves) {
    std::vector<int> journal;
    auto* object = new Tracked(&journal, 1);
    object->retain();
    EXPECT_EQ(2u, object->getReferenceCount());
    object->release();
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(journal.empty());
    object->release();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

// Objects built by createAutoreleased in the tests below.
int s_liveCreatables = 0;

class Creatable : public Ref {
public:
    Creatable() { ++s_liveCreatables; }
    ~Creatable() override { --s_liveCreatables; }

    // Virtual so that createAutoreleased, called without a named init, reaches the override in
    // FailingCreatable.
    virtual bool init() { return true; }
    // Fails for negative values, which gives the tests a named init that can be made to fail by
    // its argument.
    bool initWithValue(int value, const std::string& name) {
        _value = value;
        _name = name;
        return value >= 0;
    }

    int _value = 0;
    std::string _name;
};

class FailingCreatable : public Creatable {
public:
    bool init() override { return false; }
};

TEST_F(AutoreleasePoolTest, CreateHandsTheOnlyOwnershipToTheCurrentPool) {
    // The counter is shared by all tests in the process, so checks compare against this starting
    // value and not against zero.
    int live = s_liveCreatables;
    Creatable* object = createAutoreleased<Creatable>();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(_pool.contains(object));
    EXPECT_EQ(1u, _pool.getObjectCount());
    _pool.clear();
    EXPECT_EQ(live, s_liveCreatables);
}

TEST_F(AutoreleasePoolTest, FailedCreateDeletesTheObjectAndLeavesThePoolAlone) {
    int live = s_liveCreatables;
    Creatable* kept = createAutoreleased<Creatable>();
    ASSERT_NE(nullptr, kept);

    // The most derived init decides.
    EXPECT_EQ(nullptr, createAutoreleased<FailingCreatable>());
    // The -1 makes initWithValue return false. Both failed objects must already be gone, leaving
    // only the kept one in the count (live + 1) and in the pool.
    EXPECT_EQ(nullptr, createAutoreleased<Creatable>(&Creatable::initWithValue, -1, "bad"));
    EXPECT_EQ(live + 1, s_liveCreatables);
    EXPECT_EQ(1u, _pool.getObjectCount());
    EXPECT_TRUE(_pool.contains(kept));
    _pool.clear();
    EXPECT_EQ(live, s_liveCreatables);
}

TEST_F(AutoreleasePoolTest, CreatePassesItsArgumentsToTheNamedInit) {
    Creatable* object = createAutoreleased<Creatable>(&Creatable::initWithValue, 7, "seven");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(7, object->_value);
    EXPECT_EQ("seven", object->_name);
    EXPECT_TRUE(_pool.contains(object));
}

TEST_F(AutoreleasePoolTest, AutoreleaseReturnsTheObjectAndKeepsTheCount) {
    auto* object = new Plain();
    // The pool takes over the existing ownership and adds none, so the count stays 1.
    EXPECT_EQ(object, object->autorelease());
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(_pool.contains(object));
}

TEST_F(AutoreleasePoolTest, DrainDeletesUnownedObjectsAndKeepsRetainedOnes) {
    std::vector<int> journal;
    (new Tracked(&journal, 1))->autorelease();
    auto* kept = new Tracked(&journal, 2);
    kept->autorelease();
    // Now there are two owners, the pool and this test; the drain takes the count from 2 to 1 and
    // the test's own release deletes the object.
    kept->retain();

    _pool.clear();
    EXPECT_EQ(std::vector<int>{1}, journal);
    EXPECT_EQ(1u, kept->getReferenceCount());
    EXPECT_EQ(0u, _pool.getObjectCount());
    kept->release();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
}

TEST_F(AutoreleasePoolTest, DrainReleasesOldestFirst) {
    std::vector<int> journal;
    // Neither sorting nor reversing these tags gives the same sequence, so only oldest-first order
    // matches.
    for (int tag : {3, 1, 4, 1, 5}) {
        (new Tracked(&journal, tag))->autorelease();
    }
    _pool.clear();
    EXPECT_EQ((std::vector<int>{3, 1, 4, 1, 5}), journal);
}

TEST_F(AutoreleasePoolTest, AutoreleasingTwiceReleasesTwice) {
    std::vector<int> journal;
    auto* object = new Tracked(&journal, 1);
    // Each autorelease costs one release at the drain, so two entries need a count of 2; without
    // this retain the second release would touch a deleted object.
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(2u, _pool.getObjectCount());
    _pool.clear();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

TEST_F(AutoreleasePoolTest, ObjectAutoreleasedDuringADrainSurvivesToTheNextDrain) {
    std::vector<int> journal;
    auto* companion = new Tracked(&journal, 2);
    (new HandsOverOnDeath(companion))->autorelease();

    // The drain deletes the first object, whose destructor autoreleases the companion into this
    // same pool. That new entry must wait: the journal stays empty until the second clear.
    _pool.clear();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, companion->getReferenceCount());
    EXPECT_TRUE(_pool.contains(companion));

    _pool.clear();
    EXPECT_EQ(std::vector<int>{2}, journal);
}

TEST_F(AutoreleasePoolTest, DrainingKeepsTheReservedSlots) {
    EXPECT_EQ(AutoreleasePool::kReservedObjects, _pool.getCapacity());
    // Filling exactly the reserved number of slots must not grow the storage, and repeating it
    // shows that a drain does not give the reserve back.
    for (int frame = 0; frame < 3; ++frame) {
        for (std::size_t i = 0; i < AutoreleasePool::kReservedObjects; ++i) {
            (new Plain())->autorelease();
        }
        EXPECT_EQ(AutoreleasePool::kReservedObjects, _pool.getCapacity()) << "frame " << frame;
        _pool.clear();
        EXPECT_GE(_pool.getCapacity(), AutoreleasePool::kReservedObjects) << "frame " << frame;
    }
}

TEST_F(AutoreleasePoolTest, DestroyingAPoolReleasesWhatItHoldsAndPopsIt) {
    std::vector<int> journal;
    PoolManager* manager = PoolManager::getInstance();
    std::size_t depth = manager->getPoolCount();
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, manager->getCurrentPool());
        EXPECT_EQ(depth + 1, manager->getPoolCount());
        (new Tracked(&journal, 1))->autorelease();
        // Handed over while the pool is being destroyed: not lost with it.
        (new HandsOverOnDeath(new Tracked(&journal, 2)))->autorelease();
    }
    // Tag 2 was added by a dying object while the inner pool was being destroyed, yet it is
    // released before the scope ends and does not move to the outer pool.
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
    EXPECT_EQ(&_pool, manager->getCurrentPool());
    EXPECT_EQ(depth, manager->getPoolCount());
}

TEST(PoolManagerTest, FirstPoolIsTheReservedEngineAutoreleasePool) {
    // Without this, the pool count and name below would depend on what earlier tests had left in
    // the manager.
    PoolManager::destroyInstance();
    PoolManager* manager = PoolManager::getInstance();
    AutoreleasePool* pool = manager->getCurrentPool();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(1u, manager->getPoolCount());
    EXPECT_EQ("lark autorelease pool", pool->getName());
    EXPECT_EQ(0u, pool->getObjectCount());
    EXPECT_EQ(150u, pool->getCapacity());
}

TEST(PoolManagerTest, FirstAutoreleaseCreatesTheManagerAndDestroyingItReleases) {
    PoolManager::destroyInstance();
    std::vector<int> journal;
    (new Tracked(&journal, 1))->autorelease();
    // The autorelease above ran with no manager in place, so finding one object here shows it
    // built the manager and its first pool by itself.
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    EXPECT_EQ("lark autorelease pool", pool->getName());
    EXPECT_EQ(1u, pool->getObjectCount());

    PoolManager::destroyInstance();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

}  // namespace
}  // namespace lark

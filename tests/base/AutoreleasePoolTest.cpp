// The autorelease pool: what create hands it, draining and destroying it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "tests/base/TrackedRef.h"

namespace lark {
namespace {

using test::TrackedRef;

// Autoreleases its companion from its destructor, as owners that hand an
// object over on their way out do.
class HandsOverOnDeath : public Ref {
public:
    // Keeps the bare pointer without retaining it, so the companion still has only the reference
    // it was created with. The destructor gives that one reference to whichever pool is current at
    // that moment, and the companion must still be alive then.
    explicit HandsOverOnDeath(Ref* companion) : _companion(companion) {}
    ~HandsOverOnDeath() override { _companion->autorelease(); }

private:
    Ref* _companion;
};

// A counted object with nothing added, for tests that look only at counts, membership or capacity
// and need no record of deletion.
class PooledRef : public Ref {};

// Every test gets a pool of its own on top of the stack, so objects left
// over by other tests never mix with what it checks.
class AutoreleasePoolTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so objects a test leaves autoreleased,
    // as the argument-passing test does, are released by this pool's destructor.
    AutoreleasePool _pool{"test pool"};
};

// Objects built by createAutoreleased in the tests below.
int s_liveCreatables = 0;

// Counts its living instances, so a test can prove a deletion without touching the deleted object.
// The counter is shared by the whole program, which is why the tests compare it with a value read
// at their start and not with zero.
class Creatable : public Ref {
public:
    Creatable() { ++s_liveCreatables; }
    ~Creatable() override { --s_liveCreatables; }

    virtual bool init() { return true; }
    // Stores both arguments before it judges them, so a negative value fails the init only after
    // the fields are set. With 7 it returns true, with -1 false.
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

// The count stays 1 after creation because the pool takes over the reference the object was born
// with and adds none. That is why a single clear brings the live count back to its starting value.
TEST_F(AutoreleasePoolTest, CreateHandsTheOnlyOwnershipToTheCurrentPool) {
    int live = s_liveCreatables;
    Creatable* object = createAutoreleased<Creatable>();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(_pool.contains(object));
    EXPECT_EQ(1u, _pool.getObjectCount());
    _pool.clear();
    EXPECT_EQ(live, s_liveCreatables);
}

// Covers both ways an init can say no: the overridden init() and a named init with a bad argument.
// Each must give null and delete its object at once, without waiting for a drain.
TEST_F(AutoreleasePoolTest, FailedCreateDeletesTheObjectAndLeavesThePoolAlone) {
    int live = s_liveCreatables;
    Creatable* kept = createAutoreleased<Creatable>();
    ASSERT_NE(nullptr, kept);

    // The most derived init decides.
    EXPECT_EQ(nullptr, createAutoreleased<FailingCreatable>());
    EXPECT_EQ(nullptr, createAutoreleased<Creatable>(&Creatable::initWithValue, -1, "bad"));
    // Three objects were built and two of them failed, so exactly one more than at the start is
    // alive: the one in kept.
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

// Autoreleasing only puts off a release, so the count is still 1 until the pool drains. Getting
// the same pointer back lets callers chain the call onto new.
TEST_F(AutoreleasePoolTest, AutoreleaseReturnsTheObjectAndKeepsTheCount) {
    auto* object = new PooledRef();
    EXPECT_EQ(object, object->autorelease());
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(_pool.contains(object));
}

// The first object goes from 1 to 0 in the drain and writes its tag. The second stands at 2 after
// retain, drops to 1 and lives on, although the pool no longer lists it; the test's own release
// then ends it.
TEST_F(AutoreleasePoolTest, DrainDeletesUnownedObjectsAndKeepsRetainedOnes) {
    std::vector<int> journal;
    (new TrackedRef(&journal, 1))->autorelease();
    auto* kept = new TrackedRef(&journal, 2);
    kept->autorelease();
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
    // The tags are neither sorted nor the same backwards, so a drain running newest first would
    // give 5, 1, 4, 1, 3 and fail.
    for (int tag : {3, 1, 4, 1, 5}) {
        (new TrackedRef(&journal, tag))->autorelease();
    }
    _pool.clear();
    EXPECT_EQ((std::vector<int>{3, 1, 4, 1, 5}), journal);
}

// The pool keeps one entry for each call and does not merge duplicates. The extra retain makes the
// count 2, which the two entries bring to 0; without it the second release would hit a deleted
// object. One tag in the journal shows a single deletion.
TEST_F(AutoreleasePoolTest, AutoreleasingTwiceReleasesTwice) {
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(2u, _pool.getObjectCount());
    _pool.clear();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

// The owner dies inside the first clear and its destructor puts the companion into the very pool
// being drained. That entry must wait: the companion still has count 1 and an empty journal, and
// only the second clear deletes it.
TEST_F(AutoreleasePoolTest, ObjectAutoreleasedDuringADrainSurvivesToTheNextDrain) {
    std::vector<int> journal;
    auto* companion = new TrackedRef(&journal, 2);
    (new HandsOverOnDeath(companion))->autorelease();

    _pool.clear();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, companion->getReferenceCount());
    EXPECT_TRUE(_pool.contains(companion));

    _pool.clear();
    EXPECT_EQ(std::vector<int>{2}, journal);
}

TEST_F(AutoreleasePoolTest, DrainingKeepsTheReservedSlots) {
    EXPECT_EQ(AutoreleasePool::kReservedObjects, _pool.getCapacity());
    // Filling exactly the reserved number must not make the arrays grow. Repeating it over three
    // frames shows that a drain does not give the reserve away and leave the next frame to
    // allocate it again.
    for (int frame = 0; frame < 3; ++frame) {
        for (std::size_t i = 0; i < AutoreleasePool::kReservedObjects; ++i) {
            (new PooledRef())->autorelease();
        }
        EXPECT_EQ(AutoreleasePool::kReservedObjects, _pool.getCapacity()) << "frame " << frame;
        _pool.clear();
        EXPECT_GE(_pool.getCapacity(), AutoreleasePool::kReservedObjects) << "frame " << frame;
    }
}

// A spike (a screen of many thousand objects made once) grows the arrays;
// once a whole window of frames used far less, the pool gives that back,
// and frames of ordinary use keep their room.
TEST_F(AutoreleasePoolTest, ASpikesRoomIsGivenBackOnceFramesUseLessAgain) {
    struct Case {
        const char* name;
        std::size_t spike;
        std::size_t ordinary;
        bool givenBack;
    };
    const Case cases[] = {
        {"a spike of 50,000", 50000, 10, true},
        {"a spike under four times the room", AutoreleasePool::kReservedObjects * 3, 10, false},
        {"frames as busy as the spike", 5000, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pool becomes the current one when it is built, so the objects below land here and not
        // in the fixture's pool, and each case starts with fresh capacity.
        AutoreleasePool pool(c.name);
        auto frame = [&pool](std::size_t objects) {
            for (std::size_t i = 0; i < objects; ++i) {
                (new PooledRef())->autorelease();
            }
            pool.clear();
        };
        frame(c.spike);
        // Read after the spike's own clear, so this is the room that outlived the first drain.
        const std::size_t grown = pool.getCapacity();
        // Two windows' worth of clears, so at least one whole window holds ordinary frames only,
        // wherever in its window the spike fell.
        for (std::size_t i = 0; i < AutoreleasePool::kUseWindowClears * 2; ++i) {
            frame(c.ordinary);
        }
        if (c.givenBack) {
            EXPECT_LE(pool.getCapacity(), AutoreleasePool::kReservedObjects);
        } else {
            // The floor is what ordinary frames need, but never more than the pool had grown to.
            // With 10 objects a frame the reserve sets it; with 5000 it is the larger of 5000 and
            // the reserve.
            EXPECT_GE(pool.getCapacity(),
                      std::min(grown, std::max(c.ordinary, AutoreleasePool::kReservedObjects)));
        }
        // What stays is room enough for the frames seen.
        EXPECT_GE(pool.getCapacity(), std::max(c.ordinary, AutoreleasePool::kReservedObjects));
    }
}

TEST_F(AutoreleasePoolTest, DestroyingAPoolReleasesWhatItHoldsAndPopsIt) {
    std::vector<int> journal;
    PoolManager* manager = PoolManager::getInstance();
    // Taken from the manager and not assumed, since the fixture's pool and perhaps others already
    // lie on the stack.
    std::size_t depth = manager->getPoolCount();
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, manager->getCurrentPool());
        EXPECT_EQ(depth + 1, manager->getPoolCount());
        (new TrackedRef(&journal, 1))->autorelease();
        // Handed over while the pool is being destroyed: not lost with it.
        (new HandsOverOnDeath(new TrackedRef(&journal, 2)))->autorelease();
    }
    // Tag 2 proves that the destructor goes on releasing until nothing is left: its object entered
    // the pool only when its owner was deleted by that same destruction.
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
    EXPECT_EQ(&_pool, manager->getCurrentPool());
    EXPECT_EQ(depth, manager->getPoolCount());
}

}  // namespace
}  // namespace lark

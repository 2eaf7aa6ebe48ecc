// Reference counting: ids, owners, copies and deletion, deletions held
// while hooks may still reach an object, and the scoped hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/base/RefDestruction.h"
#include "lark/base/ScopedRetain.h"
#include "tests/base/TrackedRef.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::TrackedRef;

class Plain : public Ref {};

// Tries to hold itself while it dies, as a walk its destructor runs would.
class SelfHoldingInDestructor : public Ref {
public:
    explicit SelfHoldingInDestructor(bool* refused) : _refused(refused) {}
    ~SelfHoldingInDestructor() override {
        const ScopedRetain held(this);
        *_refused = ScopedRetain::hold(this) == nullptr;
    }

private:
    bool* _refused;
};

// Its destructor reaches a hook that tries to own it, as a script hook
// given the dying object would: new owners, a stale owner's releases, the
// pool, a scoped hold. None revives, parks or deletes it again.
class OwnedAgainInDestructor : public Ref {
public:
    explicit OwnedAgainInDestructor(std::vector<bool>* dying) : _dying(dying) {}
    ~OwnedAgainInDestructor() override {
        _dying->push_back(isBeingDestroyed(this));
        retain();
        retain();
        release();
        release();
        release();  // one more than retained
        release();  // and once more: still never back to 0
        retain();
        autorelease();
        releaseLater();
        _dying->push_back(ScopedRetain::hold(this) == nullptr);
        _dying->push_back(isBeingDestroyed(this));
    }

private:
    std::vector<bool>* _dying;
};

TEST(RefTest, FirstObjectOfTheProcessHasIdOne) {
    // A fresh process (re-executed, not forked) so that no object built by
    // another test has drawn an id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Plain first;
            Plain second;
            std::exit(first._ID == 1 && second._ID == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RefTest, NewObjectHasOneOwnerNextIdAndEmptyScriptFields) {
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
    Plain copy(original);
    EXPECT_EQ(1u, copy.getReferenceCount());
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
    EXPECT_FALSE(copy._rooted);
    copy = original;
    EXPECT_EQ(original._ID + 1, copy._ID);
    EXPECT_EQ(0, copy._scriptID);
}

TEST(RefTest, ReleaseDeletesOnlyWhenTheLastOwnerLeaves) {
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    object->retain();
    EXPECT_EQ(2u, object->getReferenceCount());
    object->release();
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_TRUE(journal.empty());
    object->release();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

// Counts how often it was told that its last owner let go while it waits.
class NotedWhenParked : public Ref {
public:
    void onParkedUnowned() override { ++parkedUnowned; }
    int parkedUnowned = 0;
};

// An object parked by its last release (inside a hold, or by releaseLater)
// is told so once each time, and never when an owner is left or when it
// dies at once.
TEST(RefTest, AnObjectParkedUnownedIsToldSo) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    auto* held = new NotedWhenParked();
    held->retain();
    Ref::holdDeletions();
    held->release();
    EXPECT_EQ(0, held->parkedUnowned) << "an owner is left";
    held->release();
    EXPECT_EQ(1, held->parkedUnowned);
    held->retain();  // taken again meanwhile
    Ref::endDeletionHold();
    pool->clear();
    EXPECT_EQ(1u, held->getReferenceCount());
    held->releaseLater();
    EXPECT_EQ(2, held->parkedUnowned) << "let go again, by releaseLater";
    pool->clear();

    std::vector<int> journal;
    auto* direct = new TrackedRef(&journal, 7);
    direct->release();
    EXPECT_EQ(std::vector<int>{7}, journal) << "no hold: deleted at once";
}

// The last release inside a hold parks the object in the pool: it dies when
// the pool drains, after the hold ended, and a new owner taken meanwhile
// keeps it.
TEST(RefTest, TheLastReleaseDuringAHoldWaitsForThePool) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    std::vector<int> journal;
    auto* parked = new TrackedRef(&journal, 1);
    auto* adopted = new TrackedRef(&journal, 2);
    Ref::holdDeletions();
    Ref::holdDeletions();
    parked->release();
    adopted->release();
    Ref::endDeletionHold();
    adopted->retain();
    parked->retain();
    parked->release();
    EXPECT_TRUE(journal.empty()) << "nested holds: the outer one still holds";
    Ref::endDeletionHold();
    EXPECT_TRUE(journal.empty());
    pool->clear();
    EXPECT_EQ(std::vector<int>{1}, journal);
    adopted->release();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
}

// A scoped hold that ends with the last reference hands the object to the
// pool; one that is not the last releases at once; a dying object (count 0)
// and null are left alone.
TEST(RefTest, AScopedRetainEndingWithTheLastReferenceLeavesTheObjectToThePool) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    {
        const ScopedRetain held(object);
        EXPECT_EQ(2u, object->getReferenceCount());
        object->release();
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(1u, object->getReferenceCount());
    pool->clear();
    EXPECT_EQ(std::vector<int>{1}, journal);

    auto* shared = new TrackedRef(&journal, 2);
    { const ScopedRetain held(shared); }
    EXPECT_EQ(1u, shared->getReferenceCount());
    EXPECT_FALSE(pool->contains(shared));
    shared->release();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);

    EXPECT_EQ(nullptr, ScopedRetain::hold(nullptr));
    const ScopedRetain none(nullptr);

    bool refused = false;
    (new SelfHoldingInDestructor(&refused))->release();
    EXPECT_TRUE(refused);
    EXPECT_EQ(0u, pool->getObjectCount());
}

// Parked objects wait in the frame's pool, the bottom of the stack: a pool
// pushed above it and popped while deletions are still held parks its
// last releases there too, and only the frame's drain deletes them, in the
// order they were parked.
TEST(RefTest, ANestedPoolPoppedDuringAHoldLeavesItsObjectsToTheFramesDrain) {
    PoolManager* pools = PoolManager::getInstance();
    AutoreleasePool* frame = pools->getFramePool();
    pools->drain();
    std::vector<int> journal;
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, pools->getCurrentPool());
        EXPECT_EQ(frame, pools->getFramePool());
        (new TrackedRef(&journal, 1))->autorelease();
        Ref::holdDeletions();
        (new TrackedRef(&journal, 2))->release();
        EXPECT_EQ(1u, frame->getObjectCount()) << "parked in the frame's pool, not the current one";
    }
    EXPECT_TRUE(journal.empty()) << "the nested pool's clear deleted during the hold";
    EXPECT_EQ(2u, frame->getObjectCount());
    Ref::endDeletionHold();
    pools->drain();
    EXPECT_EQ((std::vector<int>{2, 1}), journal);
}

// A drain asked for while deletions are held (a script that reaches the
// pool) parks what it releases again: it goes at the next drain.
TEST(RefTest, ADrainDuringAHoldDeletesNothing) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    std::vector<int> journal;
    (new TrackedRef(&journal, 1))->autorelease();
    Ref::holdDeletions();
    (new TrackedRef(&journal, 2))->release();
    pools->drain();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(2u, pools->getFramePool()->getObjectCount());
    Ref::endDeletionHold();
    pools->drain();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
}

// The script host's probe holds deletions on its own thread while it says
// script runs; another thread deletes at once, as ever.
TEST(RefTest, TheScriptProbeHoldsDeletionsOnItsThreadOnly) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    static bool s_scriptRuns = false;
    Ref::setScriptActivityProbe([] { return s_scriptRuns; });
    std::vector<int> journal;
    s_scriptRuns = true;
    EXPECT_TRUE(Ref::deletionsHeld());
    (new TrackedRef(&journal, 1))->release();
    std::vector<int> elsewhere;
    std::thread worker([&elsewhere] {
        EXPECT_FALSE(Ref::deletionsHeld());
        (new TrackedRef(&elsewhere, 2))->release();
    });
    worker.join();
    EXPECT_EQ(std::vector<int>{2}, elsewhere) << "another thread's release was held";
    EXPECT_TRUE(journal.empty());
    s_scriptRuns = false;
    (new TrackedRef(&journal, 3))->release();
    EXPECT_EQ(std::vector<int>{3}, journal) << "deleted at once once no script runs";
    Ref::setScriptActivityProbe(nullptr);
    pools->drain();
    EXPECT_EQ((std::vector<int>{3, 1}), journal);
}

// An object revived while parked and let go again before the drain is not
// parked a second time: the park's one reference is all the drain gives
// back, and it dies once.
TEST(RefTest, AnObjectRevivedAndLetGoAgainIsParkedOnce) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    Ref::holdDeletions();
    object->release();
    object->retain();
    object->release();
    object->retain();
    Ref::endDeletionHold();
    object->release();
    EXPECT_EQ(1u, pools->getFramePool()->getObjectCount());
    EXPECT_TRUE(journal.empty());
    pools->drain();
    EXPECT_EQ(std::vector<int>{1}, journal);
    EXPECT_EQ(0u, pools->getFramePool()->getObjectCount());
}

// releaseLater drops a reference that is not the last at once, and parks
// the last one whatever holds are open.
TEST(RefTest, ReleaseLaterParksOnlyTheLastReference) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    std::vector<int> journal;
    auto* object = new TrackedRef(&journal, 1);
    object->retain();
    object->releaseLater();
    EXPECT_EQ(1u, object->getReferenceCount());
    EXPECT_FALSE(pools->getFramePool()->contains(object));
    object->releaseLater();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(pools->getFramePool()->contains(object));
    pools->drain();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

// Once its destruction has begun, nothing revives, parks or deletes an
// object again: autorelease and releaseLater are refused with one line each,
// the unbalanced retains and releases with one line when the destruction
// ends, and the object dies once, whether deletions were held or not.
TEST(RefTest, ADyingObjectIsNeverRevivedParkedOrDeletedAgain) {
    PoolManager* pools = PoolManager::getInstance();
    pools->drain();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "deletions held" : "deleted at once");
        const test::LogCapture log;
        std::vector<bool> dying;
        auto* object = new OwnedAgainInDestructor(&dying);
        EXPECT_FALSE(isBeingDestroyed(object));
        if (held) {
            Ref::holdDeletions();
        }
        object->release();
        if (held) {
            EXPECT_TRUE(dying.empty()) << "parked, not destroyed, while held";
            EXPECT_FALSE(isBeingDestroyed(object)) << "a parked object is alive";
            Ref::endDeletionHold();
            pools->drain();
        }
        EXPECT_EQ((std::vector<bool>{true, true, true}), dying);
        EXPECT_EQ(0u, pools->getFramePool()->getObjectCount()) << "the dying object was parked";
        EXPECT_TRUE(log.contains("Ref: autorelease of object "));
        EXPECT_TRUE(log.contains("Ref: releaseLater of object "));
        EXPECT_TRUE(
            log.contains("was released 1 more time than retained while it was being destroyed: refused"));
        EXPECT_FALSE(Ref::deletionsHeld());
    }
}

}  // namespace
}  // namespace lark

// The pool manager: the reserved engine pool and what destroying it releases.
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "tests/base/TrackedRef.h"

namespace lark {
namespace {

using test::TrackedRef;

TEST(PoolManagerTest, FirstPoolIsTheReservedEngineAutoreleasePool) {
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
    (new TrackedRef(&journal, 1))->autorelease();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    EXPECT_EQ("lark autorelease pool", pool->getName());
    EXPECT_EQ(1u, pool->getObjectCount());

    PoolManager::destroyInstance();
    EXPECT_EQ(std::vector<int>{1}, journal);
}

TEST(PoolManagerTest, DestroyingItUnderAHoldDeletesWhatItHoldsInsteadOfParkingIt) {
    PoolManager::destroyInstance();
    std::vector<int> journal;
    (new TrackedRef(&journal, 1))->autorelease();
    (new TrackedRef(&journal, 2))->autorelease();

    // The end of a run that is still inside a script call: the holds cannot
    // be honoured once the pools themselves are going.
    Ref::holdDeletions();
    PoolManager::destroyInstance();
    Ref::endDeletionHold();
    EXPECT_EQ((std::vector<int>{1, 2}), journal);
    EXPECT_NE(nullptr, PoolManager::getInstance()->getFramePool());
}

}  // namespace
}  // namespace lark

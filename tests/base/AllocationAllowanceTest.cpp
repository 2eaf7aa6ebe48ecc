// The thread's allocation allowance: charges pass with none installed, go
// to the innermost installed one, and stop at a refusal; another thread
// sees none.
#include <gtest/gtest.h>

#include <thread>

#include "lark/base/AllocationAllowance.h"
#include "tests/support/ChargedHeap.h"

namespace lark {
namespace {

using test::RecordingAllowance;

TEST(AllocationAllowanceTest, ChargesPassWithNoneInstalled) {
    EXPECT_TRUE(AllocationAllowance::chargeCurrent(int64_t(1) << 40, "a bitmap"));
    EXPECT_FALSE(AllocationAllowance::currentRefused());
}

TEST(AllocationAllowanceTest, TheInnermostScopeIsChargedUntilItGoes) {
    RecordingAllowance outer;
    RecordingAllowance inner;
    {
        const AllocationAllowance::Scope outerScope(outer);
        EXPECT_TRUE(AllocationAllowance::chargeCurrent(10, "outer"));
        {
            const AllocationAllowance::Scope innerScope(inner);
            EXPECT_TRUE(AllocationAllowance::chargeCurrent(20, "inner"));
        }
        EXPECT_TRUE(AllocationAllowance::chargeCurrent(30, "outer again"));
    }
    EXPECT_TRUE(AllocationAllowance::chargeCurrent(int64_t(1) << 40, "none"));
    EXPECT_EQ(outer.charged(), 40);
    EXPECT_EQ(inner.charged(), 20);
}

TEST(AllocationAllowanceTest, ARefusalStopsEveryLaterCharge) {
    RecordingAllowance allowance(100);
    const AllocationAllowance::Scope scope(allowance);
    EXPECT_TRUE(AllocationAllowance::chargeCurrent(60, "first"));
    EXPECT_FALSE(AllocationAllowance::currentRefused());
    EXPECT_FALSE(AllocationAllowance::chargeCurrent(41, "too much"));
    EXPECT_TRUE(AllocationAllowance::currentRefused());
    EXPECT_FALSE(AllocationAllowance::chargeCurrent(0, "nothing"));
    EXPECT_EQ(allowance.charged(), 60);
}

TEST(AllocationAllowanceTest, AnotherThreadIsNotCharged) {
    RecordingAllowance allowance(0);
    const AllocationAllowance::Scope scope(allowance);
    bool passed = false;
    bool refusedThere = true;
    std::thread other([&] {
        passed = AllocationAllowance::chargeCurrent(1 << 20, "a texture loaded elsewhere");
        refusedThere = AllocationAllowance::currentRefused();
    });
    other.join();
    EXPECT_TRUE(passed);
    EXPECT_FALSE(refusedThere);
    EXPECT_TRUE(allowance.whats().empty());
}

}  // namespace
}  // namespace lark

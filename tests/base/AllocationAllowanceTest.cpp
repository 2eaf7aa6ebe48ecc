// The thread's allocation allowance: charges pass with none installed, go
// to the innermost installed one, and stop at a refusal; another thread
// sees none. What is made under a shared one keeps it for its first layout
// and drawing, and lets it go once drawn.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/FirstDrawAllowance.h"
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

TEST(AllocationAllowanceTest, WhatIsMadeUnderASharedAllowanceKeepsItUntilDrawn) {
    const auto read = std::make_shared<RecordingAllowance>(100);
    RecordingAllowance onTheStack;
    std::unique_ptr<FirstDrawAllowance> made;
    std::unique_ptr<FirstDrawAllowance> madeElsewhere;
    {
        const AllocationAllowance::Scope scope(*read);
        EXPECT_EQ(AllocationAllowance::currentShared(), read);
        made = std::make_unique<FirstDrawAllowance>();
    }
    {
        // Only an allowance a shared_ptr owns can be kept.
        const AllocationAllowance::Scope scope(onTheStack);
        EXPECT_EQ(AllocationAllowance::currentShared(), nullptr);
        madeElsewhere = std::make_unique<FirstDrawAllowance>();
    }
    EXPECT_TRUE(made->isHeld());
    EXPECT_FALSE(madeElsewhere->isHeld());

    // After the read, the object's own work is charged to the read, inside
    // whatever else is installed; an object that keeps none leaves that.
    RecordingAllowance later;
    {
        const AllocationAllowance::Scope outer(later);
        {
            const FirstDrawAllowance::Scope first(*made);
            EXPECT_TRUE(AllocationAllowance::chargeCurrent(60, "its first layout"));
        }
        {
            const FirstDrawAllowance::Scope none(*madeElsewhere);
            EXPECT_TRUE(AllocationAllowance::chargeCurrent(5, "someone else's"));
        }
    }
    EXPECT_EQ(read->charged(), 60);
    EXPECT_EQ(later.charged(), 5);

    // Once drawn it lets go: the read lives as long as something undrawn
    // keeps it, and no longer pays.
    EXPECT_EQ(read.use_count(), 2);
    made->letGo();
    EXPECT_EQ(read.use_count(), 1);
    EXPECT_FALSE(made->isHeld());
    {
        const FirstDrawAllowance::Scope first(*made);
        EXPECT_TRUE(AllocationAllowance::chargeCurrent(int64_t(1) << 40, "after its first drawing"));
    }
    EXPECT_EQ(read->charged(), 60);
}

}  // namespace
}  // namespace lark

// Threads the system refuses: a refusal is false with its cause, the body
// never runs and the thread stays empty; refusals asked for count starts
// per kind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "lark/base/ThreadStart.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace {

TEST(ThreadStartTest, AStartedThreadRunsItsBody) {
    std::atomic<int> ran{0};
    std::thread thread;
    std::string cause = "untouched";
    ASSERT_TRUE(ThreadStart::start(
        thread, "ThreadStartTest", [&ran] { ++ran; }, &cause));
    ASSERT_TRUE(thread.joinable());
    thread.join();
    EXPECT_EQ(1, ran);
    EXPECT_EQ("untouched", cause);
}

TEST(ThreadStartTest, RefusalsCountStartsOfTheirKindOnlyAndEndWhenAsked) {
    std::atomic<int> ran{0};
    auto body = [&ran] { ++ran; };
    {
        test::RefusedThreads refused("Refused", 2);
        for (int i = 0; i < 2; ++i) {
            std::thread thread;
            ASSERT_TRUE(ThreadStart::start(thread, "Refused", body)) << i;
            thread.join();
        }
        // Past the count: refused, whatever the thread would have done.
        auto held = std::make_shared<int>(7);
        std::thread thread;
        std::string cause;
        EXPECT_FALSE(ThreadStart::start(
            thread, "Refused", [held, &ran] { ran += *held; }, &cause));
        EXPECT_FALSE(thread.joinable());
        EXPECT_EQ(ThreadStart::kRefusedOnRequest, cause);
        // The body went without running: nothing holds what it captured.
        EXPECT_EQ(1, held.use_count());
        EXPECT_FALSE(ThreadStart::startDetached("Refused", body, &cause));

        // Another kind starts as ever.
        std::thread other;
        ASSERT_TRUE(ThreadStart::start(other, "Other", body));
        other.join();
    }
    std::thread thread;
    ASSERT_TRUE(ThreadStart::start(thread, "Refused", body));
    thread.join();
    EXPECT_EQ(4, ran);
}

TEST(ThreadStartTest, ADetachedThreadRunsItsBody) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(ThreadStart::startDetached("ThreadStartTest", [done] { *done = true; }));
    for (int i = 0; i < 30000 && !*done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(*done);
}

TEST(ThreadStartTest, RefuseNoneEndsEveryRefusal) {
    ThreadStart::refuseAfter("First", 0);
    ThreadStart::refuseAfter("Second", 0);
    ThreadStart::refuseNone();
    for (const char* kind : {"First", "Second"}) {
        std::thread thread;
        ASSERT_TRUE(ThreadStart::start(thread, kind, [] {})) << kind;
        thread.join();
    }
}

}  // namespace
}  // namespace lark

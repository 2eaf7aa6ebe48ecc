// Work posted from other threads reaches the installed scheduler's queue and
// runs in its next update on the main thread; without a scheduler it is
// dropped with a log line. Installing another scheduler while threads post
// loses nothing that was accepted.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::LogCapture;

// Gives each test two schedulers of its own to install. The queue's scheduler is global state, so
// the one found at the start is remembered and restored.
class MainThreadQueueTest : public ::testing::Test {
protected:
    // The director installs its own scheduler; put it back afterwards.
    void SetUp() override { _saved = MainThreadQueue::getScheduler(); }

    void TearDown() override {
        // Goes first, so that the queue no longer points at a test scheduler when the references
        // to both are dropped.
        MainThreadQueue::setScheduler(_saved);
        _first->release();
        _second->release();
    }

    Scheduler* _saved = nullptr;
    Scheduler* _first = new Scheduler();
    Scheduler* _second = new Scheduler();
};

TEST_F(MainThreadQueueTest, WithoutASchedulerPostsAreDroppedWithALogLine) {
    MainThreadQueue::setScheduler(nullptr);
    EXPECT_EQ(MainThreadQueue::getScheduler(), nullptr);
    LogCapture logs;
    bool ran = false;
    EXPECT_FALSE(MainThreadQueue::post([&ran] { ran = true; }, "Poster"));
    EXPECT_TRUE(logs.contains("Poster: no main-thread scheduler is installed; the result is dropped"));
    // An update after the refused post shows that the work was not kept for a later scheduler run.
    _first->update(0.0f);
    EXPECT_FALSE(ran);
}

TEST_F(MainThreadQueueTest, PostsFromAnotherThreadRunInTheNextUpdateOnTheMainThread) {
    MainThreadQueue::setScheduler(_first);
    EXPECT_EQ(MainThreadQueue::getScheduler(), _first);
    std::vector<std::thread::id> ranOn;
    bool accepted = false;
    std::thread worker([&] {
        accepted = MainThreadQueue::post([&ranOn] { ranOn.push_back(std::this_thread::get_id()); }, "Worker");
    });
    // The join makes the worker's write to accepted visible here, and proves the post has finished
    // before the next checks: the work is queued but has not run.
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(ranOn.empty());
    _first->update(0.0f);
    // Comparing the whole vector checks two things at once: the work ran exactly once, and on the
    // thread that called update.
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(MainThreadQueueTest, ReplacingTheSchedulerWhileThreadsPostLosesNothingAccepted) {
    constexpr int kThreads = 4;
    constexpr int kPostsPerThread = 300;
    std::atomic<int> accepted{0};
    // A plain int is enough, because the posted work runs only in the two updates on this thread
    // after the joins. The accepted counter is raised by the posters themselves and must be
    // atomic.
    int ran = 0;
    MainThreadQueue::setScheduler(_first);
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            // Holds the posters back until all are started, so that their posts overlap with the
            // swapping below.
            while (!go) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPostsPerThread; ++i) {
                if (MainThreadQueue::post([&ran] { ++ran; }, "Poster")) {
                    ++accepted;
                }
            }
        });
    }
    go = true;
    for (int round = 0; round < 30; ++round) {
        // Even rounds install the second scheduler and odd ones the first. There is never a moment
        // with none installed, so all 4 * 300 = 1200 posts must be accepted.
        MainThreadQueue::setScheduler(round % 2 == 0 ? _second : _first);
        std::this_thread::yield();
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    // Accepted work may sit in either scheduler's queue, depending on which was installed at the
    // time, so both need an update before counting.
    _first->update(0.0f);
    _second->update(0.0f);
    EXPECT_EQ(accepted.load(), kThreads * kPostsPerThread);
    EXPECT_EQ(ran, accepted.load());
}

}  // namespace
}  // namespace lark

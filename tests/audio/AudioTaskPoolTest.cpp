// The audio engine's decoding workers when the system refuses threads: the
// pool starts what it can, and a task added while it has no worker runs on
// the adding thread; once threads start again, a worker takes the tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lark/audio/ios/AudioTaskPool.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioTaskPool;

TEST(AudioTaskPoolTest, StartsTheWorkersTheSystemLetsStart) {
    RefusedThreads refused("AudioEngine", 2);
    LogCapture logs;
    AudioTaskPool pool(4);
    EXPECT_EQ(pool.threadCount(), 2u);
    EXPECT_TRUE(
        logs.contains("only 2 of 4 decoding threads started: " + std::string(ThreadStart::kRefusedOnRequest)))
        << logs.last();
}

TEST(AudioTaskPoolTest, WithoutAWorkerATaskRunsOnTheAddingThreadUntilOneStarts) {
    std::thread::id ranOn;
    std::atomic<bool> ran{false};
    auto task = [&] {
        ranOn = std::this_thread::get_id();
        ran = true;
    };
    RefusedThreads refused("AudioEngine");
    AudioTaskPool pool(4);
    EXPECT_EQ(pool.threadCount(), 0u);
    {
        LogCapture logs;
        pool.addTask(task);
        EXPECT_TRUE(ran);
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_TRUE(logs.contains("no decoding thread could be started")) << logs.last();
    }
    ThreadStart::refuseAfter("AudioEngine", -1);
    ran = false;
    pool.addTask(task);
    for (int i = 0; i < 30000 && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ran);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(pool.threadCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace lark

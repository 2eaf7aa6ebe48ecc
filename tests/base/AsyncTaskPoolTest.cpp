/*
 * Exercises AsyncTaskPool from the adding thread through its workers and back to the main thread.
 * A task runs on the worker of its queue, and its completion callback is handed to the scheduler
 * installed in MainThreadQueue, where it waits for the next update. The tests therefore drive
 * scheduler frames themselves, and use promises as gates to fix what a worker is doing at a given
 * moment. State touched by tasks is atomic, locked or ordered by the completion, while state
 * touched just by callbacks needs no lock. Destroying the pool joins its workers, which several
 * tests use to know that a completion has been handed over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/AsyncTaskPool.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace {

using TaskType = AsyncTaskPool::TaskType;

// Waits for the workers only through blocking primitives or by running
// frames until a condition holds; the bound only turns a hang into a failure.
constexpr auto kHangLimit = std::chrono::seconds(30);

// Gives each test the director's scheduler and the id of the main thread, and leaves no pool
// behind, so the first getInstance() of a test builds a new one.
class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The director (and its scheduler) exists before any worker needs it.
        scheduler = Director::getInstance()->getScheduler();
        mainThread = std::this_thread::get_id();
    }

    void TearDown() override {
        // The order matters: joining the workers first means their completions are already handed
        // over when the update delivers them, so none is left for the next test.
        AsyncTaskPool::destroyInstance();
        scheduler->update(0.0f);
    }

    // Runs scheduler frames until done() holds or the hang limit passes.
    bool runFramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
        // The condition is tested before the deadline, so one that already holds succeeds without
        // running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // A zero step delivers the waiting callbacks without advancing the scheduler's time.
            // The yield then gives the workers a chance to run.
            scheduler->update(0.0f);
            std::this_thread::yield();
        }
        return true;
    }

    Scheduler* scheduler = nullptr;
    std::thread::id mainThread;
};

TEST_F(AsyncTaskPoolTest, TasksOfOneQueueRunInOrderAndCallbacksOnTheMainThread) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    EXPECT_EQ(pool, AsyncTaskPool::getInstance());

    // Guards what the tasks write on the worker. The callback vectors go without it, since
    // callbacks are expected on the main thread, which also reads them.
    std::mutex mutex;
    std::vector<std::string> taskOrder;
    std::vector<std::string> callbackOrder;
    std::vector<std::thread::id> callbackThreads;
    std::thread::id workerThread;
    // Passed to the callbacks by address, so both must live until the callbacks have run.
    int first = 1;
    int second = 2;

    auto callback = [&](void* param) {
        callbackOrder.push_back(std::to_string(*static_cast<int*>(param)));
        callbackThreads.push_back(std::this_thread::get_id());
    };
    pool->enqueue(TaskType::TASK_IO, callback, &first, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        taskOrder.push_back("1");
        workerThread = std::this_thread::get_id();
    });
    pool->enqueue(TaskType::TASK_IO, callback, &second, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        taskOrder.push_back("2");
    });

    ASSERT_TRUE(runFramesUntil([&] { return callbackOrder.size() == 2; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), taskOrder);
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), callbackOrder);
    EXPECT_NE(mainThread, workerThread);
    for (std::thread::id id : callbackThreads) {
        EXPECT_EQ(mainThread, id);
    }
}

TEST_F(AsyncTaskPoolTest, CallbacksWaitForASchedulerUpdate) {
    std::promise<void> taskRan;
    int calls = 0;
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_OTHER, [&](void*) { ++calls; }, nullptr, [&] { taskRan.set_value(); });
    // This shows that the task ran, not that its completion was posted, which happens after the
    // task returns.
    ASSERT_EQ(std::future_status::ready, taskRan.get_future().wait_for(kHangLimit));
    // Joining the workers guarantees the completion was handed over.
    AsyncTaskPool::destroyInstance();
    // The completion is handed over by now, but no update has run since, so the count must still
    // be zero.
    EXPECT_EQ(0, calls);
    scheduler->update(0.0f);
    EXPECT_EQ(1, calls);
}

TEST_F(AsyncTaskPoolTest, QueuesRunInParallel) {
    std::promise<void> ioStarted;
    std::promise<void> otherStarted;
    std::shared_future<void> ioStartedFuture = ioStarted.get_future().share();
    std::shared_future<void> otherStartedFuture = otherStarted.get_future().share();
    std::atomic<bool> ioSawOther{false};
    std::atomic<bool> otherSawIo{false};
    int callbacks = 0;

    // Each task waits for the other to have started: only parallel queues
    // let both finish in time.
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(
        TaskType::TASK_IO, [&](void*) { ++callbacks; }, nullptr,
        [&] {
            ioStarted.set_value();
            // On a single shared worker the first task would wait out the whole limit here and
            // store false, because the other could not start until it returned.
            ioSawOther = otherStartedFuture.wait_for(kHangLimit) == std::future_status::ready;
        });
    pool->enqueue(
        TaskType::TASK_OTHER, [&](void*) { ++callbacks; }, nullptr,
        [&] {
            otherStarted.set_value();
            otherSawIo = ioStartedFuture.wait_for(kHangLimit) == std::future_status::ready;
        });
    ASSERT_TRUE(runFramesUntil([&] { return callbacks == 2; }));
    EXPECT_TRUE(ioSawOther);
    EXPECT_TRUE(otherSawIo);
}

// Task 0 is held at a gate while tasks 1 to 4 queue up behind it. stopTasks drops those four, the
// gate opens, and task 5 is added, so the callbacks see 0 and 5 and two tasks have run.
TEST_F(AsyncTaskPoolTest, StopTasksDropsTheWaitingTasksButNotTheRunningOne) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::promise<void> firstStarted;
    std::promise<void> gate;
    std::shared_future<void> gateFuture = gate.get_future().share();
    std::atomic<int> tasksRun{0};
    std::vector<int> callbacks;
    int ids[6] = {0, 1, 2, 3, 4, 5};
    auto callback = [&](void* param) { callbacks.push_back(*static_cast<int*>(param)); };

    pool->enqueue(TaskType::TASK_IO, callback, &ids[0], [&] {
        firstStarted.set_value();
        gateFuture.wait();
        ++tasksRun;
    });
    // Task 0 must have started before stopTasks is called, or it could be dropped as a waiting
    // task itself.
    ASSERT_EQ(std::future_status::ready, firstStarted.get_future().wait_for(kHangLimit));
    for (int i = 1; i < 5; ++i) {
        pool->enqueue(TaskType::TASK_IO, callback, &ids[i], [&] { ++tasksRun; });
    }
    // Called while the gate is still shut, so the worker cannot have taken any of tasks 1 to 4
    // yet.
    pool->stopTasks(TaskType::TASK_IO);
    gate.set_value();

    // The worker keeps serving the queue afterwards.
    pool->enqueue(TaskType::TASK_IO, callback, &ids[5], [&] { ++tasksRun; });
    ASSERT_TRUE(runFramesUntil([&] { return callbacks.size() == 2; }));
    EXPECT_EQ((std::vector<int>{0, 5}), callbacks);
    EXPECT_EQ(2, tasksRun.load());
}

TEST_F(AsyncTaskPoolTest, BadArgumentsAreIgnored) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::atomic<int> tasksRun{0};
    int callbacks = 0;

    // The task types run from 0 to 2, so 3 and -1 lie just outside either end.
    pool->stopTasks(static_cast<TaskType>(3));
    pool->stopTasks(static_cast<TaskType>(-1));
    pool->enqueue(
        static_cast<TaskType>(7), [&](void*) { ++callbacks; }, nullptr, [&] { ++tasksRun; });
    pool->enqueue(
        TaskType::TASK_NETWORK, [&](void*) { ++callbacks; }, nullptr, nullptr);
    // No completion callback: the task still runs and nothing is delivered.
    pool->enqueue(TaskType::TASK_NETWORK, nullptr, nullptr, [&] { ++tasksRun; });
    pool->enqueue(
        TaskType::TASK_NETWORK, [&](void*) { ++callbacks; }, nullptr, [&] { ++tasksRun; });

    // The valid task was added last to the network queue, so its callback arriving means the task
    // without a callback has run as well. Those two make up the count of 2; the type 7 and the
    // null task add nothing.
    ASSERT_TRUE(runFramesUntil([&] { return callbacks == 1; }));
    EXPECT_EQ(2, tasksRun.load());
    // One more frame would deliver a stray callback from the ignored calls.
    scheduler->update(0.0f);
    EXPECT_EQ(1, callbacks);
}

TEST_F(AsyncTaskPoolTest, DestroyedPoolIsRebuiltWithEmptyQueues) {
    std::promise<void> firstStarted;
    std::promise<void> gate;
    std::shared_future<void> gateFuture = gate.get_future().share();
    std::atomic<int> oldTasksRun{0};
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(
        TaskType::TASK_OTHER, [](void*) {}, nullptr,
        [&] {
            firstStarted.set_value();
            gateFuture.wait();
            ++oldTasksRun;
        });
    // The task is known to be running before the pool is destroyed, so it cannot be discarded as a
    // waiting one. Destroying then joins the worker, and the count can be read at once.
    ASSERT_EQ(std::future_status::ready, firstStarted.get_future().wait_for(kHangLimit));
    gate.set_value();
    AsyncTaskPool::destroyInstance();
    EXPECT_EQ(1, oldTasksRun.load());

    int callbacks = 0;
    // The earlier pool pointer is dead from here on. One task for each type shows that all three
    // queues of the new pool are served.
    AsyncTaskPool* fresh = AsyncTaskPool::getInstance();
    std::atomic<int> newTasksRun{0};
    for (TaskType type : {TaskType::TASK_IO, TaskType::TASK_NETWORK, TaskType::TASK_OTHER}) {
        fresh->enqueue(
            type, [&](void*) { ++callbacks; }, nullptr, [&] { ++newTasksRun; });
    }
    // Only the new pool's three tasks are left to complete.
    ASSERT_TRUE(runFramesUntil([&] { return callbacks == 3; }));
    EXPECT_EQ(3, newTasksRun.load());
    EXPECT_EQ(1, oldTasksRun.load());
}

// Eight threads add 2000 tasks each, so 16,000 tasks and as many callbacks must arrive. The rows
// of params are sized before the threads start, so each thread writes its own row and the
// addresses handed out stay valid.
TEST_F(AsyncTaskPoolTest, ManyThreadsAddingTasksLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::atomic<int> tasksRun{0};
    int callbacks = 0;
    // Per queue and per adding thread, completions must arrive in order.
    std::vector<std::vector<int>> lastSeen(3, std::vector<int>(kThreads, -1));
    int outOfOrder = 0;
    std::vector<std::vector<int>> params(kThreads, std::vector<int>(kPerThread));

    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t) {
        adders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                params[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] = i;
                // Spreads each thread's tasks over the three queues. Thread 1 sends i = 1, 4, 7 to
                // queue 2, so the indices one thread gives one queue keep rising.
                const int queue = (t + i) % 3;
                pool->enqueue(
                    static_cast<TaskType>(queue),
                    [&, t, queue](void* param) {
                        const int index = *static_cast<int*>(param);
                        int& last = lastSeen[static_cast<std::size_t>(queue)][static_cast<std::size_t>(t)];
                        // Order is promised within one queue and not between queues, hence a
                        // separate last index for each pair of queue and thread. Starting at -1
                        // lets index 0 pass, while a repeated or earlier index is counted.
                        if (index <= last) {
                            ++outOfOrder;
                        }
                        last = index;
                        ++callbacks;
                    },
                    &params[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], [&] { ++tasksRun; });
            }
        });
    }
    // Joined before waiting for the callbacks, so everything has been added by the time the frames
    // run.
    for (std::thread& adder : adders) {
        adder.join();
    }
    ASSERT_TRUE(runFramesUntil([&] { return callbacks == kThreads * kPerThread; }));
    EXPECT_EQ(kThreads * kPerThread, tasksRun.load());
    EXPECT_EQ(0, outOfOrder);
}

TEST_F(AsyncTaskPoolTest, CallbacksGoToTheSchedulerOfTheMainThreadQueue) {
    // No director behind this one: the pool only knows the queue's scheduler.
    Scheduler* const installed = MainThreadQueue::getScheduler();
    Scheduler* own = new Scheduler();
    MainThreadQueue::setScheduler(own);
    int calls = 0;
    std::promise<void> taskRan;
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_IO, [&](void*) { ++calls; }, nullptr, [&] { taskRan.set_value(); });
    ASSERT_EQ(std::future_status::ready, taskRan.get_future().wait_for(kHangLimit));
    // Joining the workers guarantees the completion was handed over.
    AsyncTaskPool::destroyInstance();
    // The director's scheduler is put back before it is updated. The completion stays with the
    // scheduler that was installed when it was handed over, so the first update delivers nothing
    // and the one on own delivers it.
    MainThreadQueue::setScheduler(installed);
    scheduler->update(0.0f);
    EXPECT_EQ(0, calls);
    own->update(0.0f);
    EXPECT_EQ(1, calls);
    // Made with new in this test, so its reference is given up here, after the callback has been
    // delivered.
    own->release();
}

TEST_F(AsyncTaskPoolTest, WithoutAMainThreadSchedulerTheTaskRunsAndItsCallbackIsDropped) {
    Scheduler* const installed = MainThreadQueue::getScheduler();
    MainThreadQueue::setScheduler(nullptr);
    std::promise<void> taskRan;
    int calls = 0;
    test::LogCapture logs;
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_IO, [&](void*) { ++calls; }, nullptr, [&] { taskRan.set_value(); });
    // Kept and asserted further down, so that a timeout cannot leave the test before the scheduler
    // is installed again.
    const std::future_status ran = taskRan.get_future().wait_for(kHangLimit);
    // Joining the workers guarantees the completion was handed over, or not.
    AsyncTaskPool::destroyInstance();
    MainThreadQueue::setScheduler(installed);
    ASSERT_EQ(std::future_status::ready, ran);
    EXPECT_TRUE(logs.contains("AsyncTaskPool: no main-thread scheduler is installed; the result is dropped"));
    // The result was dropped at the handover and not held back, so an update with the scheduler
    // restored still delivers nothing.
    scheduler->update(0.0f);
    EXPECT_EQ(0, calls);
}

TEST_F(AsyncTaskPoolTest, AQueueWhoseWorkerIsRefusedRunsItsTasksOnTheAddingThreadUntilOneStarts) {
    // Makes sure the pool is built inside the scope below, while its threads are refused.
    AsyncTaskPool::destroyInstance();
    std::vector<std::thread::id> ranOn;
    int calls = 0;
    auto callback = [&calls](void*) { ++calls; };
    auto task = [&ranOn] { ranOn.push_back(std::this_thread::get_id()); };
    {
        // Refused when the pool is made and again at the first task.
        test::RefusedThreads refused("AsyncTaskPool");
        test::LogCapture logs;
        AsyncTaskPool::getInstance()->enqueue(TaskType::TASK_IO, callback, nullptr, task);
        // Checked straight after enqueue, with no frame run and no wait: the task has already run
        // within the call, on this thread.
        ASSERT_EQ(1u, ranOn.size());
        EXPECT_EQ(mainThread, ranOn[0]);
        EXPECT_TRUE(logs.contains("AsyncTaskPool: cannot start a worker thread (" +
                                  std::string(ThreadStart::kRefusedOnRequest) +
                                  "); the task runs on the thread that added it"));
        // Completed as any task: in a later update.
        EXPECT_EQ(0, calls);
        scheduler->update(0.0f);
        EXPECT_EQ(1, calls);
    }
    // Once threads start again, the queue gets its worker back.
    AsyncTaskPool::getInstance()->enqueue(TaskType::TASK_IO, callback, nullptr, task);
    // The refusal ended with the scope above. The second callback arrives after the worker has
    // written ranOn, so it can be read without a lock.
    ASSERT_TRUE(runFramesUntil([&] { return calls == 2; }));
    ASSERT_EQ(2u, ranOn.size());
    EXPECT_NE(mainThread, ranOn[1]);
}

}  // namespace
}  // namespace lark

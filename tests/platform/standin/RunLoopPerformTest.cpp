// Work performed on the main run loop's next turn: order, what is posted
// while running waits a turn, cancelling by owner, posting from workers.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/platform/standin/RunLoop.h"

namespace lark {
namespace {

// The tests share the process's main run loop, so each must hand it back clean. Work is posted
// under two owners whose addresses serve as keys for cancelling it.
class RunLoopPerformTest : public ::testing::Test {
protected:
    void SetUp() override { loop->setPacer(standin::FramePacer(0.0)); }
    void TearDown() override {
        // Work still pending captures this fixture, so it is cancelled before the fixture is
        // destroyed.
        loop->cancelPerforms(&ownerA);
        loop->cancelPerforms(&ownerB);
        loop->setPacer(standin::FramePacer());
    }

    standin::RunLoop* loop = standin::RunLoop::getMain();
    int ownerA = 0;
    int ownerB = 0;
    std::vector<std::string> seen;
};

TEST_F(RunLoopPerformTest, RunsInOrderOnTheNextTurnAndWhatItPostsWaitsAnother) {
    loop->performOnNextTurn(&ownerA, [this] {
        seen.push_back("a");
        loop->performOnNextTurn(&ownerA, [this] { seen.push_back("later"); });
    });
    loop->performOnNextTurn(&ownerB, [this] { seen.push_back("b"); });
    EXPECT_TRUE(seen.empty());
    // One turn runs what was queued when it began. The work posted by "a" meanwhile is left over,
    // and run() needs exactly one more turn for it.
    loop->runOnce();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    // run() keeps turning while work is pending, then ends.
    EXPECT_EQ(loop->run(), 1u);
    EXPECT_EQ(seen.back(), "later");
}

// What opens a turn (pelu's script watchdog beat, which also ends a stopped
// script turn) comes before the work performed on it, every turn.
TEST_F(RunLoopPerformTest, TheTurnsOpenersComeBeforeItsPerformsAndSources) {
    struct Recorder : standin::RunLoopSource {
        Recorder(std::vector<std::string>& seen, std::string name) : seen(seen), name(std::move(name)) {}
        void poll() override { seen.push_back(name); }
        std::vector<std::string>& seen;
        std::string name;
    };
    Recorder opener(seen, "open");
    Recorder source(seen, "source");
    // The loop is given raw pointers to these locals, so both are removed again before the test
    // ends.
    loop->addSource(&source);
    loop->addTurnOpener(&opener);
    loop->performOnNextTurn(&ownerA, [this] { seen.push_back("work"); });
    // The first turn gives open, work, source. The second gives open, source, since performed work
    // runs once. With both recorders removed the third adds nothing.
    loop->runOnce();
    loop->runOnce();
    loop->removeTurnOpener(&opener);
    loop->removeSource(&source);
    loop->runOnce();
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "work", "source", "open", "source"}));
}

TEST_F(RunLoopPerformTest, CancellingDropsAnOwnersWorkEvenLaterInTheRunningTurn) {
    loop->performOnNextTurn(&ownerA, [this] {
        // The work of ownerB is already queued for this same turn, so cancelling must reach the
        // batch being run. "a2" survives because it belongs to another owner.
        seen.push_back("a");
        loop->cancelPerforms(&ownerB);
    });
    loop->performOnNextTurn(&ownerB, [this] { seen.push_back("b"); });
    loop->performOnNextTurn(&ownerA, [this] { seen.push_back("a2"); });
    loop->runOnce();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a2"}));
}

TEST_F(RunLoopPerformTest, WorkersPostAndTheMainThreadRunsIt) {
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([this] {
            for (int k = 0; k < 100; ++k) {
                // Only the posting happens on the workers. The closures run in runOnce() on the
                // test's thread, so `seen` needs no lock.
                loop->performOnNextTurn(&ownerA, [this] { seen.push_back("w"); });
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Joining first makes the count final: 4 workers times 100 posts.
    EXPECT_EQ(loop->getPendingPerformCount(), 400u);
    loop->runOnce();
    EXPECT_EQ(seen.size(), 400u);
}

TEST_F(RunLoopPerformTest, TheClockCanBeSteppedByHand) {
    double now = 5.0;
    loop->setClock([&now] { return now; });
    EXPECT_EQ(loop->now(), 5.0);
    now = 5.5;
    EXPECT_EQ(loop->now(), 5.5);
    // The clock reads the local `now` by reference and TearDown does not reset it, so it has to be
    // replaced here before `now` goes away.
    loop->setClock(nullptr);
    const double steady = loop->now();
    // Two readings in quick succession may be equal, so the clock is only required not to run
    // backwards.
    EXPECT_GE(loop->now(), steady);
}

}  // namespace
}  // namespace lark

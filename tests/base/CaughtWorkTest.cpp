// Work that throws on an engine thread: it stops there, one line names it,
// and its owner hears the cause; a thread's body that throws never ends
// the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/ThreadStart.h"
#include "tests/support/InjectedFailures.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// One kind of exception and the text its owner should hear. A plain function pointer is enough for
// raise because the lambdas in the table capture nothing.
struct Thrown {
    const char* name;
    void (*raise)();
    const char* cause;
};

// The cause depends on what was thrown: a failed allocation gets a fixed text, a library error its
// own message, and a thrown int, which has no message, a general one. The same text must reach
// both the owner and the log.
TEST(CaughtWorkTest, EachKindOfExceptionIsStoppedNamedAndHandedToTheOwner) {
    const Thrown cases[] = {
        {"allocation", [] { throw std::bad_alloc(); }, "out of memory"},
        {"library error", [] { throw std::runtime_error("the peer vanished"); }, "the peer vanished"},
        {"anything else", [] { throw 7; }, "an unknown exception"},
    };
    for (const Thrown& thrown : cases) {
        SCOPED_TRACE(thrown.name);
        test::LogCapture logs;
        // The report copies the cause into a string, so the comparison does not rely on how long
        // the passed pointer stays valid.
        std::string heard;
        EXPECT_FALSE(
            runCaught("Owner: the work", thrown.raise, [&heard](const char* cause) { heard = cause; }));
        EXPECT_EQ(thrown.cause, heard);
        EXPECT_TRUE(logs.contains(std::string("Owner: the work failed: ") + thrown.cause));
    }
}

// Success gives true and no report. With a null name only the log line is dropped: the call still
// returns false and the owner is still told.
TEST(CaughtWorkTest, WorkThatReturnsIsNotReportedAndANamelessFailureWritesNoLine) {
    test::LogCapture logs;
    bool reported = false;
    EXPECT_TRUE(runCaught(
        "Owner: the work", [] {}, [&reported](const char*) { reported = true; }));
    EXPECT_FALSE(reported);
    EXPECT_FALSE(runCaught(
        nullptr, [] { throw std::bad_alloc(); }, [&reported](const char*) { reported = true; }));
    EXPECT_TRUE(reported);
    EXPECT_FALSE(logs.contains("failed"));
}

// The report fails while the first failure is being handled. Nothing may escape runCaught even
// then, and the line about the work's own failure must still be written.
TEST(CaughtWorkTest, AReportThatThrowsIsStoppedToo) {
    test::LogCapture logs;
    EXPECT_FALSE(runCaught(
        "Owner: the work", [] { throw std::bad_alloc(); }, [](const char*) { throw std::bad_alloc(); }));
    EXPECT_TRUE(logs.contains("Owner: the work failed: out of memory"));
}

// For callbacks that must hand a value back to a library: the first argument is returned when the
// body throws, here 0 or -1, and the body's own value otherwise. The owner hears a cause only in
// the throwing cases, so heard is still empty after 42.
TEST(CaughtWorkTest, ALibraryCallbackGivesItsValueOrTheStoppingOne) {
    std::string heard;
    auto keep = [&heard](const char* cause) { heard = cause; };
    EXPECT_EQ(42u, callbackCaught(
                       size_t{0}, [] { return size_t{42}; }, keep));
    EXPECT_EQ("", heard);
    EXPECT_EQ(0u, callbackCaught(
                      size_t{0}, []() -> size_t { throw std::bad_alloc(); }, keep));
    EXPECT_EQ("out of memory", heard);
    EXPECT_EQ(-1, callbackCaught(
                      -1, []() -> int { throw std::logic_error("bad frame"); }, keep));
    EXPECT_EQ("bad frame", heard);
}

TEST(CaughtWorkTest, AThreadWhoseBodyThrowsReportsOnItsOwnThreadAndTheProcessGoesOn) {
    test::LogCapture logs;
    std::thread::id bodyThread;
    std::thread::id reportThread;
    std::string heard;
    std::thread thread;
    ASSERT_TRUE(ThreadStart::start(
        thread, "CaughtWorkTest",
        [&bodyThread] {
            bodyThread = std::this_thread::get_id();
            throw std::bad_alloc();
        },
        [&](const char* cause) {
            reportThread = std::this_thread::get_id();
            heard = cause;
        }));
    // The ids and heard are plain variables written by the other thread; only the join makes them
    // readable here.
    thread.join();
    EXPECT_EQ(bodyThread, reportThread);
    EXPECT_NE(std::this_thread::get_id(), reportThread);
    EXPECT_EQ("out of memory", heard);
    EXPECT_TRUE(logs.contains("CaughtWorkTest: a thread failed: out of memory"));

    // Without a reporter the line is all, and a detached thread too ends
    // alone.
    std::atomic<bool> ran{false};
    ASSERT_TRUE(ThreadStart::startDetached("CaughtWorkTest", [&ran] {
        ran = true;
        throw std::runtime_error("gone");
    }));
    // A detached thread cannot be joined, so the log is polled for its line, with at most 2000
    // waits of a millisecond each. The thread sets ran before it throws, so once the line is
    // there, ran must be true.
    for (int i = 0; i < 2000 && !logs.contains("CaughtWorkTest: a thread failed: gone"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(logs.contains("CaughtWorkTest: a thread failed: gone"));
}

// Five runs pass the armed place and exactly one of them throws before reaching the counter, so 4
// pass and 1 fails. The failure does not repeat on later passes.
TEST(CaughtWorkTest, AnInjectedFailureTakesTheArmedPassOfItsPlaceOnce) {
    test::InjectedFailures failures("CaughtWorkTest.place", 2);
    int passed = 0;
    int failed = 0;
    for (int pass = 0; pass < 5; ++pass) {
        runCaught(
            nullptr,
            [&passed] {
                // Passed first in each run but never armed, so it must neither throw nor use up
                // the failure meant for the other place.
                InjectedFailure::at("CaughtWorkTest.other");
                InjectedFailure::at("CaughtWorkTest.place");
                ++passed;
            },
            [&failed](const char*) { ++failed; });
    }
    EXPECT_EQ(4, passed);
    EXPECT_EQ(1, failed);

    // A thread's kind is a place: its body fails as it starts.
    failures.failAt("CaughtWorkTest.kind", 0);
    bool bodyRan = false;
    std::string heard;
    std::thread thread;
    // Starting still succeeds, since the failure is raised on the new thread and not in the call
    // that creates it. It arrives as an allocation failure, through the same report as a body that
    // throws.
    ASSERT_TRUE(ThreadStart::start(
        thread, "CaughtWorkTest.kind", [&bodyRan] { bodyRan = true; },
        [&heard](const char* cause) { heard = cause; }));
    thread.join();
    EXPECT_FALSE(bodyRan);
    EXPECT_EQ("out of memory", heard);
}

}  // namespace
}  // namespace lark

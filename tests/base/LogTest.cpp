/*
 * Checks what a log call writes to standard output and what it passes to the installed forwarder.
 * The forwarder is state shared by all threads, and the ones set here capture locals of their
 * test, so each test clears it with nullptr before those locals go away.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/LogForwarder.h"

namespace {

std::string logged(const std::function<void()>& emit) {
    testing::internal::CaptureStdout();
    emit();
    return testing::internal::GetCapturedStdout();
}

TEST(LogTest, AppendsOneLineFeedPerCall) {
    EXPECT_EQ(logged([] { lark::log("value %d", 42); }), "value 42\n");
    // A line feed in the message itself is kept, so the appended one makes two.
    EXPECT_EQ(logged([] { lark::log("already ends\n"); }), "already ends\n\n");
    EXPECT_EQ(logged([] { lark::legacyLog("#start a %s", "socketmanager"); }), "#start a socketmanager\n");
}

TEST(LogTest, CutsLongMessagesAtTheLimit) {
    std::string longText(20000, 'x');
    std::string out = logged([&] { lark::log("%s", longText.c_str()); });
    // The limit covers the message alone; the line feed comes on top, hence the extra 1.
    ASSERT_EQ(out.size(), static_cast<size_t>(lark::kMaxLogLength) + 1);
    EXPECT_EQ(out.substr(0, lark::kMaxLogLength), std::string(lark::kMaxLogLength, 'x'));
    EXPECT_EQ(out.back(), '\n');
}

TEST(LogTest, ForwardsEveryLineUntilCleared) {
    std::vector<std::string> lines;
    lark::setLogForwarder([&](const std::string& line) { lines.push_back(line); });
    logged([] { lark::log("first"); });
    lark::setLogForwarder(nullptr);
    logged([] { lark::log("second"); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "first\n");
}

TEST(LogTest, ForwarderSeesWholeLinesFromManyThreads) {
    std::mutex guard;
    int count = 0;
    bool allWhole = true;
    lark::setLogForwarder([&](const std::string& line) {
        // The forwarder runs on the logging threads, so the lock protects both count and allWhole.
        std::lock_guard<std::mutex> lock(guard);
        ++count;
        allWhole = allWhole && line == "worker line\n";
    });
    testing::internal::CaptureStdout();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 50; ++i) lark::log("worker line");
        });
    }
    for (auto& w : workers) w.join();
    testing::internal::GetCapturedStdout();
    lark::setLogForwarder(nullptr);
    // Four workers log 50 lines each: 4 * 50 = 200.
    EXPECT_EQ(count, 200);
    EXPECT_TRUE(allWhole);
}

}  // namespace

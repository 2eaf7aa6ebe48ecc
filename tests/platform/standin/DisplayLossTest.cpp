// The end of a run whose display was lost: the installed farewell hears the
// reason once, what it wrote is flushed, and the process ends with status 1
// without running the exit handlers and static destructors that crash when
// engine threads still hold their locks. Each case runs in a fresh process
// (a death test); standard output is sent to the captured standard error,
// fully buffered, so that a missing flush loses the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lark/platform/standin/DisplayLoss.h"

namespace lark {
namespace {

using standin::DisplayLoss;

// Standard output into the death test's capture, buffered until flushed.
void captureBufferedOutput() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    static char buffer[4096];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::setvbuf(stderr, nullptr, _IOFBF, 4096);
}

class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DisplayLossTest, FarewellHearsTheReasonAndTheRunEndsWithStatusOneFlushed) {
    EXPECT_EXIT(
        {
            captureBufferedOutput();
            DisplayLoss::setFarewell(
                [](const std::string& reason) { std::printf("farewell: %s|", reason.c_str()); });
            DisplayLoss::end("the server went away");
        },
        ::testing::ExitedWithCode(DisplayLoss::kExitStatus), "^farewell: the server went away\\|$");
}

TEST_F(DisplayLossTest, ExitHandlersDoNotRun) {
    EXPECT_EXIT(
        {
            captureBufferedOutput();
            std::atexit([] { std::fputs("exit handler ran|", stderr); });
            DisplayLoss::setFarewell([](const std::string&) { std::fputs("farewell|", stderr); });
            DisplayLoss::end("gone");
        },
        ::testing::ExitedWithCode(1), "^farewell\\|$");
}

TEST_F(DisplayLossTest, ALossNoticedDuringTheFarewellEndsTheRunAtOnce) {
    EXPECT_EXIT(
        {
            captureBufferedOutput();
            DisplayLoss::setFarewell([](const std::string& reason) {
                std::printf("farewell: %s|", reason.c_str());
                // The dead display fails again while the farewell runs.
                DisplayLoss::end("second");
            });
            DisplayLoss::end("first");
        },
        ::testing::ExitedWithCode(1), "^farewell: first\\|$");
}

TEST_F(DisplayLossTest, WithoutAFarewellOneLineSaysWhy) {
    EXPECT_EXIT(
        {
            captureBufferedOutput();
            DisplayLoss::setFarewell(nullptr);
            DisplayLoss::end("the window was destroyed");
        },
        ::testing::ExitedWithCode(1), "^Platform: the display was lost: the window was destroyed\n$");
}

}  // namespace
}  // namespace lark

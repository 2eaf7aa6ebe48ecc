// Uncaught script errors: printed with file, line, column and stack, at most
// once a second per distinct error with the count of the repeats, observed
// every time; and the host reporting a thrown error through the log.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

using ScriptErrorClock = ScriptErrorLog::Clock;

class ScriptErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        _errors.setClock([this] { return _now; });
    }
    void advance(int milliseconds) { _now += std::chrono::milliseconds(milliseconds); }

    static ScriptError boom(unsigned line = 3) {
        ScriptError error;
        error.file = "main.js";
        error.line = line;
        error.column = 9;
        error.message = "Error: boom";
        error.stack = {"inner@main.js:3:9", "update@main.js:10:5"};
        return error;
    }

    ScriptErrorClock::time_point _now{};
    ScriptErrorLog _errors;
    LogCapture _log;
};

TEST_F(ScriptErrorLogTest, PrintsHeadlineThenStackOneFrameALine) {
    _errors.report(boom());
    EXPECT_EQ(_log.lines(),
              (std::vector<std::string>{"main.js:3:9: Error: boom\n", "    at inner@main.js:3:9\n",
                                        "    at update@main.js:10:5\n"}));
}

TEST_F(ScriptErrorLogTest, ADeepStackPrintsItsInnermostFramesAndTheCountLeftOut) {
    ScriptError deep = boom();
    deep.stack.assign(ScriptErrorLog::kMaxPrintedFrames + 100, "down@main.js:1:20");
    _errors.report(deep);
    EXPECT_EQ(_log.count(), 1 + ScriptErrorLog::kMaxPrintedFrames + 1);
    EXPECT_EQ(_log.last(), "    ... 100 more frames\n");
}

TEST_F(ScriptErrorLogTest, RepeatsWithinASecondAreCountedAndPrintedWhenQuiet) {
    int observed = 0;
    _errors.setObserver([&observed](const ScriptError&) { ++observed; });
    for (int frame = 0; frame < 60; ++frame) {  // one second at 60 frames a second
        _errors.report(boom());
        _errors.flushQuietRepeats();
        advance(16);
    }
    EXPECT_EQ(observed, 60);
    EXPECT_EQ(_errors.errorCount(), 60u);
    EXPECT_EQ(_log.count(), 3u) << "printed once, with its two frames";
    advance(1000);
    _errors.flushQuietRepeats();
    EXPECT_EQ(_log.last(), "main.js:3:9: Error: boom (repeated 59 more times)\n");
    _errors.flushAllRepeats();
    EXPECT_EQ(_log.count(), 4u) << "nothing left to count";
}

TEST_F(ScriptErrorLogTest, ASecondLaterTheErrorPrintsAgainAfterItsCount) {
    _errors.report(boom());
    advance(500);
    _errors.report(boom());
    advance(600);
    _errors.report(boom());
    const std::vector<std::string> lines = _log.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "main.js:3:9: Error: boom (repeated 1 more time)\n");
    EXPECT_EQ(lines[4], "main.js:3:9: Error: boom\n");
}

TEST_F(ScriptErrorLogTest, DistinctErrorsPrintOnTheirOwnAndTheRunEndFlushesCounts) {
    _errors.report(boom(3));
    _errors.report(boom(4));
    _errors.report(boom(3));
    _errors.report(boom(4));
    _errors.report(boom(4));
    EXPECT_EQ(_log.count(), 6u);
    _errors.flushAllRepeats();
    EXPECT_TRUE(_log.contains("main.js:3:9: Error: boom (repeated 1 more time)"));
    EXPECT_TRUE(_log.contains("main.js:4:9: Error: boom (repeated 2 more times)"));
}

TEST_F(ScriptErrorLogTest, WarningsPrintButAreNotErrors) {
    int observed = 0;
    _errors.setObserver([&observed](const ScriptError&) { ++observed; });
    ScriptError warning = boom();
    warning.warning = true;
    warning.stack.clear();
    _errors.report(warning);
    EXPECT_EQ(_log.last(), "main.js:3:9: warning: Error: boom\n");
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(_errors.errorCount(), 0u);
}

TEST_F(ScriptErrorLogTest, EverNewMessagesKeepTheTableBounded) {
    for (unsigned i = 0; i < 3 * ScriptErrorLog::kMaxTracked; ++i) {
        ScriptError error = boom();
        error.message = "Error: " + std::to_string(i);
        _errors.report(error);
        _errors.report(error);  // a repeat to count
    }
    _log.clear();
    _errors.flushAllRepeats();
    EXPECT_LE(_log.count(), ScriptErrorLog::kMaxTracked);
}

// Through the host: a thrown error names file, line and column and carries
// the stack of the error object.
class ScriptErrorReportTest : public ScriptHostTest {};

TEST_F(ScriptErrorReportTest, ThrownErrorIsPrintedWithItsStack) {
    startHost();
    writeFile("thrower.js",
              "function inner() {\n  throw new Error('deep');\n}\nfunction outer() { inner(); }\nouter();\n");
    EXPECT_FALSE(ScriptingCore::getInstance()->runScriptFile("thrower.js"));
    const ScriptError& error = ScriptingCore::getInstance()->errorLog().lastError();
    EXPECT_NE(error.file.find("thrower.js"), std::string::npos);
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.column, 9u);
    EXPECT_EQ(error.message, "Error: deep");
    ASSERT_GE(error.stack.size(), 3u);
    EXPECT_EQ(error.stack[0].rfind("inner@", 0), 0u) << error.stack[0];
    EXPECT_EQ(error.stack[1].rfind("outer@", 0), 0u) << error.stack[1];
    EXPECT_TRUE(_log.contains("thrower.js:2:9: Error: deep"));
    EXPECT_TRUE(_log.contains("    at inner@"));
}

TEST_F(ScriptErrorReportTest, ThrownNonErrorValueKeepsTheThrowSiteStack) {
    startHost();
    writeFile("strings.js", "function f() {\n  throw 'plain';\n}\nf();\n");
    EXPECT_FALSE(ScriptingCore::getInstance()->runScriptFile("strings.js"));
    const ScriptError& error = ScriptingCore::getInstance()->errorLog().lastError();
    EXPECT_NE(error.message.find("plain"), std::string::npos);
    ASSERT_FALSE(error.stack.empty());
    EXPECT_EQ(error.stack[0].rfind("f@", 0), 0u) << error.stack[0];
}

}  // namespace
}  // namespace test
}  // namespace lark

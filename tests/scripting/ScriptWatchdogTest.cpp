// A script that runs away is reported with its place and stack and stopped;
// work that returns in time, and a host without a limit, run untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class ScriptWatchdogTest : public ScriptHostTest {
protected:
    void TearDown() override {
        ScriptHostTest::TearDown();
        ScriptWatchdog::getInstance().setLimit(milliseconds(0));
    }

    ScriptingCore* watchedHost(milliseconds limit) {
        ScriptWatchdog::getInstance().setLimit(limit);
        ScriptingCore* host = startHost();
        ScriptWatchdog::getInstance().attach(host);
        return host;
    }
};

TEST_F(ScriptWatchdogTest, AnEndlessLoopIsReportedWithItsPlaceAndStackThenStopped) {
    ScriptingCore* host = watchedHost(milliseconds(200));
    ASSERT_TRUE(ScriptWatchdog::getInstance().isWatching());
    writeFile("spin.js", "var turns = 0;\nfunction spin() {\n  while (true) { turns++; }\n}\nspin();\n");
    const auto start = steady_clock::now();
    EXPECT_FALSE(host->runScriptFile("spin.js"));
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(200));
    EXPECT_LT(took, milliseconds(20000));

    ASSERT_EQ(host->errorLog().errorCount(), 1u);
    const ScriptError& error = host->errorLog().lastError();
    EXPECT_NE(error.file.find("spin.js"), std::string::npos) << error.file;
    EXPECT_EQ(error.line, 3u);
    EXPECT_EQ(error.message, "the script ran longer than 0.2 s and was stopped");
    ASSERT_GE(error.stack.size(), 2u);
    EXPECT_EQ(error.stack[0].rfind("spin@", 0), 0u) << error.stack[0];
    EXPECT_TRUE(_log.contains("spin.js:3: the script ran longer than 0.2 s and was stopped"));

    // The host goes on: the next piece of work is timed afresh and runs.
    ScriptWatchdog::getInstance().beat();
    EXPECT_EQ(evalToString("turns > 0"), "true");
}

TEST_F(ScriptWatchdogTest, WorkThatReturnsBetweenBeatsIsNeverStopped) {
    ScriptingCore* host = watchedHost(milliseconds(300));
    // Each piece takes well under the limit; together far more than it.
    for (int piece = 0; piece < 8; ++piece) {
        ScriptWatchdog::getInstance().beat();
        ASSERT_TRUE(eval("var until = Date.now() + 100; var n = 0; while (Date.now() < until) { n++; }"));
    }
    EXPECT_EQ(host->errorLog().errorCount(), 0u);
}

TEST_F(ScriptWatchdogTest, WithoutALimitNothingIsWatched) {
    ScriptingCore* host = watchedHost(milliseconds(0));
    EXPECT_FALSE(ScriptWatchdog::getInstance().isWatching());
    ASSERT_TRUE(eval("var until = Date.now() + 300; while (Date.now() < until) {}"));
    EXPECT_EQ(host->errorLog().errorCount(), 0u);
}

TEST_F(ScriptWatchdogTest, TheWatchEndsWithTheContext) {
    watchedHost(milliseconds(200));
    ASSERT_TRUE(ScriptWatchdog::getInstance().isWatching());
    ScriptingCore::destroyInstance();
    EXPECT_FALSE(ScriptWatchdog::getInstance().isWatching());
}

}  // namespace
}  // namespace test
}  // namespace lark

// A script that runs away is reported with its place and stack and stopped,
// and so is the rest of its turn: the scripts that called it through
// natives that go on (or that pass the stop on) end with it, and no script
// runs until the next turn. Work that returns in time, and a host without a
// limit, run untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/ScriptStopChecks.h"

namespace lark {
namespace test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class ScriptWatchdogTest : public ScriptHostTest {
protected:
    void TearDown() override {
        ScriptWatchdog::getInstance().setRequestSeam(nullptr);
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

    // The host goes on: the next turn's work is timed afresh and runs.
    beginTurn(host);
    EXPECT_EQ(evalToString("turns > 0"), "true");
}

TEST_F(ScriptWatchdogTest, AStopEndsTheScriptsThatCalledTheRunawayThroughNativesThatGoOn) {
    ScriptingCore* host = watchedHost(milliseconds(100));
    ASSERT_TRUE(defineCallEachAndGoOn(cx(), global()));
    writeFile("outer.js",
              "var calls = 0, rounds = 0;\n"
              "function spin() { calls++; for (;;) {} }\n"
              "for (var i = 0; i < 5; i++) { rounds++; callEachAndGoOn(spin, spin); }\n");
    expectStoppedOnce(host, "outer.js", milliseconds(100));
    // The second function of the same native call was refused; the loop
    // around the native ended at its next turn.
    EXPECT_FALSE(eval("1"));
    beginTurn(host);
    EXPECT_TRUE(_log.contains("jsb: 2 script calls were skipped: a script was stopped earlier in the turn"));
    EXPECT_EQ(evalToString("calls + ' ' + rounds"), "1 1");
}

TEST_F(ScriptWatchdogTest, ARequireThatRunsAwayStopsItsCaller) {
    ScriptingCore* host = watchedHost(milliseconds(100));
    writeFile("spin.js", "for (;;) {}\n");
    writeFile("main.js", "var after = 0;\nfor (var i = 0; i < 5; i++) { require('spin.js'); after++; }\n");
    expectStoppedOnce(host, "main.js", milliseconds(100));
    beginTurn(host);
    EXPECT_EQ(evalToString("after"), "0");
    // A required file that throws is reported and its caller goes on.
    writeFile("throws.js", "null.x;\n");
    EXPECT_EQ(evalToString("(require('throws.js'), 'went on')"), "went on");
}

TEST_F(ScriptWatchdogTest, ARequestTheScriptOutlivedIsDroppedSoTheNextRunawayIsStopped) {
    // The watch thread finds the script overdue; a beat lands before its
    // request, so the interrupt finds nothing overdue. The script then runs
    // on past the limit again and must be stopped then.
    std::atomic<int> looks{0};
    ScriptWatchdog::getInstance().setRequestSeam([&looks] {
        if (looks++ == 0) {
            ScriptWatchdog::getInstance().beat();
        }
    });
    ScriptingCore* host = watchedHost(milliseconds(100));
    writeFile("busy.js", "var until = Date.now() + 3000;\nwhile (Date.now() < until) {}\n");
    // Unstopped, the script would end by itself after 3 s.
    expectStoppedOnce(host, "busy.js", milliseconds(100));
    EXPECT_GE(looks.load(), 2);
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

// Records a registration that ran.
bool s_registered = false;
void noteRegistered(JSContext*, JS::HandleObject) {
    s_registered = true;
}

TEST_F(ScriptWatchdogTest, AWatchAttachedAtTheStartStopsAPrepareScriptThatRunsAway) {
    ScriptWatchdog::getInstance().setLimit(milliseconds(100));
    writeFile("script/jsb_prepare.js", "var turns = 0;\nwhile (true) { turns++; }\n");
    s_registered = false;
    std::vector<ScriptingCore::StartStep> steps;
    ScriptingCore* host = ScriptingCore::getInstance();
    host->setStartObserver([host, &steps](ScriptingCore::StartStep step) {
        steps.push_back(step);
        if (step == ScriptingCore::StartStep::kBeforePrepareScript) {
            ScriptWatchdog::getInstance().attach(host);
        }
        // Both steps come before the registrations.
        EXPECT_FALSE(s_registered);
    });
    host->addRegistrationCallback(noteRegistered);
    host->start();
    ASSERT_TRUE(host->isLive());
    EXPECT_EQ(steps, (std::vector<ScriptingCore::StartStep>{ScriptingCore::StartStep::kBeforePrepareScript,
                                                            ScriptingCore::StartStep::kBeforeRegistrations}));
    EXPECT_TRUE(s_registered);
    EXPECT_FALSE(host->prepareScriptRan());
    ASSERT_EQ(host->errorLog().errorCount(), 1u);
    EXPECT_NE(host->errorLog().lastError().file.find("jsb_prepare.js"), std::string::npos);
    EXPECT_EQ(host->errorLog().lastError().line, 2u);
    EXPECT_TRUE(host->isScriptTurnStopped());
}

TEST_F(ScriptWatchdogTest, WorkGivenRoomAtItsBeatIsTimedAgainstTheLongerLimitUntilTheNextBeat) {
    ScriptingCore* host = watchedHost(milliseconds(100));
    const char* busy = "var until = Date.now() + 400; while (Date.now() < until) {}";
    ScriptWatchdog::getInstance().beat(milliseconds(3000));
    ASSERT_TRUE(eval(busy));
    EXPECT_EQ(host->errorLog().errorCount(), 0u);

    // A plain beat: the set limit again.
    beginTurn(host);
    EXPECT_FALSE(eval(busy));
    ASSERT_EQ(host->errorLog().errorCount(), 1u);
    EXPECT_EQ(host->errorLog().lastError().message, "the script ran longer than 0.1 s and was stopped");

    // Room shorter than the limit leaves the limit.
    beginTurn(host);
    ScriptWatchdog::getInstance().beat(milliseconds(10));
    EXPECT_FALSE(eval(busy));
    EXPECT_EQ(host->errorLog().lastError().message, "the script ran longer than 0.1 s and was stopped");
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

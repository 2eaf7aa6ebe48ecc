// Listeners that run away, reached from a script through the event
// dispatcher: the watchdog's stop ends the dispatching script too, the
// other listeners of the event are not called, and the next turn runs
// scripts again.
#include <gtest/gtest.h>

#include <chrono>

#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "tests/scripting/CoreBindingFixture.h"
#include "tests/scripting/ScriptStopChecks.h"

namespace lark {
namespace test {
namespace {

using std::chrono::milliseconds;

// Scripts whose listeners loop forever run here against a limit of 100 ms, with the engine's
// dispatcher exposed to them as a global. Each test runs main.js through expectStoppedOnce, which
// begins a turn and expects one error and a stopped turn. No script runs in a stopped turn, so the
// counters are then read through afterTheTurn, which begins a new one.
constexpr milliseconds kLimit{100};

class ScriptTurnStopTest : public CoreBindingTest {
protected:
    void SetUp() override {
        ScriptWatchdog::getInstance().setLimit(kLimit);
        CoreBindingTest::SetUp();
        // The base SetUp has to come first, as the watchdog attaches to the host it provides.
        ScriptWatchdog::getInstance().attach(_host);
        ASSERT_TRUE(ScriptWatchdog::getInstance().isWatching());
        ASSERT_TRUE(
            exposeRef("dispatcher", Director::getInstance()->getEventDispatcher(), "lark::EventDispatcher"));
    }

    void TearDown() override {
        CoreBindingTest::TearDown();
        // The watchdog is a singleton that outlives the test, so a limit left set would apply to
        // later tests.
        ScriptWatchdog::getInstance().setLimit(milliseconds(0));
    }

    std::string afterTheTurn(const char* expression) {
        beginTurn(_host);
        return evalToString(expression);
    }
};

TEST_F(ScriptTurnStopTest, ARunawayListenerEndsTheLoopThatDispatchesToIt) {
    writeFile("main.js",
              "var dispatched = 0, heard = 0;\n"
              "dispatcher.addCustomListener('spin', function () { heard++; for (;;) {} });\n"
              "for (var i = 0; i < 5; i++) {\n"
              "    dispatched++;\n"
              "    dispatcher.dispatchCustomEvent('spin');\n"
              "}\n");
    expectStoppedOnce(_host, "main.js", kLimit);
    EXPECT_NE(_host->errorLog().lastError().file.find("main.js"), std::string::npos);
    EXPECT_EQ(_host->errorLog().lastError().line, 2u);
    // Without the stop the loop would dispatch five times.
    EXPECT_EQ(afterTheTurn("dispatched + ' ' + heard"), "1 1");
}

// If every listener ran to its own stop, twenty would take 2 s, well past the 800 ms that
// expectStoppedOnce allows.
TEST_F(ScriptTurnStopTest, TwentyRunawayListenersOnOneEventTakeOneLimit) {
    writeFile("main.js",
              "var heard = 0;\n"
              "for (var n = 0; n < 20; n++) {\n"
              "    dispatcher.addCustomListener('spin', function () { heard++; for (;;) {} });\n"
              "}\n"
              "dispatcher.dispatchCustomEvent('spin');\n"
              "var after = true;\n");
    expectStoppedOnce(_host, "main.js", kLimit);
    // The var is hoisted, so it exists, but its assignment was never reached.
    EXPECT_EQ(afterTheTurn("heard + ' ' + typeof after"), "1 undefined");
    EXPECT_TRUE(_log.contains("jsb: 19 script calls were skipped: a script was stopped earlier in the turn"));
}

TEST_F(ScriptTurnStopTest, TheNextTurnDispatchesAgain) {
    writeFile("main.js",
              "var heard = 0, spin = true;\n"
              "dispatcher.addCustomListener('tick', function () { heard++; while (spin) {} });\n"
              "dispatcher.dispatchCustomEvent('tick');\n");
    expectStoppedOnce(_host, "main.js", kLimit);
    // Still in the stopped turn: the engine's own dispatch calls no script.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("tick");
    // The comma expression ends the listener's loop before the next dispatch and returns the
    // count, still 1.
    EXPECT_EQ(afterTheTurn("(spin = false, heard)"), "1");
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("tick");
    EXPECT_EQ(evalToString("heard"), "2");
    EXPECT_EQ(_host->errorLog().errorCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace lark

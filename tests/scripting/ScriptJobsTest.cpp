// Promise jobs: the reactions a script queues run once no script is left
// running (never under a script still on the stack), the queue lets every
// job go once it has run (chains that keep it from emptying hold only what
// waits), a rejection nobody handles is reported once with its place (an
// object by what it holds), rejections handled in bulk are swept as they
// go, a job that runs away is stopped with its turn and the jobs behind it
// wait for the next, the rejections of a stopped turn are not reported,
// and jobs still queued when the engine goes never run.
#include <gtest/gtest.h>
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include <chrono>
#include <cstring>
#include <string>

#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/ScriptStopChecks.h"

namespace lark {
namespace test {
namespace {

using std::chrono::milliseconds;

int s_counted = 0;

// count(): counts its calls on the native side, where they outlive the engine.
bool count(JSContext* cx, unsigned argc, JS::Value* vp) {
    (void)cx;
    ++s_counted;
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

// heldJobs() and notedRejections(): what the host's queue and rejection
// notes hold right now, for the script to watch as it runs.
bool heldJobs(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setNumber(
        static_cast<double>(ScriptingCore::getInstance()->heldJobSlots()));
    return true;
}

bool notedRejections(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setNumber(
        static_cast<double>(ScriptingCore::getInstance()->notedRejections()));
    return true;
}

class ScriptJobsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        s_counted = 0;
        _host = startHost();
        ASSERT_TRUE(_host->isLive());
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_NE(JS_DefineFunction(cx(), globalObject, "count", count, 0, 0), nullptr);
        ASSERT_NE(JS_DefineFunction(cx(), globalObject, "heldJobs", heldJobs, 0, 0), nullptr);
        ASSERT_NE(JS_DefineFunction(cx(), globalObject, "notedRejections", notedRejections, 0, 0), nullptr);
        ASSERT_TRUE(defineCallEachAndGoOn(cx(), global()));
    }

    void TearDown() override {
        ScriptHostTest::TearDown();
        ScriptWatchdog::getInstance().setLimit(milliseconds(0));
    }

    // Runs a text straight through the engine, as no path of the host does:
    // the jobs it queues stay queued.
    void evaluateBesideTheHost(const char* source) {
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        JS::CompileOptions options(cx());
        JS::SourceText<mozilla::Utf8Unit> text;
        ASSERT_TRUE(text.init(cx(), source, std::strlen(source), JS::SourceOwnership::Borrowed));
        JS::RootedValue ignored(cx());
        ASSERT_TRUE(JS::Evaluate(cx(), options, text, &ignored));
    }

    std::string logText() const {
        std::string text;
        for (const std::string& line : _log.lines()) {
            text += line + "\n";
        }
        return text;
    }

    ScriptingCore* _host = nullptr;
};

TEST_F(ScriptJobsTest, ReactionsRunInOrderWhenTheScriptThatQueuedThemEnds) {
    ASSERT_TRUE(
        eval("var order = [];\n"
             "Promise.resolve().then(function () { order.push('then'); });\n"
             "(async function () { await null; order.push('await'); await null; order.push('again'); })();\n"
             "Promise.resolve().then(function () { order.push('second then'); });\n"
             "order.push('script');\n"));
    EXPECT_EQ(evalToString("order.join()"), "script,then,await,second then,again");
    EXPECT_EQ(_host->pendingJobCount(), 0u);
}

TEST_F(ScriptJobsTest, TwoAwaitChainsTakingTurnsHoldOnlyTheJobsStillWaiting) {
    // Each job queues the next of its chain before the other chain's job
    // runs: the queue never empties until both end.
    ASSERT_TRUE(
        eval("var most = 0, done = 0;\n"
             "async function chain(turns) {\n"
             "    for (var i = 0; i < turns; i++) {\n"
             "        await null;\n"
             "        most = Math.max(most, heldJobs());\n"
             "    }\n"
             "    done++;\n"
             "}\n"
             "chain(20000);\n"
             "chain(20000);\n"));
    EXPECT_EQ(evalToString("done"), "2");
    // Far below the 40,000 jobs run: the slots of those taken go back as
    // the queue runs.
    EXPECT_LE(std::stoi(evalToString("most")), 256);
    EXPECT_EQ(_host->heldJobSlots(), 0u);
}

TEST_F(ScriptJobsTest, AReactionQueuedUnderAScriptStillRunningWaitsForThatScriptToEnd) {
    ASSERT_TRUE(
        eval("var order = [];\n"
             "callEachAndGoOn(function () {\n"
             "    Promise.resolve().then(function () { order.push('job'); });\n"
             "    order.push('callback');\n"
             "});\n"
             "order.push('after the native');\n"));
    EXPECT_EQ(evalToString("order.join()"), "callback,after the native,job");
}

TEST_F(ScriptJobsTest, JobsLeftQueuedRunWhenAskedAndAreDroppedUnrunWhenTheEngineGoes) {
    evaluateBesideTheHost("Promise.resolve().then(count); Promise.resolve().then(count);");
    EXPECT_EQ(_host->pendingJobCount(), 2u);
    _host->runPendingJobs();
    EXPECT_EQ(s_counted, 2);
    EXPECT_EQ(_host->pendingJobCount(), 0u);

    evaluateBesideTheHost("Promise.resolve().then(count);");
    EXPECT_EQ(_host->pendingJobCount(), 1u);
    ScriptingCore::destroyInstance();
    EXPECT_EQ(s_counted, 2);
}

TEST_F(ScriptJobsTest, ARejectionNobodyHandlesIsReportedOnceWithItsPlaceAndStack) {
    writeFile("lost.js",
              "function reject() {\n"
              "    return Promise.reject(new Error('lost'));\n"
              "}\n"
              "reject();\n"
              "Promise.reject(7);\n");
    ASSERT_TRUE(_host->runScriptFile("lost.js"));
    ASSERT_EQ(_host->errorLog().errorCount(), 2u);
    EXPECT_TRUE(_log.contains("lost.js:2:27: unhandled promise rejection: Error: lost")) << logText();
    EXPECT_TRUE(_log.contains("at reject@")) << logText();
    const ScriptError& value = _host->errorLog().lastError();
    EXPECT_NE(value.file.find("lost.js"), std::string::npos) << value.file;
    EXPECT_EQ(value.line, 5u);
    EXPECT_EQ(value.message, "unhandled promise rejection: 7");

    // Told once: later scripts and their jobs say nothing more of it.
    ASSERT_TRUE(eval("Promise.resolve().then(function () {});"));
    EXPECT_EQ(_host->errorLog().errorCount(), 2u);
}

TEST_F(ScriptJobsTest, ARejectedObjectIsReportedByWhatItHolds) {
    writeFile("quota.js",
              "Promise.reject({code: 7321, reason: 'quota', retry: [1, 2], inner: {deep: {deeper: {deepest: "
              "1}}}});\n"
              "var loop = {name: 'loop'}; loop.self = loop;\n"
              "Promise.reject(loop);\n");
    ASSERT_TRUE(_host->runScriptFile("quota.js"));
    ASSERT_EQ(_host->errorLog().errorCount(), 2u) << logText();
    // Three levels of objects are shown, deeper ones only as braces.
    EXPECT_TRUE(
        _log.contains(": unhandled promise rejection: {code: 7321, reason: \"quota\", retry: [1, 2], inner: "
                      "{deep: {deeper: {...}}}}"))
        << logText();
    EXPECT_TRUE(_log.contains("quota.js:1:")) << logText();
    EXPECT_EQ(_host->errorLog().lastError().message,
              "unhandled promise rejection: {name: \"loop\", self: [circular]}");
    EXPECT_EQ(_host->errorLog().lastError().line, 3u);
}

TEST_F(ScriptJobsTest, RejectionsHandledAsTheyGoAreSweptFromTheNotes) {
    // Every promise rejected and handled at once: the notes of the handled
    // ones go at each sweep, so they never hold more than a few sweeps'
    // worth, however many there were.
    ASSERT_TRUE(
        eval("var most = 0;\n"
             "for (var i = 0; i < 50000; i++) {\n"
             "    Promise.reject(i).catch(function () {});\n"
             "    most = Math.max(most, notedRejections());\n"
             "}\n"));
    EXPECT_LE(std::stoi(evalToString("most")), 2048);
    EXPECT_EQ(_host->errorLog().errorCount(), 0u) << logText();

    // Many handled in bulk, one not: that one alone is told.
    ASSERT_TRUE(
        eval("var all = [];\n"
             "for (var i = 0; i < 50000; i++) { all.push(Promise.reject(new Error('bulk ' + i))); }\n"
             "Promise.all(all).catch(function () {});\n"
             "all.slice(1).forEach(function (p) { p.catch(function () {}); });\n"
             "Promise.reject(new Error('the one nobody handles'));\n"));
    ASSERT_EQ(_host->errorLog().errorCount(), 1u) << logText();
    EXPECT_EQ(_host->errorLog().lastError().message,
              "unhandled promise rejection: Error: the one nobody handles");
    EXPECT_EQ(_host->notedRejections(), 0u);
}

TEST_F(ScriptJobsTest, ARejectionHandledBeforeTheJobsHaveAllRunIsNotReported) {
    ASSERT_TRUE(
        eval("var p = Promise.reject(new Error('handled in a job'));\n"
             "Promise.resolve().then(function () { p.catch(function () {}); });\n"
             "var q = Promise.reject(new Error('handled at once'));\n"
             "q.catch(function () {});\n"
             "(async function () { try { await Promise.reject(new Error('caught')); } catch (e) {} })();\n"));
    EXPECT_EQ(_host->errorLog().errorCount(), 0u) << logText();
}

TEST_F(ScriptJobsTest, AJobThatRunsAwayIsStoppedAndTheJobsBehindItRunInTheNextTurn) {
    const milliseconds limit(100);
    ScriptWatchdog::getInstance().setLimit(limit);
    ScriptWatchdog::getInstance().attach(_host);
    writeFile("spin.js",
              "var behind = 0;\n"
              "Promise.resolve().then(function spin() {\n"
              "    var turns = 0;\n"
              "    while (true) { turns++; }\n"
              "});\n"
              "Promise.resolve().then(function () { behind++; });\n");
    beginTurn(_host);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(_host->runScriptFile("spin.js"));  // the script itself ran to its end
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit * kStopWithinLimits);
    EXPECT_TRUE(_host->isScriptTurnStopped());
    ASSERT_EQ(_host->errorLog().errorCount(), 1u);
    EXPECT_EQ(_host->errorLog().lastError().message, "the script ran longer than 0.1 s and was stopped");
    ASSERT_FALSE(_host->errorLog().lastError().stack.empty());
    EXPECT_EQ(_host->errorLog().lastError().stack[0].rfind("spin@", 0), 0u);
    EXPECT_EQ(_host->pendingJobCount(), 1u);

    beginTurn(_host);
    _host->runPendingJobs();
    EXPECT_EQ(evalToString("behind"), "1");
    EXPECT_EQ(_host->errorLog().errorCount(), 1u);
}

TEST_F(ScriptJobsTest, AwaitLoopsThatNeverEndAreStoppedInTheirOwnFunction) {
    ScriptWatchdog::getInstance().setLimit(milliseconds(100));
    ScriptWatchdog::getInstance().attach(_host);
    // The queue never empties; most of the time goes to the engine resuming
    // the functions, where none of their frames runs yet.
    writeFile("forever.js",
              "async function forever() {\n"
              "    for (;;) { await null; }\n"
              "}\n"
              "forever();\n"
              "forever();\n");
    // Each stop ends the function it stopped; the other runs away in the
    // next turn.
    for (int turn = 0; turn < 2; ++turn) {
        beginTurn(_host);
        if (turn == 0) {
            EXPECT_TRUE(_host->runScriptFile("forever.js"));  // the script itself ran to its end
        } else {
            ASSERT_EQ(_host->pendingJobCount(), 1u);
            _host->runPendingJobs();
        }
        ASSERT_TRUE(_host->isScriptTurnStopped()) << turn;
        ASSERT_TRUE(_host->wasTurnStoppedInPromiseJob());
        const ScriptError& stop = _host->errorLog().lastError();
        EXPECT_NE(stop.file.find("forever.js"), std::string::npos) << stop.file;
        // In the function: where it resumes, or its loop.
        EXPECT_TRUE(stop.line == 1u || stop.line == 2u) << stop.line;
        ASSERT_FALSE(stop.stack.empty());
        EXPECT_EQ(stop.stack[0].rfind("forever@", 0), 0u) << stop.stack[0];
    }
    EXPECT_EQ(_host->errorLog().errorCount(), 2u);
    EXPECT_EQ(_host->pendingJobCount(), 0u);
}

TEST_F(ScriptJobsTest, TheRejectionsOfAStoppedTurnAreNotReportedAsUnhandled) {
    ScriptWatchdog::getInstance().setLimit(milliseconds(100));
    ScriptWatchdog::getInstance().attach(_host);
    // The script would have handled its rejections after the loop; the stop
    // comes first.
    writeFile("stopped.js",
              "var pending = [];\n"
              "for (var i = 0; i < 10; i++) { pending.push(Promise.reject(new Error('left ' + i))); }\n"
              "while (true) {}\n"
              "Promise.all(pending).catch(function () {});\n");
    expectStoppedOnce(_host, "stopped.js", milliseconds(100));
    EXPECT_EQ(_host->errorLog().lastError().line, 3u);

    beginTurn(_host);
    _host->runPendingJobs();
    ASSERT_TRUE(eval("Promise.resolve();"));
    EXPECT_EQ(_host->errorLog().errorCount(), 1u) << logText();
    EXPECT_EQ(_host->notedRejections(), 0u);

    // A rejection of the next turn is told as ever.
    ASSERT_TRUE(eval("Promise.reject(new Error('after the stop'));"));
    ASSERT_EQ(_host->errorLog().errorCount(), 2u) << logText();
    EXPECT_EQ(_host->errorLog().lastError().message, "unhandled promise rejection: Error: after the stop");
}

}  // namespace
}  // namespace test
}  // namespace lark

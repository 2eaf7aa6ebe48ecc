// Promise jobs: the reactions a script queues run once no script is left
// running (never under a script still on the stack), a rejection nobody
// handles is reported once with its place, a job that runs away is
// stopped with its turn and the jobs behind it wait for the next, and jobs
// still queued when the engine goes never run.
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

}  // namespace
}  // namespace test
}  // namespace lark

// Uncaught script errors: printed with file, line, column and stack, at most
// once a second per distinct error with the count of the repeats, observed
// every time, every text bounded; and the host reporting a thrown value
// through the log: an error by its message, anything else by what it holds,
// never running the game's script and never more than the bounds.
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

// Checks the error log from two sides. The first fixture reports hand-built errors to a log of its
// own, whose clock reads _now, so time passes only when a test calls advance(), and LogCapture
// holds what was printed. The second starts a real script host, throws from script text or files,
// and reads the outcome from the host's own log through errorLog(). Tests that count captured
// lines depend on one full printing being a headline plus one line for each frame.
class ScriptErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads _now at each call, so an advance() made later is seen without setting
        // the clock again.
        _errors.setClock([this] { return _now; });
    }
    void advance(int milliseconds) { _now += std::chrono::milliseconds(milliseconds); }

    // Two frames make one printing three lines long, which the line counts in the tests build on.
    // A different line number alone makes it a distinct error.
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
    // One headline, the frames up to the limit, and the closing line that tells of the other 100.
    EXPECT_EQ(_log.count(), 1 + ScriptErrorLog::kMaxPrintedFrames + 1);
    EXPECT_EQ(_log.last(), "    ... 100 more frames\n");
}

TEST_F(ScriptErrorLogTest, RepeatsWithinASecondAreCountedAndPrintedWhenQuiet) {
    int observed = 0;
    _errors.setObserver([&observed](const ScriptError&) { ++observed; });
    for (int frame = 0; frame < 60; ++frame) {  // one second at 60 frames a second
        _errors.report(boom());
        _errors.flushQuietRepeats();
        // The last of the 60 reports comes at 59 * 16 = 944 ms, still within a second of the first
        // printing, so the other 59 are only counted and the flush in each frame has to stay
        // silent.
        advance(16);
    }
    EXPECT_EQ(observed, 60);
    EXPECT_EQ(_errors.errorCount(), 60u);
    EXPECT_EQ(_log.count(), 3u) << "printed once, with its two frames";
    // The clock goes from 960 to 1960 ms, which is 1016 ms after the last repeat, so the count is
    // now due.
    advance(1000);
    _errors.flushQuietRepeats();
    EXPECT_EQ(_log.last(), "main.js:3:9: Error: boom (repeated 59 more times)\n");
    _errors.flushAllRepeats();
    // The three lines of the first printing and the count line make four. The quiet flush already
    // took the count, so this one adds nothing.
    EXPECT_EQ(_log.count(), 4u) << "nothing left to count";
}

TEST_F(ScriptErrorLogTest, ASecondLaterTheErrorPrintsAgainAfterItsCount) {
    _errors.report(boom());
    advance(500);
    _errors.report(boom());
    advance(600);
    // This report comes 1100 ms after the first printing. The first gave 3 lines, the one at 500
    // ms none, and this one prints the held count and then the whole error: 3 + 1 + 3 = 7.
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
    // Two distinct errors of three lines each; the three repeats print nothing yet.
    EXPECT_EQ(_log.count(), 6u);
    // The clock never moved in this test, so the counts come out without waiting for a quiet
    // second.
    _errors.flushAllRepeats();
    EXPECT_TRUE(_log.contains("main.js:3:9: Error: boom (repeated 1 more time)"));
    EXPECT_TRUE(_log.contains("main.js:4:9: Error: boom (repeated 2 more times)"));
}

TEST_F(ScriptErrorLogTest, WarningsPrintButAreNotErrors) {
    int observed = 0;
    _errors.setObserver([&observed](const ScriptError&) { ++observed; });
    ScriptError warning = boom();
    warning.warning = true;
    // With no frames to follow it, the headline is the last line captured and last() can check it.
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
    // Drops what was printed during the reports, so that the count below holds only the lines of
    // the flush. Each error still tracked has one repeat to tell, so the number of lines shows how
    // many entries the table kept.
    _log.clear();
    _errors.flushAllRepeats();
    EXPECT_LE(_log.count(), ScriptErrorLog::kMaxTracked);
}

TEST_F(ScriptErrorLogTest, LongTextsArePrintedCutWithTheirFullLength) {
    ScriptError huge = boom();
    // "Error: " is 7 bytes, which gives the 1000007 in the note below; the file name is 5000 + 3 =
    // 5003 bytes.
    huge.message = "Error: " + std::string(1000000, 'x');
    huge.file = std::string(5000, 'f') + ".js";
    huge.stack = {"inner@main.js:3:9", std::string(300000, 'g') + "@main.js:1:1"};
    _errors.report(huge);
    const std::vector<std::string> lines = _log.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The extra 200 bytes leave room for the two cut notes, the line and the column.
    EXPECT_LT(lines[0].size(), ScriptErrorLog::kMaxFileBytes + ScriptErrorLog::kMaxMessageBytes + 200);
    EXPECT_NE(lines[0].find("(cut: 1000007 bytes in all)"), std::string::npos);
    EXPECT_NE(lines[0].find("(cut: 5003 bytes in all)"), std::string::npos);
    EXPECT_LT(lines[2].size(), ScriptErrorLog::kMaxFrameBytes + 100);
    // The error kept for lastError() is cut as well, not only the printed text; the 40 bytes are
    // room for its note.
    EXPECT_LE(_errors.lastError().message.size(), ScriptErrorLog::kMaxMessageBytes + 40);
}

TEST_F(ScriptErrorLogTest, ACutNeverSplitsACharacter) {
    // Three-byte characters: the bound falls inside one.
    std::string wide(3000, 'a');
    for (int i = 0; i < 1000; ++i) {
        wide += "\xe4\xb8\xad";
    }
    const std::string text = jsb_bounded_report_text(wide, 4096);
    const std::string kept = text.substr(0, text.find(" ... (cut:"));
    // After the 3000 single bytes, 1096 bytes remain up to the bound. They hold 365 whole
    // characters (1095 bytes) and one byte of the next, which is left out: 3000 + 1095 = 4095. The
    // note still gives the full 3000 + 3 * 1000 = 6000 bytes.
    EXPECT_EQ(kept.size(), 4095u);
    EXPECT_EQ(text.substr(kept.size()), " ... (cut: 6000 bytes in all)");
    // A text within the bound comes back unchanged, with no note.
    EXPECT_EQ(jsb_bounded_report_text("short", 4096), "short");
}

// Through the host: a thrown error names file, line and column and carries
// the stack of the error object.
class ScriptErrorReportTest : public ScriptHostTest {
protected:
    // What the report of the value a statement throws says; runs in a
    // fresh host.
    std::string reportOfThrow(const std::string& statement) {
        // The caller has to destroy the host between calls, as the loop over the cases does, or
        // the next statement would not get a fresh one.
        startHost();
        eval(statement);
        // Returned as a copy, so the text outlives the host it was read from.
        return ScriptingCore::getInstance()->errorLog().lastError().message;
    }
};

TEST_F(ScriptErrorReportTest, ThrownErrorIsPrintedWithItsStack) {
    startHost();
    writeFile("thrower.js",
              "function inner() {\n  throw new Error('deep');\n}\nfunction outer() { inner(); }\nouter();\n");
    EXPECT_FALSE(ScriptingCore::getInstance()->runScriptFile("thrower.js"));
    const ScriptError& error = ScriptingCore::getInstance()->errorLog().lastError();
    EXPECT_NE(error.file.find("thrower.js"), std::string::npos);
    EXPECT_EQ(error.line, 2u);
    // Column 9 is where `new Error` stands, after two spaces and "throw ": the place is where the
    // error was made, not the start of the throw statement.
    EXPECT_EQ(error.column, 9u);
    EXPECT_EQ(error.message, "Error: deep");
    // inner, outer and the top level of the file.
    ASSERT_GE(error.stack.size(), 3u);
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(error.stack[0].rfind("inner@", 0), 0u) << error.stack[0];
    EXPECT_EQ(error.stack[1].rfind("outer@", 0), 0u) << error.stack[1];
    EXPECT_TRUE(_log.contains("thrower.js:2:9: Error: deep"));
    EXPECT_TRUE(_log.contains("    at inner@"));
}

TEST_F(ScriptErrorReportTest, AHugeFunctionNameIsCutInItsFrameWithTheFrameLength) {
    startHost();
    // A function named by 20 million characters throws from inside another.
    eval(
        "var name = 'f'.repeat(20000000);\n"
        "var huge = new Function('return function ' + name + '() { throw new Error(\"deep\"); }')();\n"
        "function outer() { huge(); }\n"
        "outer();\n");
    const ScriptError& error = ScriptingCore::getInstance()->errorLog().lastError();
    ASSERT_GE(error.stack.size(), 2u);
    EXPECT_EQ(error.stack[0].rfind("fff", 0), 0u) << error.stack[0].substr(0, 40);
    EXPECT_LE(error.stack[0].size(), ScriptErrorLog::kMaxFrameBytes + 60);
    // Only the leading digits are matched: the length is that of the whole frame, the 20000000
    // characters of the name plus the place after it.
    EXPECT_NE(error.stack[0].find(" ... (cut: 200000"), std::string::npos) << error.stack[0].substr(1000);
    EXPECT_EQ(error.stack[1].rfind("outer@", 0), 0u) << error.stack[1];
}

TEST_F(ScriptErrorReportTest, ThrownNonErrorValueKeepsTheThrowSiteStack) {
    startHost();
    writeFile("strings.js", "function f() {\n  throw 'plain';\n}\nf();\n");
    EXPECT_FALSE(ScriptingCore::getInstance()->runScriptFile("strings.js"));
    const ScriptError& error = ScriptingCore::getInstance()->errorLog().lastError();
    EXPECT_NE(error.message.find("plain"), std::string::npos);
    // A string carries no stack of its own, so these frames have to come from the place of the
    // throw.
    ASSERT_FALSE(error.stack.empty());
    EXPECT_EQ(error.stack[0].rfind("f@", 0), 0u) << error.stack[0];
}

TEST_F(ScriptErrorReportTest, ThrownValuesReadAsTheyHoldWithinTheBounds) {
    struct Case {
        const char* statement;
        const char* message;
    };
    // Strings are quoted inside an object or array but not when thrown themselves, and only error
    // objects go without the "uncaught exception: " prefix.
    const Case cases[] = {
        {"throw {code: 7321, reason: 'quota'}", "uncaught exception: {code: 7321, reason: \"quota\"}"},
        {"throw [1, 'two', null, undefined, true, 2n, Symbol('s')]",
         "uncaught exception: [1, \"two\", null, undefined, true, 2n, Symbol(s)]"},
        {"throw [1, , 3]", "uncaught exception: [1, <empty>, 3]"},
        {"throw {f: function named() {}, e: new RangeError('inner')}",
         "uncaught exception: {f: [function named], e: [RangeError: inner]}"},
        {"throw 'plain text'", "uncaught exception: plain text"},
        {"throw 12.5", "uncaught exception: 12.5"},
        {"throw new TypeError('typed')", "TypeError: typed"},
        {"var e = new Error('renamed'); e.name = 'QuotaError'; throw e", "QuotaError: renamed"},
        {"throw new Error()", "Error"},
        {"throw new Map()", "uncaught exception: Map {}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportOfThrow(c.statement), c.message) << c.statement;
        ScriptingCore::destroyInstance();
    }
}

TEST_F(ScriptErrorReportTest, AReportRunsNoScriptOfTheValue) {
    startHost();
    // Each accessor, conversion method and proxy trap pushes its name to `ran`, so script run by a
    // report leaves a trace there.
    eval(
        "var ran = [];\n"
        "var watched = {visible: 1};\n"
        "Object.defineProperty(watched, 'secret', {enumerable: true, get: function () { ran.push('getter'); "
        "}});\n"
        "watched.toString = function text() { ran.push('toString'); return 'x'; };\n"
        "watched.toJSON = function json() { ran.push('toJSON'); return 'x'; };\n"
        "var trapped = new Proxy({}, {get: function () { ran.push('get trap'); },\n"
        "    ownKeys: function () { ran.push('ownKeys trap'); return []; }});\n"
        "var error = new Error('watched');\n"
        "Object.defineProperty(error, 'message', {get: function () { ran.push('message getter'); }});\n");
    // The proxy is thrown both by itself and inside an object, since nested values must not set
    // off its traps either.
    for (const char* thrown : {"watched", "trapped", "{inside: trapped}", "error"}) {
        eval(std::string("throw ") + thrown);
    }
    EXPECT_EQ(evalToString("ran.join()"), "");
    EXPECT_TRUE(
        _log.contains("uncaught exception: {visible: 1, secret: [getter], toString: [function text], toJSON: "
                      "[function json]}"));
    EXPECT_TRUE(_log.contains("uncaught exception: [proxy]"));
    EXPECT_TRUE(_log.contains("uncaught exception: {inside: [proxy]}"));
}

TEST_F(ScriptErrorReportTest, HugeValuesAreReportedCutWithTheirLength) {
    startHost();
    ScriptErrorLog& errors = ScriptingCore::getInstance()->errorLog();
    // Reads the latest error at each call. Unlike the slack allowed for hand-built errors above,
    // the message with its note has to fit the limit here.
    const auto expectBounded = [&errors](const std::string& note) {
        const std::string& message = errors.lastError().message;
        EXPECT_LE(message.size(), ScriptErrorLog::kMaxMessageBytes);
        EXPECT_NE(message.find(note), std::string::npos)
            << message.substr(0, 200) << " ... " << message.substr(message.size() - 200);
    };
    eval("throw new Error('x'.repeat(20000000))");
    // The note counts the characters of the script string, so the "Error: " in front is not
    // included.
    expectBounded("(cut: 20000000 characters in all)");
    EXPECT_EQ(errors.lastError().message.rfind("Error: xxx", 0), 0u);
    eval("throw 'y'.repeat(20000000)");
    expectBounded("(cut: 20000000 characters in all)");
    eval("Promise.reject('\\u4e2d'.repeat(5000000))");
    // Each of these characters takes three bytes in UTF-8, yet the note says 5000000: characters,
    // not bytes. The value also arrives by way of an unhandled rejection instead of a throw.
    expectBounded("(cut: 5000000 characters in all)");
    // Many properties, long names and values, nested lists: a few of each.
    eval(
        "var wide = {}; for (var i = 0; i < 100000; i++) { wide['key' + i] = 'v'.repeat(100); }\n"
        "wide[('k').repeat(100000)] = 1;\n"
        "throw wide;");
    // The object has 100001 properties with the long-named one, so 16 are shown: 100001 - 16 =
    // 99985.
    expectBounded(", ... 99985 more}");
    eval("var long = []; long.length = 4294967295; throw long;");
    // Again 16 are shown, 4294967295 - 16 = 4294967279. The array is all holes, so its length
    // alone must not make the report walk it.
    expectBounded(", ... 4294967279 more]");
    // Each level holds the same array twice, so a full walk would double its work at each of the
    // 100000 levels.
    eval("var deep = []; for (var i = 0; i < 100000; i++) { deep = [deep, deep]; } throw deep;");
    // Three levels are opened, and the 2 * 2 * 2 = 8 arrays below them are shown as [...]. An
    // array that merely appears twice is written out both times.
    EXPECT_EQ(errors.lastError().message,
              "uncaught exception: [[[[...], [...]], [[...], [...]]], [[[...], [...]], "
              "[[...], [...]]]]");
}

}  // namespace
}  // namespace test
}  // namespace lark

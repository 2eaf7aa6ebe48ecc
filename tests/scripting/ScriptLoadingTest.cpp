// Start-up, script loading from source and from compiled ".jsc" files, the
// default global functions, error reports and restarts.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/JscEnvelope.h"
#include "lark/scripting/js-bindings/manual/JscFile.h"
#include "lark/scripting/js-bindings/manual/ScriptEngineLibrary.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

// The fixture tests drive the host from outside: they write scripts to disk, run them by path or
// evaluate text, then read globals back with evalToString and engine messages from _log. The first
// test only checks the path helper and needs no host. Compiled images are made by compile, which
// needs the context and global of a started host, so startHost comes before it. The log keeps
// growing during a test, so tests clear it where an earlier step could have left the same message.
// Scripts share one global until the engine restarts, so values set by one run are visible to the
// next.
TEST(JsbStripExtension, CutsAtTheLastDotOfTheFileNameOnly) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a/b.js", "a/b"},
        {"main.js", "main"},
        {"data.old/main", "data.old/main"},  // a dot in a directory name does not count
        {"data.old/main.js", "data.old/main"},
        {"dir/.hidden", "dir/.hidden"},  // the only dot starts the file name
        {".hidden", ".hidden"},
        {"noext", "noext"},
        {"a.b/c.d.js", "a.b/c.d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsb_strip_extension(c.path), c.expected) << c.path;
    }
}

// True when a line reports the message at the file and line given, at any
// column: where SpiderMonkey's stack check fires on a line depends on the
// frame sizes of the build (the call in one build, the line's start in
// another), the file, the line and the message do not.
bool reportsAtLine(const LogCapture& log, const std::string& fileAndLine, const std::string& message) {
    for (const std::string& line : log.lines()) {
        // The added colon ends the line number: a search for "self.js:1" must not match
        // "self.js:12:".
        const size_t at = line.find(fileAndLine + ":");
        if (at == std::string::npos) {
            continue;
        }
        // Only the first match in a line is tried. In "self.js:1:23: text" the column starts at
        // the 2 of "23", just past the colon, and the loop below moves it to the colon after the
        // digits.
        size_t column = at + fileAndLine.size() + 1;
        const size_t digits = column;
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // holding a UTF-8 byte can have.
        while (column < line.size() && std::isdigit(static_cast<unsigned char>(line[column]))) {
            ++column;
        }
        // At least one digit is required, and the message must follow at once after ": ", hence
        // the two extra characters. The position never passes the end of the line, so compare
        // cannot throw; a short line just differs.
        if (column > digits && line.compare(column, message.size() + 2, ": " + message) == 0) {
            return true;
        }
    }
    return false;
}

class ScriptLoadingTest : public ScriptHostTest {
protected:
    // A ".jsc" image of the source, compiled by this engine build.
    std::vector<uint8_t> compile(const std::string& source, const std::string& name) {
        // The checks here are EXPECT, not ASSERT, because ASSERT returns without a value and this
        // method returns one. After a failed compile the caller still gets whatever the image
        // holds.
        std::vector<uint8_t> image;
        std::string reason;
        // The root keeps the garbage collector aware of the global, and the realm must be entered
        // before anything is compiled in the context.
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        EXPECT_TRUE(jsb_compile_to_jsc(cx(), source, name, image, reason)) << reason;
        return image;
    }

    // The string is built from an iterator range, so zero bytes in the image are written too.
    void writeJsc(const std::string& relative, const std::vector<uint8_t>& image) {
        writeFile(relative, std::string(image.begin(), image.end()));
    }
};

// A missing prepare script is logged but does not stop the start: the host is live and the global
// functions and objects are in place.
TEST_F(ScriptLoadingTest, StartWithoutBootFileLogsAndGoesOn) {
    ScriptingCore* host = startHost();
    ASSERT_TRUE(host->isLive());
    EXPECT_TRUE(_log.contains("ScriptingCore:: compileScript fail:script/jsb_prepare.js"));
    EXPECT_EQ(evalToString("typeof require"), "function");
    EXPECT_EQ(evalToString("typeof lk"), "object");
    EXPECT_EQ(evalToString("typeof __jsc__.garbageCollect"), "function");
}

TEST_F(ScriptLoadingTest, PrepareScriptRunsBeforeTheRegistrations) {
    writeFile("script/jsb_prepare.js", "var order = ['prepare'];");
    // Static, so that the lambda can set it without a capture. It is reset on the next line
    // because it would keep its value if the test ran again in one process.
    static bool s_sawPrepare;
    s_sawPrepare = false;
    startHost({[](JSContext* cx, JS::HandleObject global) {
        bool has = false;
        // JS_HasProperty returns whether the lookup worked and puts the answer in has, so both
        // must be true. A top-level var becomes a property of the global, which is why the lookup
        // finds "order".
        s_sawPrepare = JS_HasProperty(cx, global, "order", &has) && has;
    }});
    EXPECT_TRUE(s_sawPrepare);
}

TEST_F(ScriptLoadingTest, LogWritesThroughTheEngineLog) {
    startHost();
    // The three calls cover a string, a number and an object, which is logged through its own
    // toString.
    ASSERT_TRUE(eval("log('hello from script'); log(12.5); log({toString() { return 'obj'; }});"));
    EXPECT_TRUE(_log.contains("hello from script"));
    EXPECT_TRUE(_log.contains("12.5"));
    EXPECT_TRUE(_log.contains("obj"));
}

// The script logs 40000 characters, and the longest line must have 16001 to 16385. That shows both
// that the text is cut and that it is not cut far shorter.
TEST_F(ScriptLoadingTest, LogCutsLongTextAtItsLimit) {
    startHost();
    ASSERT_TRUE(eval("log('x'.repeat(40000));"));
    const std::vector<std::string> lines = _log.lines();
    ASSERT_FALSE(lines.empty());
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    EXPECT_GT(longest, 16000u);
    EXPECT_LE(longest, 16385u);
}

TEST_F(ScriptLoadingTest, UncaughtErrorIsReportedWithFileAndLine) {
    // writeFile returns the full path. The report of the error uses that path, while the
    // "Evaluating" message uses the relative one passed to runScriptFile.
    const std::string full = writeFile("script/bad.js", "var a = 1;\n\nthrow new Error('boom');\n");
    ScriptingCore* host = startHost();
    EXPECT_FALSE(host->runScriptFile("script/bad.js"));
    EXPECT_TRUE(_log.contains("Evaluating script/bad.js failed (evaluatedOK == JS_FALSE)"));
    // File, line and column, then the message; the stack follows.
    EXPECT_TRUE(_log.contains(full + ":3:7: Error: boom")) << _log.last();
    // The context is clean afterwards.
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    EXPECT_EQ(evalToString("1 + 1"), "2");
}

// The second line cannot be parsed, so the file fails while compiling: the log says "compileScript
// fail" instead of the "Evaluating" message of an error thrown at run time. The report is checked
// up to the line number, 2, and not the column.
TEST_F(ScriptLoadingTest, SyntaxErrorIsReportedAndTheFileFails) {
    const std::string full = writeFile("script/syntax.js", "var ok = 1;\nvar = ;\n");
    ScriptingCore* host = startHost();
    EXPECT_FALSE(host->runScriptFile("script/syntax.js"));
    EXPECT_TRUE(_log.contains(full + ":2:")) << _log.last();
    EXPECT_TRUE(_log.contains("ScriptingCore:: compileScript fail:script/syntax.js"));
}

TEST_F(ScriptLoadingTest, ThrownNonErrorsAndEvaluatedTextAreReported) {
    startHost();
    // A thrown string has no file, line or stack of its own, yet its text must still reach the
    // log.
    EXPECT_FALSE(eval("throw 'plain text';"));
    EXPECT_TRUE(_log.contains("plain text"));
    EXPECT_FALSE(eval("this is not javascript"));
    EXPECT_TRUE(_log.contains("ScriptingCore:: evaluateScript fail: this is not javascript"));
    // Empty text counts as a failure here, although an empty program is valid JavaScript.
    EXPECT_FALSE(eval(""));
    EXPECT_TRUE(_log.contains("ScriptingCore:: evaluateScript fail: "));
}

TEST_F(ScriptLoadingTest, DeepRecursionIsAScriptErrorNotACrash) {
    startHost();
    // The addition after the call keeps every frame in use, so the recursion must hit the engine's
    // stack limit.
    EXPECT_FALSE(eval("function down(n) { return down(n + 1) + 1; } down(0);"));
    EXPECT_TRUE(_log.contains("too much recursion")) << _log.last();
    // Recursion through a native: require of a file that requires itself.
    // require reports the failure and still answers.
    const std::string self = writeFile("script/self.js", "require('script/self.js');");
    // Without this the message left by down() would still be in the log when the next check looks
    // for the same words.
    _log.clear();
    eval("require('script/self.js');");
    EXPECT_TRUE(reportsAtLine(_log, self + ":1", "InternalError: too much recursion")) << _log.last();
    // The stack has unwound fully and the context still evaluates scripts.
    EXPECT_EQ(evalToString("2 * 21"), "42");
}

TEST_F(ScriptLoadingTest, RequireCompilesOnceAndRunsEachTime) {
    // The script assigns without var and builds on the earlier value, so the counter tells how
    // often it ran: 1, then 2.
    writeFile("script/count.js", "counter = (typeof counter === 'number' ? counter : 0) + 1;");
    ScriptingCore* host = startHost();
    ASSERT_TRUE(eval("require('script/count.js'); require('script/count.js');"));
    EXPECT_EQ(evalToString("counter"), "2");
    // The cache still answers after the file changed on disk.
    writeFile("script/count.js", "counter = 100;");
    // The compiled script is still found, so the next require runs the old text and gives 3, where
    // the new text would give 100.
    EXPECT_NE(host->findCompiledScript("script/count.js"), nullptr);
    ASSERT_TRUE(eval("require('script/count.js');"));
    EXPECT_EQ(evalToString("counter"), "3");
    // Cleaning drops the cached script, so this require compiles the file as it is now on disk.
    ASSERT_TRUE(eval("__cleanScript('script/count.js'); require('script/count.js');"));
    EXPECT_EQ(evalToString("counter"), "100");
}

TEST_F(ScriptLoadingTest, ExecuteScriptReturnsTheCompletionValueAndRefusesADebugGlobal) {
    writeFile("value.js", "6 * 7;");
    startHost();
    EXPECT_EQ(evalToString("executeScript('value.js')"), "42");
    // A number as second argument is ignored, and a call without arguments gives undefined. Only
    // the string naming another global, below, makes the call fail.
    EXPECT_EQ(evalToString("executeScript('value.js', 5)"), "42");
    EXPECT_EQ(evalToString("executeScript()"), "undefined");
    EXPECT_FALSE(eval("executeScript('value.js', 'dbg');"));
    EXPECT_TRUE(_log.contains("Invalid global object: dbg"));
    // A missing file is logged; the call itself still succeeds.
    EXPECT_EQ(evalToString("require('missing.js')"), "undefined");
    EXPECT_TRUE(_log.contains("ScriptingCore:: compileScript fail:missing.js"));
}

// Unlike ordinary JavaScript functions, which ignore extra arguments, these natives fail the
// calling script when the count is wrong. The wording differs between them, so each message is
// matched on its own, and __cleanScript reports itself as JSB_cleanScript.
TEST_F(ScriptLoadingTest, DefaultFunctionsCheckTheirArguments) {
    startHost();
    EXPECT_EQ(evalToString("__getOS()"), "iOS");
    EXPECT_FALSE(eval("__getOS(1);"));
    EXPECT_TRUE(_log.contains("Invalid number of arguments in __getOS"));
    EXPECT_FALSE(eval("__getPlatform(1);"));
    EXPECT_TRUE(_log.contains("Invalid number of arguments in __getPlatform"));
    EXPECT_EQ(evalToString("__getVersion()"), "lark-1.0.0");
    EXPECT_FALSE(eval("__getVersion(1);"));
    EXPECT_FALSE(eval("__cleanScript();"));
    EXPECT_TRUE(_log.contains("Invalid number of arguments in JSB_cleanScript"));
    EXPECT_FALSE(eval("__cleanScript(3);"));
    EXPECT_TRUE(_log.contains("Function: JSB_cleanScript"));
    EXPECT_TRUE(_log.contains("Error js file in clean script"));
    EXPECT_FALSE(eval("__isObjectValid();"));
    EXPECT_TRUE(_log.contains("Invalid number of arguments: 0. Expecting: 1"));
    // A plain object has no native object behind it, so the answer is false and not an error.
    EXPECT_EQ(evalToString("__isObjectValid({})"), "false");
    EXPECT_FALSE(eval("__restartVM(1);"));
    EXPECT_TRUE(_log.contains("wrong number of arguments: 1, was expecting 0"));
    // typeof applies to the result, so this does call forceGC and checks that it returns nothing.
    EXPECT_EQ(evalToString("typeof forceGC()"), "undefined");
}

TEST_F(ScriptLoadingTest, PlatformNumberComesFromTheApplication) {
    ScriptingCore* host = ScriptingCore::getInstance();
    // The second callback supplies the number that __getPlatform returns. The first, the launch
    // callback that a restart uses, stays null because nothing restarts here.
    host->setApplication({nullptr, [] { return 4; }});
    startHost();
    EXPECT_EQ(evalToString("__getPlatform()"), "4");
}

TEST_F(ScriptLoadingTest, CompiledSiblingWinsAndRunsLikeTheSource) {
    // The doubled backslashes leave the escapes for the script engine to decode, so the check
    // covers text beyond ASCII and outside the 16-bit range, as well as calls and array methods.
    // fib(15) is 610 and the sorted array joins to "1,2,3".
    const std::string program =
        "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
        "var result = [fib(15), 'caf\\u00e9 \\u{1F600}', [3, 1, 2].sort().join()].join('|');\n";
    writeFile("from_source/game.js", program);
    // The source beside the compiled file has different text, so a wrong choice of file would show
    // in the result.
    writeFile("from_jsc/game.js", "var result = 'the source ran';");
    ScriptingCore* host = startHost();
    writeJsc("from_jsc/game.jsc", compile(program, "from_jsc/game.js"));

    ASSERT_TRUE(host->runScriptFile("from_source/game.js"));
    const std::string fromSource = evalToString("result");
    // Clearing the global keeps the value of the first run from satisfying the comparison after
    // the second.
    ASSERT_TRUE(eval("result = undefined;"));
    ASSERT_TRUE(host->runScriptFile("from_jsc/game.js"));
    EXPECT_EQ(evalToString("result"), fromSource);
    EXPECT_EQ(fromSource, "610|caf\xc3\xa9 \xf0\x9f\x98\x80|1,2,3");
    // Cached under the bytecode path; cleaning by the source path drops it.
    EXPECT_NE(host->findCompiledScript("from_jsc/game.js"), nullptr);
    host->cleanScript("from_jsc/game.js");
    EXPECT_EQ(host->findCompiledScript("from_jsc/game.js"), nullptr);
}

TEST_F(ScriptLoadingTest, ErrorsInCompiledScriptsNameTheCompiledFileAndLine) {
    ScriptingCore* host = startHost();
    // No fails.js is written, so the line number can only come from the compiled image. The second
    // line reads a property of null, which throws.
    writeJsc("script/fails.jsc", compile("var x = 1;\nnull.boom;\n", "script/fails.js"));
    EXPECT_FALSE(host->runScriptFile("script/fails.js"));
    EXPECT_TRUE(_log.contains("script/fails.js:2:")) << _log.last();
}

TEST_F(ScriptLoadingTest, DotInDirectoryDoesNotNameTheCompiledFile) {
    ScriptingCore* host = startHost();
    // A decoy: cutting "data.old/main" at the last dot of the whole path would give "data" and
    // load this file.
    writeJsc("data.jsc", compile("var which = 'wrong';", "data.jsc"));
    writeJsc("data.old/main.jsc", compile("var which = 'right';", "data.old/main"));
    ASSERT_TRUE(host->runScriptFile("data.old/main"));
    EXPECT_EQ(evalToString("which"), "right");
}

TEST_F(ScriptLoadingTest, DamagedCompiledFilesAreRefusedAndTheSourceRuns) {
    ScriptingCore* host = startHost();
    const std::vector<uint8_t> good = compile("var damaged = 'jsc';", "d.js");
    std::vector<uint8_t> flipped = good;
    // One changed byte in the middle leaves the size and the start of the image as they were.
    flipped[flipped.size() / 2] ^= 0x5a;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 24);
    std::vector<uint8_t> garbage(200, 0xab);
    std::vector<uint8_t> tiny = {'L', 'K'};
    const std::vector<std::vector<uint8_t>> damaged = {flipped, truncated, headerOnly, garbage, tiny};
    int index = 0;
    for (const std::vector<uint8_t>& image : damaged) {
        // Each image gets its own name, damaged0 to damaged4, so a script cached in an earlier
        // round cannot answer for it.
        const std::string name = "damaged" + std::to_string(index++);
        writeJsc(name + ".jsc", image);
        writeFile(name + ".js", "var damaged = 'source';");
        // Cleared so that the refusal found below belongs to this image.
        _log.clear();
        ASSERT_TRUE(host->runScriptFile(name + ".js")) << name;
        EXPECT_EQ(evalToString("damaged"), "source") << name;
        EXPECT_TRUE(_log.contains("is refused")) << name;
    }
    // Without a source beside it, a damaged file fails the run.
    writeJsc("alone.jsc", flipped);
    _log.clear();
    EXPECT_FALSE(host->runScriptFile("alone.js"));
    EXPECT_TRUE(_log.contains("alone.jsc is refused"));
    EXPECT_TRUE(_log.contains("ScriptingCore:: compileScript fail:alone.js"));
}

// A compiled script names the engine build that wrote it; one naming
// another build (whatever its hash says), or none, is refused before the
// engine's decoder sees its bytes, and the source runs.
TEST_F(ScriptLoadingTest, CompiledFilesOfAnotherBuildAreRefusedBeforeDecoding) {
    ScriptingCore* host = startHost();
    const std::vector<uint8_t> good = compile("var built = 'jsc';", "b.js");
    const uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
    std::string reason;
    ASSERT_TRUE(jsb_unwrap_jsc_payload(good.data(), good.size(), ScriptEngineLibrary::buildId(), &payload,
                                       &payloadSize, reason))
        << reason;
    // The payload is copied before a byte is changed, so the good image stays intact for the last
    // check.
    std::vector<uint8_t> changed(payload, payload + payloadSize);
    changed[changed.size() / 2] ^= 0x5a;
    // An image without a build name is put together by hand: these eight bytes, then the output of
    // wrapping with an empty name, less its first 16 bytes.
    std::vector<uint8_t> unnamed = {'L', 'K', 'J', 'S', 'C', 0, 1, 0};
    const std::vector<uint8_t> v1 = jsb_wrap_jsc_payload(payload, payloadSize, "");
    unnamed.insert(unnamed.end(), v1.begin() + 16, v1.end());
    // "other" carries the unchanged payload, so only the build name can cause its refusal.
    // "changed" has both a damaged payload and a foreign name, and the reason given must still be
    // the build.
    const struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* reason;
    } cases[] = {
        {"other", jsb_wrap_jsc_payload(payload, payloadSize, "lark-stencil lark-0.9 JavaScript-C91.0 64-bit"),
         "written by another build of the engine"},
        {"changed", jsb_wrap_jsc_payload(changed.data(), changed.size(), "lark-stencil elsewhere"),
         "written by another build of the engine"},
        {"unnamed", unnamed, "its envelope names no build"},
    };
    for (const Case& c : cases) {
        writeJsc(std::string(c.name) + ".jsc", c.image);
        writeFile(std::string(c.name) + ".js", "var built = 'source';");
        _log.clear();
        ASSERT_TRUE(host->runScriptFile(std::string(c.name) + ".js")) << c.name;
        EXPECT_EQ(evalToString("built"), "source") << c.name;
        EXPECT_TRUE(_log.contains(c.reason)) << c.name;
    }
    // This build's own runs.
    writeJsc("own.jsc", good);
    // There is no own.js, so the run can succeed only from the image, and "jsc" shows that it did.
    ASSERT_TRUE(host->runScriptFile("own.js"));
    EXPECT_EQ(evalToString("built"), "jsc");
}

TEST_F(ScriptLoadingTest, RestartRebuildsTheEngineAndRunsTheBootAgain) {
    writeFile("main.js", "booted = (typeof booted === 'number' ? booted : 0) + 1; var keep = {};");
    static int s_launches;
    s_launches = 0;
    ScriptingCore* host = ScriptingCore::getInstance();
    // The launch callback does what an application does at start-up: it starts the core and runs
    // the main script. It must be set before the restart event, which calls it.
    host->setApplication({[] {
                              ++s_launches;
                              ScriptingCore* core = ScriptingCore::getInstance();
                              core->start();
                              core->runScriptFile("main.js");
                          },
                          nullptr});
    startHost();
    ASSERT_TRUE(host->runScriptFile("main.js"));
    // The 10 tells the two outcomes apart: main.js would make it 11 if the old global survived the
    // restart, and gives 1 on a fresh one.
    ASSERT_TRUE(eval("booted = 10;"));
    ScriptEventRecord restart(kRestartGame, nullptr);
    // The restart is complete when this returns, as the launch count and the live host are checked
    // straight after. The count of 1 also shows that startHost did not call the launch callback.
    EXPECT_EQ(host->sendScriptEvent(&restart), 0);
    EXPECT_EQ(s_launches, 1);
    ASSERT_TRUE(host->isLive());
    // A fresh global: the earlier value is gone, the boot ran once more.
    EXPECT_EQ(evalToString("booted"), "1");
    // Releasing the engine leaves the host object usable: it can still be asked and reports no
    // context.
    host->releaseEngine();
    EXPECT_FALSE(host->isLive());
    EXPECT_EQ(host->getGlobalContext(), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace lark

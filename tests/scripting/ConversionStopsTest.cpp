// Conversions that run script (getters, proxy traps, valueOf, toString)
// fail as a whole when that script throws (the error left pending for the
// binding) or is stopped by the watchdog (nothing pending, the turn
// stopped): the native never gets a value with holes the script did not
// make. A binding whose arguments ran such script, or that is called later
// in a stopped turn, fails without calling its native, and a stop stays
// uncatchable.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lark/base/FontDefinition.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptWatchdog.h"
#include "tests/scripting/ScriptHostFixture.h"
#include "tests/scripting/ScriptStopChecks.h"

namespace lark {
namespace test {
namespace {

using std::chrono::milliseconds;

// Each endless loop in these tests runs for about this long before it is stopped. The watchdog
// test goes through 17 conversions, so it spends at least 1.7 seconds here, and a larger limit
// multiplies accordingly.
constexpr milliseconds kLimit{100};

// One conversion and a value for it in which READ (a statement) runs when
// the conversion reads the value, before a value the conversion takes.
struct Conversion {
    const char* name;
    // Must be an expression, because value() wraps it in parentheses, and must hold READ just
    // once, because withRead() replaces only the first one.
    const char* value;
    std::function<bool(JSContext* cx, JS::HandleValue v)> convert;
};

// The getter sits between two plain elements, so a conversion that merely skipped a failed read
// would give a list with a gap in the middle.
const char* const kListWithGetter =
    "(function () { var a = [1, 'two', 3];"
    " Object.defineProperty(a, 1, {get: function () { READ return 'two'; }}); return a; })()";
// Numbers only: with a text among them the float conversion fails by itself, and the failure would
// prove nothing about the getter.
const char* const kNumbersWithGetter =
    "(function () { var a = [1, 2, 3];"
    " Object.defineProperty(a, 1, {get: function () { READ return 2; }}); return a; })()";
const char* const kTextsWithGetter =
    "(function () { var a = ['a', 'b'];"
    " Object.defineProperty(a, 0, {get: function () { READ return 'a'; }}); return a; })()";
// The matrix conversion takes exactly sixteen numbers, so the getter stands in for one of them,
// and returns the 5 it replaced.
const char* const kSixteenWithGetter =
    "(function () { var a = []; for (var i = 0; i < 16; ++i) a.push(i);"
    " Object.defineProperty(a, 5, {get: function () { READ return 5; }}); return a; })()";

// A conversion into a T, its output thrown away.
template <class T>
std::function<bool(JSContext* cx, JS::HandleValue v)> via(bool (*convert)(JSContext*, JS::HandleValue, T*)) {
    return [convert](JSContext* cx, JS::HandleValue v) {
        // Value-initialised, so a plain output such as the const char* starts as null and not as
        // an indeterminate pointer.
        T out{};
        return convert(cx, v, &out);
    };
}

// Every row has to convert once READ is blank, otherwise its failure could come from the value and
// not from the script in it; the end of the watchdog test checks that. In the nested row the
// getter lies under five containers (list, list, map, list, map), so the failure has to travel up
// through all of them.
std::vector<Conversion> conversions() {
    return {
        {"value", kListWithGetter, via<Value>(jsval_to_value)},
        {"value vector", kListWithGetter, via<ValueVector>(jsval_to_value_vector)},
        {"value vector, nested", "[[1, {a: [2, {get b() { READ return 3; }}]}]]",
         via<ValueVector>(jsval_to_value_vector)},
        {"value map", "({a: 1, get b() { READ return 2; }, c: 'x'})", via<ValueMap>(jsval_to_value_map)},
        {"value map, proxy keys", "new Proxy({a: 1}, {ownKeys: function () { READ return ['a']; }})",
         via<ValueMap>(jsval_to_value_map)},
        {"integer-keyed map", "({7: 'a', get 8() { READ return 'b'; }})",
         via<ValueMapIntKey>(jsval_to_value_map_int_key)},
        {"texts", kTextsWithGetter, via<std::vector<std::string>>(jsval_to_std_vector_string)},
        {"integers", kNumbersWithGetter, via<std::vector<int>>(jsval_to_std_vector_int)},
        {"floats", kNumbersWithGetter, via<std::vector<float>>(jsval_to_std_vector_float)},
        {"points", "[{x: 1, y: 2}, {get x() { READ return 2; }, y: 3}, {x: 4, y: 5}]",
         via<std::vector<Vec2>>(jsval_to_std_vector_vec2)},
        {"text map", "({a: 'x', get b() { READ return 'y'; }})",
         via<std::map<std::string, std::string>>(jsval_to_std_map_string_string)},
        {"matrix", kSixteenWithGetter, via<Mat4>(jsval_to_matrix)},
        {"font, proxy has", "new Proxy({fontSize: 12}, {has: function () { READ return false; }})",
         via<FontDefinition>(jsval_to_FontDefinition)},
        {"point", "({get x() { READ return 0; }, y: 1})", via<Vec2>(jsval_to_vec2)},
        {"colour, valueOf", "({r: {valueOf: function () { READ return 1; }}, g: 0, b: 0})",
         via<Color3B>(jsval_to_color3b)},
        {"integer, valueOf", "({valueOf: function () { READ return 7; }})", via<int32_t>(jsval_to_int32)},
        {"text, toString", "({toString: function () { READ return 'text'; }})",
         via<const char*>(jsval_to_charptr)},
    };
}

// With "for (;;) {}" the point row becomes "({get x() { for (;;) {} return 0; }, y: 1})"; with an
// empty text only the return remains. A value without READ comes back unchanged.
std::string withRead(const std::string& value, const std::string& read) {
    std::string text = value;
    const std::string::size_type at = text.find("READ");
    return at == std::string::npos ? text : text.replace(at, 4, read);
}

// A binding taking a value list as the generated ones do: the lists it
// was called with.
std::vector<ValueVector> s_calls;

bool takesList(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "takesList", argc, 1);
    }
    ValueVector list;
    bool ok = true;
    ok &= jsval_to_value_vector(cx, args[0], &list);
    // Leaves the function when the arguments are not to be used, so the push below must stay after
    // it: s_calls is how the tests tell whether the native part was reached.
    JSB_CHECK_ARGUMENTS(ok, cx, "takesList");
    s_calls.push_back(list);
    args.rval().setUndefined();
    return true;
}

class ConversionStopsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // s_calls outlives a single test, so it is emptied on both sides of each one.
        s_calls.clear();
        ScriptWatchdog::getInstance().setLimit(kLimit);
        _host = startHost();
        ASSERT_TRUE(_host->isLive());
        ScriptWatchdog::getInstance().attach(_host);
        ASSERT_TRUE(ScriptWatchdog::getInstance().isWatching());
        ASSERT_TRUE(defineCallEachAndGoOn(cx(), global()));
        // The global is rooted first and its realm entered second. takesList is defined only after
        // that, because JS_DefineFunction expects the context to be in the realm of the object it
        // changes.
        _global.emplace(cx(), global());
        _realm.emplace(cx(), *_global);
        ASSERT_NE(JS_DefineFunction(cx(), *_global, "takesList", takesList, 1, 0), nullptr);
    }

    void TearDown() override {
        // Reverse order of SetUp: the realm is left before the root goes, and both before the base
        // class tears down, since each of them refers to the context. When an assertion ends SetUp
        // early these are empty and reset() does nothing.
        _realm.reset();
        _global.reset();
        ScriptHostTest::TearDown();
        // The watchdog is a single shared instance, so the 100 ms limit would otherwise stay in
        // force for later tests in the same process.
        ScriptWatchdog::getInstance().setLimit(milliseconds(0));
        s_calls.clear();
    }

    // The parentheses make "{...}" read as an object literal and not as a block. The result is an
    // unrooted JS::Value, so callers put it into a RootedValue at once. A failed evaluation is
    // recorded and gives undefined.
    JS::Value value(const std::string& expression) {
        JS::RootedValue result(cx());
        if (!_host->evaluateScript("(" + expression + ")", &result, cx(), *_global)) {
            ADD_FAILURE() << "cannot evaluate " << expression;
        }
        return result;
    }

    std::string pendingMessage() {
        JS::RootedValue thrown(cx());
        if (!JS_GetPendingException(cx(), &thrown) || !thrown.isObject()) {
            return "<none>";
        }
        // Cleared before the message is read, because that read is a new engine call and must not
        // run with the old error still pending.
        JS_ClearPendingException(cx());
        JS::RootedObject error(cx(), &thrown.toObject());
        JS::RootedValue message(cx());
        std::string text;
        if (!JS_GetProperty(cx(), error, "message", &message) || !jsval_to_std_string(cx(), message, &text)) {
            return "<no message>";
        }
        return text;
    }

    ScriptingCore* _host = nullptr;
    std::optional<JS::RootedObject> _global;
    std::optional<JSAutoRealm> _realm;
};

TEST_F(ConversionStopsTest, AReadThatThrowsFailsTheConversionWithTheErrorLeftPending) {
    for (const Conversion& conversion : conversions()) {
        // Evaluating the expression only builds the object; the getter, trap or valueOf first runs
        // inside convert() on the next line, so the throw happens in the middle of the conversion.
        JS::RootedValue v(cx(), value(withRead(conversion.value, "throw new Error('read threw');")));
        EXPECT_FALSE(conversion.convert(cx(), v)) << conversion.name;
        EXPECT_EQ(pendingMessage(), "read threw") << conversion.name;
    }
    // The conversions leave reporting to their caller: an error they had also logged would be
    // counted here.
    EXPECT_EQ(_host->errorLog().errorCount(), 0u);
}

TEST_F(ConversionStopsTest, AReadTheWatchdogStopsFailsTheConversionAndEndsTheTurn) {
    for (const Conversion& conversion : conversions()) {
        // The previous row left its turn stopped, so each row needs a turn of its own.
        beginTurn(_host);
        const std::size_t errorsBefore = _host->errorLog().errorCount();
        JS::RootedValue v(cx(), value(withRead(conversion.value, "for (;;) {}")));
        EXPECT_FALSE(conversion.convert(cx(), v)) << conversion.name;
        // A false result with no exception pending is how the engine unwinds script without giving
        // a catch block the chance to run.
        EXPECT_FALSE(JS_IsExceptionPending(cx())) << conversion.name << ": the stop became catchable";
        JS_ClearPendingException(cx());
        EXPECT_TRUE(_host->isScriptTurnStopped()) << conversion.name;
        EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore + 1) << conversion.name;
    }
    // The next turn converts again.
    beginTurn(_host);
    // One turn serves all rows here, since with READ blank none of them is stopped.
    for (const Conversion& conversion : conversions()) {
        JS::RootedValue v(cx(), value(withRead(conversion.value, "")));
        EXPECT_TRUE(conversion.convert(cx(), v)) << conversion.name;
    }
}

TEST_F(ConversionStopsTest, ABindingWhoseArgumentThrowsRaisesThatErrorAndIsNotCalled) {
    writeFile("main.js",
              "var list = [1, 2, 3];\n"
              "Object.defineProperty(list, 1, {get: function () { throw new Error('element threw'); }});\n"
              "var caught = '';\n"
              "try { takesList(list); } catch (e) { caught = e.message + '@' + e.lineNumber; }\n"
              "takesList([4, 5]);\n");
    beginTurn(_host);
    EXPECT_TRUE(_host->runScriptFile("main.js"));
    EXPECT_EQ(evalToString("caught"), "element threw@2");
    // Only the second call, with [4, 5], gets through; the first one is turned away before the
    // push.
    ASSERT_EQ(s_calls.size(), 1u) << "the native was called with a list that lost an element";
    EXPECT_EQ(s_calls[0].size(), 2u);
    EXPECT_TRUE(_log.contains("takesList : Error processing arguments"));
}

TEST_F(ConversionStopsTest, ABindingWhoseArgumentIsStoppedIsNotCalledAndTheStopIsNotCaught) {
    writeFile("main.js",
              "var list = [1, 2, 3], caught = false, after = false;\n"
              "Object.defineProperty(list, 1, {get: function () { for (;;) {} }});\n"
              "try { takesList(list); } catch (e) { caught = true; }\n"
              "after = true;\n");
    beginTurn(_host);
    const std::size_t errorsBefore = _host->errorLog().errorCount();
    EXPECT_FALSE(_host->runScriptFile("main.js"));
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore + 1);
    EXPECT_EQ(_host->errorLog().lastError().line, 2u);
    // The streamed message is evaluated only when the expectation fails, that is when s_calls has
    // a first element, so indexing it here does not touch an empty vector.
    EXPECT_TRUE(s_calls.empty()) << "the native was called with " << s_calls[0].size() << " elements";
    // No binding error: the watchdog's report says why.
    EXPECT_FALSE(_log.contains("Error processing arguments"));
    // The stopped turn runs no more script, so the variables are read in a new one. Both are still
    // false: neither the catch block nor the line after it ran.
    beginTurn(_host);
    EXPECT_EQ(evalToString("caught + ' ' + after"), "false false");
}

TEST_F(ConversionStopsTest, LaterInAStoppedTurnABindingTakesNoArguments) {
    // callEachAndGoOn swallows the stop as an engine native may; the lines
    // after it still run until the script's next check, and the binding
    // there must not act on what it reads.
    writeFile("main.js",
              "var caught = false;\n"
              "callEachAndGoOn(function () { for (;;) {} });\n"
              "try { takesList([1, 2]); } catch (e) { caught = true; }\n");
    beginTurn(_host);
    EXPECT_FALSE(_host->runScriptFile("main.js"));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(_host->errorLog().errorCount(), 1u);
    beginTurn(_host);
    EXPECT_EQ(evalToString("caught"), "false");
    // The refusal belongs to the stopped turn and not to the binding: the same call works in the
    // next turn.
    EXPECT_TRUE(eval("takesList([1, 2])"));
    EXPECT_EQ(s_calls.size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace lark

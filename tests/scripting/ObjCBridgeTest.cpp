// JavaScriptObjCBridge: a test class entered in the bridge registry,
// called from script. One table: every return kind, the boxing of numbers
// (0.1 as the nearest float, 16777217 as 16777216), the refusal codes, and
// that a refused call never runs the method.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// The scripts in the tests and in kCases spell this name out as a literal, so a change here must
// be made there too.
constexpr const char* kTestClass = "LarkBridgeProbe";

// What the probe's methods received, one line per call.
std::vector<std::string>& probeCalls() {
    // The list lives for the whole process and is shared by all tests, so SetUp empties it, and
    // tests that count calls per step clear it again.
    static std::vector<std::string> calls;
    return calls;
}

// The prefix keeps kinds apart that would otherwise print alike: the string 'a' gives "s:a", while
// a number is led by its type letter, as in "f:0.5" or "c:1".
std::string describe(const JSBBridgeObject& object) {
    switch (object.kind()) {
        case JSBBridgeObject::Kind::kNil:
            return "nil";
        case JSBBridgeObject::Kind::kString:
            return "s:" + object.text();
        case JSBBridgeObject::Kind::kNumber: {
            char text[64];
            // Seventeen significant digits show the exact double held, so 0.1 that crossed as a
            // float prints as 0.10000000149011612 and not as 0.1.
            std::snprintf(text, sizeof text, "%c:%.17g", object.numberType(), object.doubleValue());
            return text;
        }
        default:
            return "o:" + object.text();
    }
}

// A method of the probe: records its arguments, answers `result`.
void enter(const std::string& selector, std::vector<JSBBridgeParameter> parameters, const std::string& type,
           JSBBridgeObject result) {
    JSBBridgeMethod method;
    method.parameters = std::move(parameters);
    method.returnType = type;
    // The selector and result are captured by value because the call runs from script long after
    // enter has returned.
    method.call = [selector, result](const std::vector<JSBBridgeObject>& arguments) {
        std::string line = selector;
        for (const JSBBridgeObject& argument : arguments) {
            line += " " + describe(argument);
        }
        probeCalls().push_back(line);
        return result;
    };
    // Adding a selector that is already entered replaces the earlier method; the test of a
    // changing registry relies on this.
    ASSERT_TRUE(JSBBridgeRegistry::getInstance().addClassMethod(kTestClass, selector, std::move(method)));
}

class ObjCBridgeTest : public ScriptHostTest {
protected:
    // The script global `bridge` made at the end is the receiver that most test scripts use, so
    // the host must be live with the bridge class registered before that line runs.
    void SetUp() override {
        ScriptHostTest::SetUp();
        probeCalls().clear();
        using P = JSBBridgeParameter;
        enter("echo:", {P::kObject}, "@", JSBBridgeObject::string("answer"));
        enter("jsCall:", {P::kObject}, "@", JSBBridgeObject::string(""));
        enter("yes", {}, "c", JSBBridgeObject::boolean(true));
        enter("yesB", {}, "B", JSBBridgeObject::number('B', 1));
        enter("seven", {}, "i", JSBBridgeObject::number('i', 7));
        enter("half", {}, "f", JSBBridgeObject::number('f', 0.5));
        // The declared type "v" decides the answer: script gets null even though the method hands
        // back a string.
        enter("nothing", {}, "v", JSBBridgeObject::string("ignored"));
        enter("nilObject", {}, "@", JSBBridgeObject::nil());
        enter("dictionary", {}, "@", JSBBridgeObject::dictionary());
        enter("array", {}, "@", JSBBridgeObject::other("(\n    1,\n    2\n)"));
        // The same "@" return type gives different script values by the number's own type letter:
        // 'c' from boolean() comes out as 1, while 'B' in the next entry comes out as true.
        // Declared as "c", as in `yes`, the boolean is true.
        enter("boolNumber", {}, "@", JSBBridgeObject::boolean(true));
        enter("trueNumber", {}, "@", JSBBridgeObject::number('B', 1));
        enter("intNumber", {}, "@", JSBBridgeObject::number('i', 42));
        enter("doubleNumber", {}, "@", JSBBridgeObject::number('d', 2.5));
        // The registry accepts the return types "d" and "q"; it is the bridge that refuses them
        // when script calls, with code -1.
        enter("double", {}, "d", JSBBridgeObject::number('d', 2.5));
        enter("long", {}, "q", JSBBridgeObject::number('q', 3));
        enter("take:", {P::kObject}, "v", JSBBridgeObject());
        enter("pair:with:", {P::kObject, P::kObject}, "v", JSBBridgeObject());
        enter("flag:", {P::kBool}, "c", JSBBridgeObject::boolean(true));
        // This one is built by hand because enter can answer only a fixed result, and here the
        // answer must depend on the argument. It returns the same description it records, so a
        // test can compare what went in with what came out.
        JSBBridgeMethod mirror;
        mirror.parameters = {P::kObject};
        mirror.returnType = "@";
        mirror.call = [](const std::vector<JSBBridgeObject>& arguments) {
            probeCalls().push_back("mirror: " + describe(arguments.front()));
            return JSBBridgeObject::string(describe(arguments.front()));
        };
        ASSERT_TRUE(
            JSBBridgeRegistry::getInstance().addClassMethod(kTestClass, "mirror:", std::move(mirror)));
        _host = startHost({register_javascript_objc_bridge});
        ASSERT_TRUE(_host->isLive());
        ASSERT_TRUE(eval("var bridge = new JavaScriptObjCBridge();"));
    }

    void TearDown() override {
        // The registry is a singleton that outlives the test, so the probe class is taken out
        // here, along with any method a test replaced.
        JSBBridgeRegistry::getInstance().removeClass(kTestClass);
        ScriptHostTest::TearDown();
    }

    // The expression's value as text, or the message of what it threw.
    std::string resultOrError(const std::string& expression) {
        // Catching inside the script turns a refusal into plain text, so results and error
        // messages can be compared in the same column. Null becomes the text "null".
        return evalToString("(function () { try { return " + expression +
                            "; } catch (e) { return e.message; } })()");
    }

    ScriptingCore* _host = nullptr;
};

struct BridgeCase {
    const char* call;      // the arguments of bridge.callStaticMethod
    const char* result;    // String(result), or the error message
    const char* received;  // what the method got ("" when it did not run)
};

// As the rows show, -1 is an argument or return type the bridge cannot carry, -2 a name with an
// embedded NUL, -3 an unknown method, -4 a wrong argument count and -5 an unknown class. Order
// matters where two apply: an object passed to an unknown class gives -1, not -5, so arguments are
// judged before the class is looked up. The number 42 as a class name is merely an unknown class.
const BridgeCase kCases[] = {
    // Results of every kind.
    {"'LarkBridgeProbe', 'echo:', 'hello'", "answer", "echo: s:hello"},
    {"'LarkBridgeProbe', 'jsCall:', '1#@$x'", "", "jsCall: s:1#@$x"},
    {"'LarkBridgeProbe', 'yes'", "true", "yes"},
    {"'LarkBridgeProbe', 'yesB'", "true", "yesB"},
    {"'LarkBridgeProbe', 'seven'", "7", "seven"},
    {"'LarkBridgeProbe', 'half'", "0.5", "half"},
    {"'LarkBridgeProbe', 'nothing'", "null", "nothing"},
    {"'LarkBridgeProbe', 'nilObject'", "null", "nilObject"},
    {"'LarkBridgeProbe', 'dictionary'", "null", "dictionary"},
    {"'LarkBridgeProbe', 'array'", "(\n    1,\n    2\n)", "array"},
    // A number made from a BOOL is a number, not a boolean.
    {"'LarkBridgeProbe', 'boolNumber'", "1", "boolNumber"},
    {"'LarkBridgeProbe', 'trueNumber'", "true", "trueNumber"},
    {"'LarkBridgeProbe', 'intNumber'", "42", "intNumber"},
    {"'LarkBridgeProbe', 'doubleNumber'", "2.5", "doubleNumber"},
    // Numbers cross as floats.
    {"'LarkBridgeProbe', 'take:', 0.1", "null", "take: f:0.10000000149011612"},
    {"'LarkBridgeProbe', 'take:', 16777217", "null", "take: f:16777216"},
    {"'LarkBridgeProbe', 'take:', true", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'flag:', true", "true", "flag: c:1"},
    {"'LarkBridgeProbe', 'flag:', null", "true", "flag: c:0"},
    {"'LarkBridgeProbe', 'flag:', 'yes'", "js_lark_JSObjCBridge : call result code: -1", ""},
    // Null and undefined keep their place; the last argument is passed.
    {"'LarkBridgeProbe', 'pair:with:', null, 'b'", "null", "pair:with: nil s:b"},
    {"'LarkBridgeProbe', 'pair:with:', 'a', undefined", "null", "pair:with: s:a nil"},
    // Refusals, none of which runs the method.
    {"'NoSuchClass', 'echo:', 'x'", "js_lark_JSObjCBridge : call result code: -5", ""},
    {"'LarkBridgeProbe', 'noSuchMethod:', 'x'", "js_lark_JSObjCBridge : call result code: -3", ""},
    {"'NoSuchClass', 'echo:', {}", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'echo:', [1, 2]", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'echo:', function () {}", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'double'", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'long'", "js_lark_JSObjCBridge : call result code: -1", ""},
    {"'LarkBridgeProbe', 'echo:'", "js_lark_JSObjCBridge : call result code: -4", ""},
    {"'LarkBridgeProbe', 'echo:', 'a', 'b'", "js_lark_JSObjCBridge : call result code: -4", ""},
    {"'LarkBridgeProbe\\u0000x', 'echo:', 'a'", "js_lark_JSObjCBridge : call result code: -2", ""},
    {"42, 'echo:', 'a'", "js_lark_JSObjCBridge : call result code: -5", ""},
    {"'LarkBridgeProbe'", "js_lark_JSObjCBridge : wrong number of arguments: 1, was expecting at least 2",
     ""},
};

TEST_F(ObjCBridgeTest, EachCallGivesItsResultOrItsCodeAndARefusedCallNeverRuns) {
    for (const BridgeCase& row : kCases) {
        SCOPED_TRACE(row.call);
        // Cleared for each row, so that a call left over from an earlier row cannot satisfy or
        // spoil this one.
        probeCalls().clear();
        EXPECT_EQ(resultOrError(std::string("bridge.callStaticMethod(") + row.call + ")"), row.result);
        const std::string expected = row.received;
        if (expected.empty()) {
            // The streamed front() is evaluated only when the check fails, which means the list
            // has an entry to show.
            EXPECT_TRUE(probeCalls().empty()) << probeCalls().front();
        } else {
            // This has to be an ASSERT: front() on an empty list would be undefined behaviour, so
            // the test stops here if the method did not run.
            ASSERT_EQ(probeCalls().size(), 1u);
            EXPECT_EQ(probeCalls().front(), expected);
        }
    }
}

TEST_F(ObjCBridgeTest, AnUnsupportedReturnTypeIsLoggedWithItsEncoding) {
    EXPECT_EQ(thrownBy("bridge.callStaticMethod('LarkBridgeProbe', 'double')"),
              "js_lark_JSObjCBridge : call result code: -1");
    // Code -1 is also given for unsuitable arguments, so the log line is what shows that the
    // return type was the cause.
    EXPECT_TRUE(_log.contains("not support return type = d"));
}

TEST_F(ObjCBridgeTest, OnlyABridgeObjectCanCall) {
    // The prototype has the method but was not made by the constructor, so it is refused just like
    // the plain object below.
    EXPECT_EQ(thrownBy("JavaScriptObjCBridge.prototype.callStaticMethod('LarkBridgeProbe', 'yes')"),
              "Invalid object call for function callStaticMethod");
    EXPECT_EQ(thrownBy("bridge.callStaticMethod.call({}, 'LarkBridgeProbe', 'yes')"),
              "Invalid object call for function callStaticMethod");
    EXPECT_EQ(evalToString("bridge.__nativeObj"), "true");
    // Both refused calls named a real class and method, so an empty list shows that the receiver
    // was rejected before anything ran.
    EXPECT_TRUE(probeCalls().empty());
}

TEST_F(ObjCBridgeTest, ARepeatedCallFollowsTheRegistryAsItChanges) {
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
    // The same call is made twice, then again after a different one, so a lookup remembered from
    // an earlier call must still give the right method.
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'yes')"), "true");
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
    // Replacing the method after it has been called must show at once: the next call answers 8,
    // and a remembered 7 would fail.
    enter("seven", {}, "i", JSBBridgeObject::number('i', 8));
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "8");
    // Once the class is gone, a call that worked a moment ago must give the unknown-class code
    // instead of reaching the removed method. TearDown then removes the class a second time.
    JSBBridgeRegistry::getInstance().removeClass(kTestClass);
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"),
              "js_lark_JSObjCBridge : call result code: -5");
}

// Names made at run time, names alike but not the same, and names kept
// across collections all reach the method they spell, and only it.
TEST_F(ObjCBridgeTest, ARepeatedCallIsFoundByWhatItsNamesSpell) {
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
    // Joining builds the class name at run time, so it need not be the same string object as the
    // literal used before; the call must match by content.
    EXPECT_EQ(resultOrError("bridge.callStaticMethod(['Lark', 'BridgeProbe'].join(''), 'sev' + 'en')"), "7");
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', ['ye', 's'].join(''))"), "true");
    // This name has the same length as the real one and differs only in its last letter, so a
    // match on length or on a leading part would wrongly succeed.
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbf', 'yes')"),
              "js_lark_JSObjCBridge : call result code: -5");
    // The selector `yesB` begins with `yes`, which was called just before, and both answer true;
    // the recorded calls at the end tell which one ran.
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'yesB')"), "true");
    // A collection can free or move strings, so the calls after it check that nothing remembered
    // by address is taken for a live name.
    JS_GC(cx());
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'yesB')"), "true");
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
    // Seven calls were made but six are listed, because the misspelled class was refused without
    // running a method.
    EXPECT_EQ(probeCalls(), (std::vector<std::string>{"seven", "seven", "yes", "yesB", "yesB", "seven"}));
}

// A bridge object keeps its argument boxes and its last answer between
// calls: each call still receives exactly its own arguments and answers its
// own text, across kinds, lengths and collections.
TEST_F(ObjCBridgeTest, RepeatedCallsReceiveAndAnswerExactlyTheirOwnValues) {
    const std::string longText(5000, 'z');
    // The order is deliberate. Equal neighbours repeat a value, the empty string stands on both
    // sides of a number to switch kinds, and the Greek letter needs wider characters than the text
    // before it. The 5000-letter text comes before 'ab' so that leftovers of a longer value would
    // show.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"'abc'", "s:abc"},
        {"'abc'", "s:abc"},
        {"''", "s:"},
        {"0.5", "f:0.5"},
        {"''", "s:"},
        {"null", "nil"},
        {"'\u03a9x'", "s:\u03a9x"},
        {"'" + longText + "'", "s:" + longText},
        {"'ab'", "s:ab"},
        {"'ab'", "s:ab"},
    };
    for (const auto& [argument, expected] : calls) {
        // The trace is cut to 16 characters so that a failure on the long text does not print all
        // of it.
        SCOPED_TRACE(argument.substr(0, 16));
        probeCalls().clear();
        // The expected text also goes through the script engine, so both sides are converted to a
        // C++ string the same way, which matters for the Greek letter.
        EXPECT_EQ(evalToString("bridge.callStaticMethod('LarkBridgeProbe', 'mirror:', " + argument + ")"),
                  evalToString("'" + expected + "'"));
        ASSERT_EQ(probeCalls().size(), 1u);
        EXPECT_EQ(probeCalls().front(), "mirror: " + evalToString("'" + expected + "'"));
        // Collecting after each call makes the next one, often with an equal or similar value,
        // start from whatever the bridge object kept through a collection.
        JS_GC(cx());
    }
    // A repeated call that the method cannot take is still refused whole.
    probeCalls().clear();
    // A boolean does not fit an object parameter, even though the same method has just taken
    // strings, a number and null.
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'mirror:', true)"),
              "js_lark_JSObjCBridge : call result code: -1");
    EXPECT_EQ(resultOrError("bridge.callStaticMethod('LarkBridgeProbe', 'mirror:', 'a', 'b')"),
              "js_lark_JSObjCBridge : call result code: -4");
    EXPECT_TRUE(probeCalls().empty());
    // The same answer twice is the same text, also after a compacting pass.
    ASSERT_TRUE(eval("var first = bridge.callStaticMethod('LarkBridgeProbe', 'mirror:', 'same');"));
    // Compacting may move strings in memory, so a kept answer must be followed to its new place.
    // The comparison with === is by content and does not ask for the same string object.
    compactingGC();
    EXPECT_EQ(evalToString("String(bridge.callStaticMethod('LarkBridgeProbe', 'mirror:', 'same') === first)"),
              "true");
    // The earlier answer, held by a script global, must still read correctly after the later call
    // has produced its own.
    EXPECT_EQ(evalToString("first"), "s:same");
}

TEST_F(ObjCBridgeTest, BridgeObjectsSurviveCollections) {
    // The first object is unreachable at once and can be collected, while `kept` is held by a
    // global. Extra constructor arguments are accepted.
    ASSERT_TRUE(eval("new JavaScriptObjCBridge(1, 2); var kept = new JavaScriptObjCBridge();"));
    JS_GC(cx());
    EXPECT_EQ(evalToString("kept.callStaticMethod('LarkBridgeProbe', 'seven')"), "7");
}

// This uses the registry alone, without a script host. Each attempt breaks one rule and the method
// is passed as a copy, so the same object can be tried again.
TEST(ObjCBridgeRegistryTest, AMethodWhoseParametersDifferFromItsSelectorIsRefused) {
    JSBBridgeMethod method;
    method.parameters = {JSBBridgeParameter::kObject};
    method.returnType = "@";
    method.call = [](const std::vector<JSBBridgeObject>&) { return JSBBridgeObject(); };
    JSBBridgeRegistry& registry = JSBBridgeRegistry::getInstance();
    // Two colons in the selector call for two parameters, but the method lists one.
    EXPECT_FALSE(registry.addClassMethod("LarkBridgeOther", "two:args:", method));
    // Here the selector fits the single parameter, so the empty class name is the reason for
    // refusal.
    EXPECT_FALSE(registry.addClassMethod("", "one:", method));
    // With names and parameters now in order, the missing callable is what must be refused.
    method.call = nullptr;
    EXPECT_FALSE(registry.addClassMethod("LarkBridgeOther", "one:", method));
    // A refused addition must not leave an empty class behind, since an existing class without the
    // method would answer script with -3 in place of -5.
    EXPECT_FALSE(registry.hasClass("LarkBridgeOther"));
}

}  // namespace
}  // namespace test
}  // namespace lark

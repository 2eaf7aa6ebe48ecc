// Errors raised while the engine calls a script function, with no script
// running, are placed in script: at the throw inside the function, at the
// function's own definition, at the script call that handed the callback
// over, or at the class of the object whose method was called.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// The callbacks scripts handed over with keep(name, value) or
// keepInCallbackWrapper(name, value), by name.
std::map<std::string, std::shared_ptr<JSFunctionWrapper>>& keptFunctions() {
    // The map lives as long as the process, not as long as a test. TearDown has to empty it, or a
    // later test would find wrappers made in an earlier host.
    static std::map<std::string, std::shared_ptr<JSFunctionWrapper>> s_kept;
    return s_kept;
}

// Each holds one reference, released by the test's end.
std::map<std::string, JSCallbackWrapper*>& keptCallbacks() {
    // The map holds raw pointers, so clearing it releases nothing: each wrapper has to be released
    // first, as TearDown does.
    static std::map<std::string, JSCallbackWrapper*> s_kept;
    return s_kept;
}

// The value must already be a string, since toString() on a JS::Value only reads it and converts
// nothing. A failed encoding gives the empty name.
std::string nameArgument(JSContext* cx, JS::HandleValue value) {
    JS::RootedString text(cx, value.toString());
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, text);
    return utf8 ? utf8.get() : "";
}

// The wrapper is made while the script's call to `keep` is still running, so that call's line can
// be known now and no longer when the callback is invoked. Neither the count nor the types of the
// arguments are checked: scripts must pass a string and a value. A name used twice replaces the
// earlier wrapper.
bool keep(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    keptFunctions()[nameArgument(cx, args[0])] = std::make_shared<JSFunctionWrapper>(cx, nullptr, args[1]);
    args.rval().setUndefined();
    return true;
}

// The reference that comes with `new` passes to the map without a further retain. As in `keep`,
// the arguments are not checked.
bool keepInCallbackWrapper(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* wrapper = new JSCallbackWrapper();
    wrapper->setCallbackFunction(args[1]);
    // operator[] inserts a null pointer for a new name, so the null test below tells a first use
    // from a replacement, whose old wrapper has to be released before it is overwritten.
    JSCallbackWrapper*& kept = keptCallbacks()[nameArgument(cx, args[0])];
    if (kept != nullptr) {
        kept->release();
    }
    kept = wrapper;
    args.rval().setUndefined();
    return true;
}

// SetUp installs the two natives and runs game.js, which hands over its callbacks from known
// lines. The tests then call them from C++ with no script on the stack and compare the file, line
// and message of the last logged error.
class CallbackErrorPlacesTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        ScriptingCore* host = startHost();
        ASSERT_TRUE(host->isLive());
        JS::RootedObject globalObject(cx(), global());
        JSAutoRealm realm(cx(), globalObject);
        ASSERT_NE(JS_DefineFunction(cx(), globalObject, "keep", keep, 2, 0), nullptr);
        ASSERT_NE(JS_DefineFunction(cx(), globalObject, "keepInCallbackWrapper", keepInCallbackWrapper, 2, 0),
                  nullptr);
        // The trailing numbers are the lines of game.js that the tests compare with. Adding or
        // removing a line here shifts them: a new first line would move the `keep('object', {})`
        // call from 6 to 7 and fail that case.
        writeFile("game.js",
                  "function throwsInside() {\n"                                    // 1
                  "    null.x;\n"                                                  // 2
                  "}\n"                                                            // 3
                  "class NotCalledWithNew { constructor() {} }\n"                  // 4
                  "keep('thrown', throwsInside);\n"                                // 5
                  "keep('object', {});\n"                                          // 6
                  "keep('native', Reflect.ownKeys);\n"                             // 7
                  "keep('class', NotCalledWithNew);\n"                             // 8
                  "keepInCallbackWrapper('object', {label: 'not a function'});\n"  // 9
                  "var delegate = {\n"                                             // 10
                  "    onEvent: 5,\n"                                              // 11
                  "    helper: function () {}\n"                                   // 12
                  "};\n");                                                         // 13
        ASSERT_TRUE(host->runScriptFile("game.js"));
    }

    void TearDown() override {
        // Clearing is enough for the shared pointers, while the callback wrappers need the release
        // loop. Both are done before the base class's TearDown.
        keptFunctions().clear();
        for (auto& [name, wrapper] : keptCallbacks()) {
            wrapper->release();
        }
        keptCallbacks().clear();
        ScriptHostTest::TearDown();
    }

    // The error the engine's call raised (none: an empty one).
    ScriptError errorOf(bool called) {
        ScriptingCore* host = ScriptingCore::getInstance();
        // The engine's call is the argument, so it has already run when this body starts, and it
        // must have answered false.
        EXPECT_FALSE(called);
        // With nothing logged the empty error has no file name, so the callers' search for game.js
        // fails instead of reading an entry that does not exist.
        return host->errorLog().errorCount() > 0 ? host->errorLog().lastError() : ScriptError();
    }

    // Invokes the callback with no arguments. `at` throws for a name the script did not keep,
    // where operator[] would insert an empty pointer and crash on the call.
    ScriptError invokeKept(const std::string& name) {
        JSAutoRealm realm(cx(), global());
        JS::RootedValue result(cx());
        return errorOf(keptFunctions().at(name)->invoke(JS::HandleValueArray::empty(), &result));
    }
};

// `line` counts from 1 in game.js, and `message` is only a part of the expected text.
struct PlaceCase {
    const char* callback;
    unsigned line;
    const char* message;
};

TEST_F(CallbackErrorPlacesTest, AnErrorWithoutAScriptFrameIsPlacedInScript) {
    const PlaceCase cases[] = {
        {"thrown", 2, "TypeError"},          // thrown inside: its own frame
        {"object", 6, "is not a function"},  // not a function: where handed over
        {"native", 7, "TypeError"},          // a native function's error: likewise
        {"class", 4, "new"},                 // a class constructor: its definition
    };
    for (const PlaceCase& c : cases) {
        // The last logged error is read, so a case gets its own error although the log is not
        // emptied in between.
        const ScriptError error = invokeKept(c.callback);
        EXPECT_NE(error.file.find("game.js"), std::string::npos) << c.callback << ": " << error.headline();
        EXPECT_EQ(error.line, c.line) << c.callback << ": " << error.headline();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.callback << ": " << error.headline();
    }
}

TEST_F(CallbackErrorPlacesTest, ACallbackWrapperPlacesItsErrorWhereItsFunctionWasSet) {
    JSAutoRealm realm(cx(), global());
    JS::RootedValue result(cx());
    const ScriptError error = errorOf(keptCallbacks().at("object")->callFunctionWith(
        JS::NullHandleValue, JS::HandleValueArray::empty(), &result));
    EXPECT_NE(error.file.find("game.js"), std::string::npos) << error.headline();
    EXPECT_EQ(error.line, 9u) << error.headline();
}

// `onEvent` is the number 5, so the property is found but cannot be called. A number carries no
// source position, and the expected line is neither 10 nor 11 but 12, where `helper`, the object's
// only function, is defined.
TEST_F(CallbackErrorPlacesTest, AMethodThatIsNoFunctionIsPlacedAtItsObjectsScript) {
    JSAutoRealm realm(cx(), global());
    JS::RootedObject globalObject(cx(), global());
    JS::RootedValue delegate(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), globalObject, "delegate", &delegate));
    const ScriptError error = errorOf(ScriptingCore::getInstance()->callFunctionOfOwner(
        delegate, "onEvent", JS::HandleValueArray::empty()));
    EXPECT_NE(error.file.find("game.js"), std::string::npos) << error.headline();
    EXPECT_EQ(error.line, 12u) << error.headline();
    EXPECT_NE(error.message.find("is not a function"), std::string::npos) << error.headline();
}

}  // namespace
}  // namespace test
}  // namespace lark

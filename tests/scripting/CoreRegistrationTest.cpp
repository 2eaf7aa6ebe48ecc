// The core registration: where each hand-written function lands, with which
// declared length and attributes; the host's script classes and their
// type-class entries across a restart; owners that are not bound.
#include <gtest/gtest.h>

#include "lark/scripting/js-bindings/manual/JSGeometryFunctions.h"
#include "lark/scripting/js-bindings/manual/JSPlistParserBinding.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "tests/scripting/CoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Asks scripts what the core registration left on the global object and compares the answers as
// strings, so most checks are a script expression and its expected text. Tests on this fixture use
// the host that CoreBindingTest has set up with the stub engine classes. The second fixture starts
// without them, and its tests pass their own list of registrations to startHost, because the order
// and absence of registrations are what they vary. The restart test instead releases the running
// engine and registers everything again on the same host object.
class CoreRegistrationTest : public CoreBindingTest {
protected:
    // "<length> <enumerable> <writable>" of owner[name] (a script
    // expression for the owner).
    std::string describe(const std::string& owner, const std::string& name) {
        // The string has a fourth part, configurable, so "1 true true false" means length 1,
        // enumerable, writable, not configurable. Only own properties count: a method inherited
        // from a parent prototype reads as 'missing'. The owner is pasted into a plain function
        // call, which is why the owner "this" means the global object.
        return evalToString("(function () { var d = Object.getOwnPropertyDescriptor(" + owner + ", '" + name +
                            "'); return d ? d.value.length + ' ' + d.enumerable + ' ' + d.writable + ' ' + "
                            "d.configurable : 'missing'; })()");
    }
};

TEST_F(CoreRegistrationTest, EachRowLandsWithItsLengthAndAttributes) {
    struct Row {
        const char* owner;
        const char* name;
        const char* expected;
    };
    // Functions on constructors and on lk are fixed and hidden (false false false), while
    // prototype methods are mostly enumerable and writable. The length is the declared one, not
    // the number of arguments needed: lk.pAdd declares 1 but takes two points.
    const Row rows[] = {
        {"lk.PlistParser", "getInstance", "0 false false false"},
        {"lk.Node.prototype", "retain", "0 true true false"},
        {"lk.Node.prototype", "schedule", "1 true true false"},
        {"lk.Node.prototype", "scheduleOnce", "1 true true false"},
        {"lk.Node.prototype", "scheduleUpdateWithPriority", "1 true true false"},
        {"lk.Node.prototype", "unscheduleUpdate", "0 true true false"},
        {"lk.Node.prototype", "unscheduleAllCallbacks", "0 true true false"},
        {"lk.Node.prototype", "pause", "0 true true false"},
        {"lk.EventListener.prototype", "release", "0 true true false"},
        {"lk.Touch.prototype", "retain", "0 true true false"},
        {"lk.GLProgram.prototype", "setUniformLocationF32", "1 true true false"},
        {"lk.GLProgram.prototype", "getProgram", "1 true true false"},
        {"lk.GLProgram.prototype", "setUniformLocationWithMatrixfvUnion", "4 true true false"},
        {"lk.GLProgramState.prototype", "setVertexAttribPointer", "6 true true false"},
        {"lk.GLProgramState.prototype", "setUniformVec4", "2 true true false"},
        {"lk.Scheduler.prototype", "schedule", "2 true true false"},
        {"lk.Scheduler.prototype", "unscheduleAllCallbacks", "1 true true false"},
        {"lk.Scheduler.prototype", "isTargetPaused", "1 true true false"},
        {"lk.ActionManager.prototype", "retain", "0 true true false"},
        {"lk.Texture2D.prototype", "release", "0 true true false"},
        {"lk.FileUtils.prototype", "setSearchPaths", "1 false true false"},
        {"lk.FileUtils.prototype", "getSearchResolutionsOrder", "0 false true false"},
        {"lk.FileUtils.prototype", "writeDataToFile", "2 true true false"},
        {"lk.EventDispatcher.prototype", "addCustomListener", "2 true true false"},
        {"lk.EventListenerTouchOneByOne", "create", "0 false false false"},
        {"lk.EventListenerAcceleration", "create", "1 false false false"},
        {"lk.EventListenerCustom", "create", "2 false false false"},
        {"lk.Action.prototype", "retain", "0 true true false"},
        {"lk.SpriteFrame.prototype", "release", "0 true true false"},
        {"lk.CallFunc.prototype", "initWithFunction", "1 true true false"},
        {"lk", "pAdd", "1 false false false"},
        {"lk", "registerTargetedDelegate", "1 false false false"},
        {"lk.math", "mat4TransformPoint", "3 false false false"},
        {"console", "log", "1 false true false"},
        {"this", "garbageCollect", "1 false false false"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(describe(row.owner, row.name), row.expected) << row.owner << "." << row.name;
    }
}

TEST_F(CoreRegistrationTest, ReadOnlyStaticsResistAssignmentAndEnumeration) {
    // The assignment relies on non-strict script code, where writing to a read-only property is
    // silently ignored; in strict code it would throw and the comparison would not be reached.
    EXPECT_EQ(
        evalToString("(function () { var f = lk.PlistParser.getInstance; lk.PlistParser.getInstance = 1;"
                     " return lk.PlistParser.getInstance === f; })()"),
        "true");
    EXPECT_EQ(evalToString("Object.keys(lk.PlistParser).indexOf('getInstance')"), "-1");
    EXPECT_EQ(evalToString("Object.keys(lk.Node.prototype).indexOf('schedule') >= 0"), "true");
    // The node bindings' life-cycle methods, once present, are listed too.
    EXPECT_EQ(evalToString("!lk.Node.prototype.hasOwnProperty('onEnter') || "
                           "Object.keys(lk.Node.prototype).indexOf('onEnter') >= 0"),
              "true");
}

TEST_F(CoreRegistrationTest, PolygonAndKeyboardClassesAndTheirTypeClasses) {
    // Both spellings must hold the very same function object, so replacing one of them alone
    // breaks this check.
    EXPECT_EQ(evalToString("jsb.PolygonInfo.prototype.getTriaglesCount === "
                           "jsb.PolygonInfo.prototype.getTrianglesCount"),
              "true");
    EXPECT_EQ(evalToString("typeof jsb.RefFinalizeHook + typeof jsb.ObjFinalizeHook"), "functionfunction");
    EXPECT_EQ(evalToString("jsb.AutoPolygon.generatePolygon.length"), "1");
    EXPECT_EQ(
        evalToString("jsb.PolygonInfo.length + ' ' + jsb.AutoPolygon.length + ' ' + lk.EventKeyboard.length"),
        "0 0 0");
    // The parent link needs the stub lk.Event to be registered before the core registration;
    // without it the prototype falls back to Object.prototype, as the test without engine classes
    // shows.
    EXPECT_EQ(evalToString("Object.getPrototypeOf(lk.EventKeyboard.prototype) === lk.Event.prototype"),
              "true");
    EXPECT_EQ(evalToString("new jsb.PolygonInfo().__nativeObj"), "true");
}

TEST_F(CoreRegistrationTest, ARestartEntersEachTypeClassOnceWithTheNewPrototypes) {
    // The callbacks are added again before start(), stubs first, since the core registration
    // installs on classes that must already exist. The host object stays the same, so entries from
    // the first run could survive in its type-class table.
    _host->releaseEngine();
    _host->addRegistrationCallback(registerCoreClassStubs);
    _host->addRegistrationCallback(register_lark_js_core);
    _host->start();
    ASSERT_TRUE(_host->isLive());
    JS::RootedObject globalObject(cx(), global());
    JSAutoRealm realm(cx(), globalObject);
    struct Case {
        const char* typeName;
        const char* prototype;
    };
    // Compares object identity, not just presence: an entry left from the released engine would
    // still be found by name but would point to a prototype of the old global.
    for (const Case& c : {Case{"lark::PolygonInfo", "jsb.PolygonInfo.prototype"},
                          Case{"lark::AutoPolygon", "jsb.AutoPolygon.prototype"},
                          Case{"lark::EventKeyboard", "lk.EventKeyboard.prototype"}}) {
        JSTypeClass* typeClass = _host->findTypeClass(c.typeName);
        ASSERT_NE(typeClass, nullptr) << c.typeName;
        JS::RootedValue proto(cx());
        ASSERT_TRUE(_host->evaluateScript(c.prototype, &proto, cx(), globalObject));
        EXPECT_EQ(&proto.toObject(), typeClass->proto.get()) << c.typeName;
    }
    EXPECT_EQ(evalToString("new jsb.PolygonInfo() instanceof jsb.PolygonInfo"), "true");
}

// Derives from ScriptHostTest rather than CoreBindingTest, so no engine class exists unless a test
// lists registerCoreClassStubs itself.
class CoreRegistrationWithoutEngineClassesTest : public ScriptHostTest {};

TEST_F(CoreRegistrationWithoutEngineClassesTest, UnboundOwnersAreSkipped) {
    ScriptingCore* host = startHost({register_lark_js_core});
    ASSERT_TRUE(host->isLive());
    EXPECT_EQ(evalToString("typeof lk.Node + ' ' + typeof lk.EventListenerCustom"), "undefined undefined");
    EXPECT_EQ(evalToString("typeof lk.math.mat4Multiply + typeof lk.pAdd + typeof console.log"),
              "functionfunctionfunction");
    // These two classes come from the core registration itself, so they exist even though the
    // engine classes above are undefined.
    EXPECT_EQ(evalToString("typeof jsb.PolygonInfo + typeof lk.EventKeyboard"), "functionfunction");
    // No parent prototype registered: the keyboard class stands alone.
    EXPECT_EQ(evalToString("Object.getPrototypeOf(lk.EventKeyboard.prototype) === Object.prototype"), "true");
}

TEST_F(CoreRegistrationWithoutEngineClassesTest, EarlierRegistrationsOfTheSameFunctionsAreHarmless) {
    // pelu registers the hook classes, the point functions and the
    // property-list parser on their own as well.
    JSRegistrationFunction hooks = [](JSContext* cx, JS::HandleObject global) {
        JS::RootedObject jsb(cx, jsb_get_or_create_property_object(cx, global, "jsb"));
        jsb_register_finalize_hook_classes(cx, jsb);
    };
    // Here the stubs run after the core registration, the reverse of the usual order, and several
    // functions are registered twice. They are installed as non-configurable, so defining one
    // again with a different function object would be an error; the next check requires that none
    // is left pending.
    ASSERT_TRUE(startHost({hooks, register_lark_js_core, register_lark_js_geometry, registerCoreClassStubs,
                           register_lark_js_plist_parser})
                    ->isLive());
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    EXPECT_EQ(evalToString("typeof jsb.PolygonInfo + typeof console.log + typeof lk.math.mat4Multiply"),
              "functionfunctionfunction");
    EXPECT_EQ(evalToString("lk.pAdd({x: 1, y: 2}, {x: 3, y: 4}).y"), "6");
}

TEST_F(CoreRegistrationWithoutEngineClassesTest, ConsoleLogIsMadeWhenScriptsDefineNoConsole) {
    // Written before startHost, so that the boot script has already removed console when the host
    // is live.
    writeFile("script/jsb_prepare.js", "delete this.console;");
    ASSERT_TRUE(startHost({register_lark_js_core})->isLive());
    // Starting the host may log text of its own, and the checks below search for single digits.
    _log.clear();
    ASSERT_TRUE(eval("console.log(1, 2);"));
    EXPECT_TRUE(_log.contains("1"));
    // Only the first argument is logged, which agrees with the declared length of 1. The search is
    // for a substring, so a 2 anywhere in the logged text would fail it.
    EXPECT_FALSE(_log.contains("2"));
}

}  // namespace
}  // namespace test
}  // namespace lark

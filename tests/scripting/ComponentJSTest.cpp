// Script components: a file ending with a class becomes the component's
// script object (the class's methods, none of its constructor's fields);
// the engine's hooks reach that object; the object outlives the component
// without leading back to it; and the script functions' argument forms.
#include <gtest/gtest.h>

#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/ComponentJS.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/CoreBindingFixture.h"
#include "tests/scripting/TextClassStubs.h"

namespace lark {
namespace test {
namespace {

// The class is the value of the file's last statement. Its `ctor` sets a field only so that a test
// can tell whether it ran, and the hooks write into the global `seen`. `onEnter` records its
// argument count and first argument. The class has no `onExit`.
const char* const kComponentFile =
    "lk.Class.extend({"
    "  ctor: function () { this.field = 1; },"
    "  update: function (dt) { seen.push('update ' + dt); },"
    "  onEnter: function () { seen.push('enter ' + arguments.length + ' ' + arguments[0]); },"
    "  onAdd: function () { seen.push('add'); },"
    "  hello: function () { return 'hi'; }"
    "});";

// SetUp defines a small `lk.Class` and writes component.js, so a test only has to create the
// component. Tests that follow the hooks read the entries back through `seen()`.
class ComponentJSTest : public CoreBindingTest {
protected:
    void SetUp() override {
        CoreBindingTest::SetUp();
        // The methods are copied to the prototype while `ctor` runs only on `new`. An object that
        // gets the prototype without being constructed therefore has `hello` but no `field`.
        ASSERT_TRUE(
            eval("var seen = [];"
                 "lk.Class = function () {};"
                 "lk.Class.extend = function (props) {"
                 "  var Sub = function () { if (this.ctor) { this.ctor.apply(this, arguments); } };"
                 "  Sub.prototype = Object.create(this.prototype);"
                 "  for (var key in props) { Sub.prototype[key] = props[key]; }"
                 "  Sub.extend = lk.Class.extend;"
                 "  return Sub;"
                 "};"));
        writeFile("component.js", kComponentFile);
    }

    JSRegistrationFunction moreClassStubs() override { return registerTextClassStubs; }

    ComponentJS* componentOf(const char* name) { return nativeOf<ComponentJS>(name); }

    // The hook calls so far, in order, as in 'add|update 0.5'. It is the empty string when no hook
    // has run.
    std::string seen() { return evalToString("seen.join('|')"); }
};

// `hello` answering 'hi' shows that the class's methods are there, and `field` being undefined
// shows that its `ctor` did not run.
TEST_F(ComponentJSTest, TheFilesClassGivesTheScriptObjectWithoutItsConstructorsFields) {
    ASSERT_TRUE(eval("var behaviour = lk.ComponentJS.create('component.js');"));
    EXPECT_EQ(evalToString("behaviour.hello() + ' ' + behaviour.field"), "hi undefined");
    ComponentJS* component = componentOf("behaviour");
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isLoaded());
    // Called through the prototype, because the file's class descends from the `lk.Class` of
    // SetUp, which has no getScriptObject.
    EXPECT_EQ(evalToString("lk.ComponentJS.prototype.getScriptObject.call(behaviour) === behaviour"), "true");
    JS::RootedObject object(cx(), component->getScriptObject());
    // Checks the way back as well: the script object leads to the same native component.
    EXPECT_EQ(jsb_native_of(object), component);
}

// The hooks are called directly from C++, so no scene or scheduler is needed.
TEST_F(ComponentJSTest, TheEnginesHooksReachTheScriptObject) {
    ASSERT_TRUE(eval("var behaviour = lk.ComponentJS.create('component.js');"));
    ComponentJS* component = componentOf("behaviour");
    ASSERT_NE(component, nullptr);
    Node* node = Node::create();
    node->retain();
    component->setName("behaviour");
    // Adding the component triggers `onAdd`, which is why 'add' comes first although the test does
    // not call that hook.
    ASSERT_TRUE(node->addComponent(component));
    component->update(0.5f);
    component->onEnter();
    // No onExit in the class: nothing is called, nothing is raised.
    component->onExit();
    // 'enter 1 1' means one argument with the value 1. The delta 0.5 is exact as a float and
    // prints unchanged, where 0.1f would come out as 0.10000000149011612.
    EXPECT_EQ(seen(), "add|update 0.5|enter 1 1");
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    node->release();
}

// The script object has to stay usable as a plain object after its native is gone, and a native
// call on it has to be refused instead of following an old pointer.
TEST_F(ComponentJSTest, TheScriptObjectOutlivesItsNodeWithoutADanglingRecord) {
    ASSERT_TRUE(eval("var behaviour = lk.ComponentJS.create('component.js');"));
    ComponentJS* component = componentOf("behaviour");
    ASSERT_NE(component, nullptr);
    Node* node = Node::create();
    node->retain();
    node->addComponent(component);
    // After the drain the component is kept by its node, and the node by the test's own retain.
    drainPool();
    // The collector moves the object while the component holds it.
    compactingGC();
    // Gives up the test's hold on the node, so the component goes with it while `behaviour` still
    // refers to the script object.
    node->release();
    compactingGC();
    EXPECT_EQ(evalToString("behaviour.hello()"), "hi");
    EXPECT_EQ(thrownBy("lk.ComponentJS.prototype.getScriptObject.call(behaviour)"),
              "js_lark_ComponentJS_getScriptObject : Invalid Native Object");
    // Dropping the last script reference lets the object itself be collected, now that its native
    // is already gone.
    ASSERT_TRUE(eval("behaviour = null; garbageCollect();"));
}

// Script and C++ get different answers for the same file: the script's create returns null, while
// the C++ create returns a component that is not loaded, has no script object and ignores its
// hooks.
TEST_F(ComponentJSTest, AFileThatDoesNotLoadGivesNullAndAComponentThatDoesNothing) {
    writeFile("broken.js", "lk.Class.extend({ update: function ( { });");
    EXPECT_EQ(evalToString("lk.ComponentJS.create('broken.js')"), "null");
    ComponentJS* component = ComponentJS::create("broken.js");
    ASSERT_NE(component, nullptr);
    EXPECT_FALSE(component->isLoaded());
    EXPECT_EQ(component->getScriptObject(), nullptr);
    component->update(1.0f);
    component->onEnter();
    EXPECT_EQ(seen(), "");
    // Unlike broken.js, this file parses and fails only when it runs, so it takes the other way
    // into the same null result.
    writeFile("throws.js", "throw new Error('no component today');");
    EXPECT_EQ(evalToString("lk.ComponentJS.create('throws.js')"), "null");
    EXPECT_TRUE(_log.contains("(evaluatedOK == JS_FALSE)"));
}

TEST_F(ComponentJSTest, AComponentOutlivingTheScriptEngineDoesNothing) {
    ComponentJS* component = ComponentJS::create("component.js");
    ASSERT_NE(component, nullptr);
    // The retain keeps the component alive past the engine, so the update and the final release
    // both happen with no engine there.
    component->retain();
    ASSERT_NE(component->getScriptObject(), nullptr);
    ScriptingCore::destroyInstance();
    EXPECT_EQ(component->getScriptObject(), nullptr);
    component->update(1.0f);
    component->release();
}

// Pins the exact error texts, which scripts may see in a catch. `create` names only the wrong
// count, while getScriptObject also gives the actual and the expected number.
TEST_F(ComponentJSTest, ArgumentFormsAndTheirErrors) {
    // `length` is the argument count the native was defined with. `ctor` reports 1 although it can
    // be called without arguments.
    EXPECT_EQ(
        evalToString("lk.ComponentJS.create.length + ' ' + lk.ComponentJS.prototype.getScriptObject.length"
                     " + ' ' + lk.ComponentJS.prototype.ctor.length"),
        "1 0 1");
    EXPECT_EQ(thrownBy("lk.ComponentJS.create()"), "js_lark_ComponentJS_create : wrong number of arguments");
    EXPECT_EQ(thrownBy("lk.ComponentJS.create('a', 'b')"),
              "js_lark_ComponentJS_create : wrong number of arguments");
    EXPECT_EQ(thrownBy("lk.ComponentJS.create({})"),
              "js_lark_ComponentJS_create : Error processing arguments");
    EXPECT_TRUE(_log.contains("Function: js_lark_ComponentJS_create"));
    ASSERT_TRUE(eval("var behaviour = lk.ComponentJS.create('component.js');"));
    EXPECT_EQ(thrownBy("lk.ComponentJS.prototype.getScriptObject.call(behaviour, 1)"),
              "js_lark_ComponentJS_getScriptObject : wrong number of arguments: 1, was expecting 0");
    EXPECT_EQ(thrownBy("lk.ComponentJS.prototype.getScriptObject.call({})"),
              "js_lark_ComponentJS_getScriptObject : Invalid Native Object");
    EXPECT_EQ(thrownBy("lk.ComponentJS.prototype.ctor.call({}, {})"),
              "js_lark_ComponentJS_ctor : Error processing arguments");
}

// Where the label, render-texture and component functions land: length,
// enumerable, writable, configurable.
TEST_F(ComponentJSTest, TheRowsLandWithTheirLengthsAndAttributes) {
    // A row holds the owner, the function's name, and the length followed by the three flags. The
    // static functions, such as '4 false false false', cannot be listed, replaced or deleted; the
    // prototype functions can be listed and overwritten but not deleted.
    const char* const rows[][3] = {
        {"lk.Label", "createWithTTF", "4 false false false"},
        {"lk.Label.prototype", "setTTFConfig", "1 true true false"},
        {"lk.RenderTexture.prototype", "saveToFile", "4 true true false"},
        {"lk.ComponentJS", "create", "1 false false false"},
        {"lk.ComponentJS.prototype", "getScriptObject", "0 true true false"},
        {"lk.ComponentJS.prototype", "ctor", "1 true true false"},
    };
    for (const auto& row : rows) {
        // Reading the descriptor avoids calling the function, and a property that is not there
        // gives 'missing', so the comparison fails with a clear text.
        EXPECT_EQ(
            evalToString(std::string("(function () { var d = Object.getOwnPropertyDescriptor(") + row[0] +
                         ", '" + row[1] +
                         "'); return d ? [d.value.length, d.enumerable, d.writable, d.configurable].join(' ')"
                         " : 'missing'; })()"),
            row[2])
            << row[0] << "." << row[1];
    }
}

// `ctor` is called on a plain object whose `_ctor` records what it gets: the same single argument
// is passed on. The native lookup giving null shows that the object was not tied to a component.
TEST_F(ComponentJSTest, CtorRunsTheScriptsCtorAndBindsNothing) {
    ASSERT_TRUE(
        eval("var made = { _ctor: function (file) { seen.push('ctor ' + file + ' ' + arguments.length); } };"
             "var result = lk.ComponentJS.prototype.ctor.call(made, 'component.js');"));
    EXPECT_EQ(seen(), "ctor component.js 1");
    EXPECT_EQ(evalToString("result"), "undefined");
    EXPECT_EQ(componentOf("made"), nullptr);
    // Without a file name the component loads nothing.
    ASSERT_TRUE(eval("lk.ComponentJS.prototype.ctor.call({});"));
}

}  // namespace
}  // namespace test
}  // namespace lark

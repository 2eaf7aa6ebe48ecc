// The conventions every binding follows, through a hand binding of two real
// engine classes made with the shared machinery: lk.Node (a Ref class with
// a constructor, `ctor`, methods, a callback method and a static creator)
// and lk.FileUtils (an abstract class not derived from Ref). Hostile calls
// get the binding's error texts, never a crash.
#include <gtest/gtest.h>
#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include <memory>
#include <string>

#include "lark/platform/FileUtils.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// The tag of a default-constructed node.
std::string defaultTag() {
    // Tests compare with this value, read from a fresh node, and not with a literal, so they hold
    // whatever tag Node starts with.
    Node node;
    return std::to_string(node.getTag());
}

// Enumerable puts the functions into Object.keys, and permanent stops script from deleting them.
// Read-only is left out, so a function can still be replaced by assignment or by a later
// registration.
constexpr unsigned kMethod = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// Node() takes nothing, so the script arguments travel on in args for the `_ctor` hook. With
// std::nothrow a failed allocation arrives at the helper as null instead of unwinding through the
// engine's frames as an exception.
bool js_convention_Node_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_construct_new_ref(cx, args, new (std::nothrow) Node(), "lark::Node",
                                 "js_lark_Node_constructor");
}

// Unlike the constructor, this gives a native to the object script already made and passed as
// `this`. The node is allocated before `this` is looked at, so the helper takes over a fresh node
// even on a call it refuses, such as ctor.call(5).
bool js_lark_Node_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return jsb_ctor_new_ref(cx, args, new (std::nothrow) Node(), "lark::Node", "js_lark_Node_ctor");
}

// The methods share this order: find the native behind `this`, check the count, convert the
// arguments, then touch the native. The first check that fails picks the error, so getTag.call({},
// 1) complains about the object and not about the count.
bool js_lark_Node_getTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_getTag");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_getTag", argc, 0);
    }
    args.rval().setInt32(node->getTag());
    return true;
}

bool js_lark_Node_setTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_setTag");
    // This has to come before args[0] is read, because CallArgs may not be indexed at or past
    // argc.
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_setTag", argc, 1);
    }
    // The conversion writes to a local, so a value that cannot be converted leaves the node's tag
    // as it was.
    int32_t tag = 0;
    JSB_CHECK_ARGUMENTS(jsval_to_int32(cx, args[0], &tag), cx, "js_lark_Node_setTag");
    node->setTag(tag);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_setContentSize(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_setContentSize");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_setContentSize", argc, 1);
    }
    Size size;
    JSB_CHECK_ARGUMENTS(jsval_to_size(cx, args[0], &size), cx, "js_lark_Node_setContentSize");
    node->setContentSize(size);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_addChild(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_addChild");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_addChild", argc, 1);
    }
    Node* child = args[0].isObject()
                      ? dynamic_cast<Node*>(static_cast<Ref*>(jsb_native_of(&args[0].toObject())))
                      : nullptr;
    // A number or null gives a null child and node.addChild(node) gives the node itself; both end
    // in the same argument error before the scene graph changes.
    JSB_CHECK_ARGUMENTS(child != nullptr && child != node, cx, "js_lark_Node_addChild");
    node->addChild(child);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_getParent(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_getParent");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_getParent", argc, 0);
    }
    // A parent that already has a script object comes back as that very object, so script can
    // compare parents with ===.
    jsb_set_ref_result(cx, node->getParent(), "lark::Node", args.rval());
    return true;
}

// A script function as a native callback: each child found is passed to it;
// a true result stops the walk. A throwing function stops it too.
bool js_lark_Node_enumerateChildren(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(Node, node, cx, args, "lark::Node", "js_lark_Node_enumerateChildren");
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_enumerateChildren", argc, 2);
    }
    std::string name;
    std::shared_ptr<JSFunctionWrapper> function;
    // toObject() needs an object value, so this stays below the native lookup, which has already
    // refused other kinds of `this`. The root keeps the object valid while the arguments are
    // converted, which can run script and allocate.
    JS::RootedObject self(cx, &args.thisv().toObject());
    bool ok = jsval_to_std_string(cx, args[0], &name);
    // With &= both conversions run and a single check reports either failure:
    // enumerateChildren('a', 7) passes the first and fails here. A null argument is accepted and
    // leaves `function` empty.
    ok &= jsb_function_argument(cx, args[1], self, &function);
    JSB_CHECK_ARGUMENTS(ok, cx, "js_lark_Node_enumerateChildren");
    std::function<bool(Node*)> callback;
    if (function != nullptr) {
        // The shared pointer is captured by value, so the script function stays held as long as
        // the callback exists. The callback is a local of this call, so that hold ends when the
        // method returns.
        callback = [cx, function](Node* child) {
            // The argument and the result are rooted because the script function may itself start
            // a collection while the call is running.
            JS::RootedValue argument(cx);
            jsb_set_ref_result(cx, child, "lark::Node", &argument);
            JS::RootedValue result(cx);
            // False means the script function threw. Returning true ends the walk, while the
            // method still returns success, so the calling script goes on with its next statement.
            if (!function->invoke(1, argument.address(), &result)) {
                return true;
            }
            // Script truthiness decides: a function without a return statement gives undefined,
            // which is false, and the walk continues; returning 1 stops it.
            return JS::ToBoolean(result);
        };
    } else {
        // Calling an empty std::function throws std::bad_function_call, so a null from script
        // becomes a callback that does nothing and lets the walk run on.
        callback = [](Node*) { return false; };
    }
    node->enumerateChildren(name, callback);
    args.rval().setUndefined();
    return true;
}

// A static reads no native from `this`. It also differs from `new` with arguments: create(1) is
// refused for its count, while new lk.Node(1) hands the 1 to `_ctor`.
bool js_lark_Node_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_create", argc, 0);
    }
    jsb_set_ref_result(cx, Node::create(), "lark::Node", args.rval());
    return true;
}

bool js_lark_FileUtils_isFileExist(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The type name must be the one FileUtils is registered under. A node passed as `this` is an
    // object with a native, but of another type, and is refused.
    JSB_GET_THIS_NATIVE(FileUtils, files, cx, args, "lark::FileUtils", "js_lark_FileUtils_isFileExist");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_FileUtils_isFileExist", argc, 1);
    }
    std::string path;
    JSB_CHECK_ARGUMENTS(jsval_to_std_string(cx, args[0], &path), cx, "js_lark_FileUtils_isFileExist");
    args.rval().setBoolean(files->isFileExist(path));
    return true;
}

bool js_lark_FileUtils_getInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_FileUtils_getInstance", argc, 0);
    }
    // FileUtils is not a Ref, so it goes through the plain helper, not the ref-counting one.
    // Repeated calls give script the same object.
    jsb_set_plain_result(cx, FileUtils::getInstance(), "lark::FileUtils", args.rval());
    return true;
}

// The number in each entry only sets the function's `length` as script sees it; the argc checks
// inside the functions enforce the count. JS_FS_END must stay last, since the engine reads entries
// until it meets it.
const JSFunctionSpec kConventionNodeMethods[] = {
    JS_FN("ctor", js_lark_Node_ctor, 0, kMethod),
    JS_FN("getTag", js_lark_Node_getTag, 0, kMethod),
    JS_FN("setTag", js_lark_Node_setTag, 1, kMethod),
    JS_FN("setContentSize", js_lark_Node_setContentSize, 1, kMethod),
    JS_FN("addChild", js_lark_Node_addChild, 1, kMethod),
    JS_FN("getParent", js_lark_Node_getParent, 0, kMethod),
    JS_FN("enumerateChildren", js_lark_Node_enumerateChildren, 2, kMethod),
    JS_FS_END};
// These land on the constructor, as lk.Node.create, and not on the prototype.
const JSFunctionSpec kNodeStatics[] = {JS_FN("create", js_lark_Node_create, 0, kMethod), JS_FS_END};
const JSFunctionSpec kFileUtilsMethods[] = {JS_FN("isFileExist", js_lark_FileUtils_isFileExist, 1, kMethod),
                                            JS_FS_END};
const JSFunctionSpec kFileUtilsStatics[] = {JS_FN("getInstance", js_lark_FileUtils_getInstance, 0, kMethod),
                                            JS_FS_END};

// `name` is the property script sees, while `typeName` is the key for findTypeClass and has to
// match the string used in the method and result helpers. isRef keeps its default, which shows up
// in script as `__is_ref` true. The spec holds pointers to the static tables above.
JSBClassSpec nodeSpec() {
    JSBClassSpec spec;
    spec.name = "Node";
    spec.typeName = "lark::Node";
    spec.constructor = js_convention_Node_constructor;
    spec.methods = kConventionNodeMethods;
    spec.statics = kNodeStatics;
    spec.extendable = true;
    return spec;
}

// Both classes go into one `lk` namespace object, rooted because registering allocates and may
// collect. An empty root as the parent means the class inherits from no other bound class.
void registerBoundClasses(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    JS::RootedObject noParent(cx);
    jsb_register_class(cx, lk, "lk", nodeSpec(), noParent);
    // With no constructor set, `new lk.FileUtils()` throws a TypeError. isRef must be cleared by
    // hand here, because its default is meant for Ref classes.
    JSBClassSpec files;
    files.name = "FileUtils";
    files.typeName = "lark::FileUtils";
    files.isRef = false;
    files.methods = kFileUtilsMethods;
    files.statics = kFileUtilsStatics;
    jsb_register_class(cx, lk, "lk", files, noParent);
}

class BindingConventionsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        // The script file has to exist before the host starts, because the classes take their
        // `extend` from lk.Class.
        ScriptHostTest::SetUp();
        // What the boot scripts give every class for subclassing.
        writeFile("script/jsb_prepare.js",
                  "var lk = this.lk || {}; this.lk = lk;"
                  "lk.Class = function () {}; lk.Class.extend = function (props) { return props; };");
        // The core set comes second because it adds to lk.Node.prototype, for instance retain and
        // release, and replaces setContentSize there. That prototype must exist by then.
        _host = startInstalledHost({registerBoundClasses, register_lark_js_core});
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a host that
        // failed to start.
        ASSERT_TRUE(_host->isLive());
    }

    // The message of the error a statement throws ("" when it throws none).
    std::string thrownBy(const std::string& statement) {
        // The statement runs inside a function, so a `var` in it stays local and cannot be read by
        // a later eval. An error with an empty message would look the same as no error.
        return evalToString("(function () { try { " + statement +
                            "; return ''; } catch (e) { return e.message; } })()");
    }

    ScriptingCore* _host = nullptr;
};

TEST_F(BindingConventionsTest, PrototypeMarkersAndExtendForEachClass) {
    EXPECT_EQ(evalToString("lk.Node.prototype._className"), "Node");
    EXPECT_EQ(evalToString("lk.Node.prototype.__nativeObj"), "true");
    EXPECT_EQ(evalToString("lk.Node.prototype.__is_ref"), "true");
    EXPECT_EQ(evalToString("lk.FileUtils.prototype._className"), "FileUtils");
    EXPECT_EQ(evalToString("lk.FileUtils.prototype.__is_ref"), "false");
    EXPECT_EQ(evalToString("lk.Node.extend === lk.Class.extend"), "true");
    // Abstract and without a `ctor`: no extend.
    EXPECT_EQ(evalToString("typeof lk.FileUtils.extend"), "undefined");
    // The constructor reports no parameters although it passes whatever it is given to `_ctor`.
    EXPECT_EQ(evalToString("lk.Node.length"), "0");
}

TEST_F(BindingConventionsTest, RegisteringATypeTwiceKeepsTheFirstTypeClass) {
    JSTypeClass* first = _host->findTypeClass("lark::Node");
    ASSERT_NE(first, nullptr);
    // Rooted because the second registration allocates; a bare pointer could go stale if a
    // collection moved the prototype.
    JS::RootedObject firstProto(cx(), first->proto);
    JS::RootedObject globalObject(cx(), global());
    // The calls below use the engine directly, outside eval, so the global's realm has to be
    // entered first.
    JSAutoRealm realm(cx(), globalObject);
    JS::RootedObject other(cx(), jsb_get_or_create_namespace(cx(), globalObject, "other"));
    JS::RootedObject noParent(cx());
    JSObject* secondProto = jsb_register_class(cx(), other, "other", nodeSpec(), noParent);
    ASSERT_NE(secondProto, nullptr);
    // The second call does build a prototype of its own, but the type's entry keeps pointing at
    // the first. The constructor under `other` finds its prototype through that entry.
    EXPECT_NE(secondProto, firstProto.get());
    EXPECT_EQ(_host->findTypeClass("lark::Node"), first);
    EXPECT_EQ(first->proto.get(), firstProto.get());
    // Objects made through either class are of the first one's prototype.
    EXPECT_EQ(evalToString("Object.getPrototypeOf(new other.Node()) === lk.Node.prototype"), "true");
}

TEST_F(BindingConventionsTest, NewRunsTheScriptCtorWithTheSameArguments) {
    ASSERT_TRUE(eval("var plain = new lk.Node();"));
    EXPECT_EQ(evalToString("plain.getTag()"), defaultTag());
    // The hook sits on the shared prototype, so it also runs for later nodes in this test until it
    // is deleted. Here it gets 41 and 'x', sets the tag and the extra property, and the result
    // reads "41:x".
    ASSERT_TRUE(
        eval("lk.Node.prototype._ctor = function (tag, extra) { this.setTag(tag); this.extra = extra; };"
             "var made = new lk.Node(41, 'x');"));
    EXPECT_EQ(evalToString("made.getTag() + ':' + made.extra"), "41:x");
    // A throwing _ctor fails the construction: `new` throws its error, and
    // the object made for it (here caught by the hook) stands for nothing.
    ASSERT_TRUE(
        eval("var half = null; lk.Node.prototype._ctor = function () { half = this; "
             "throw new Error('ctor fails'); };"));
    EXPECT_EQ(thrownBy("new lk.Node()"), "ctor fails");
    ASSERT_TRUE(eval("delete lk.Node.prototype._ctor;"));
    // Shows that the hook really ran and stored its object; otherwise the next check would fail on
    // null instead of on the lost native.
    EXPECT_EQ(evalToString("half === null"), "false");
    EXPECT_NE(thrownBy("half.getTag()").find("Invalid Native Object"), std::string::npos);
}

TEST_F(BindingConventionsTest, CtorBindsAScriptMadeObjectAndRunsItsCtor) {
    // `new Sub(9)` makes a plain script object that inherits from lk.Node.prototype. `ctor` binds
    // a node to it and then runs the `_ctor` found on Sub.prototype with 9. That addChild accepts
    // it shows it counts as a full node.
    ASSERT_TRUE(
        eval("function Sub() { lk.Node.prototype.ctor.apply(this, arguments); }"
             "Sub.prototype = Object.create(lk.Node.prototype);"
             "Sub.prototype._ctor = function (tag) { this.setTag(tag); };"
             "var sub = new Sub(9); var parent = new lk.Node(); parent.addChild(sub);"));
    EXPECT_EQ(evalToString("sub.getTag()"), "9");
    EXPECT_EQ(evalToString("sub.getParent() === parent"), "true");
    // `ctor` on something that is not an object is refused.
    _log.clear();
    EXPECT_EQ(thrownBy("lk.Node.prototype.ctor.call(5)"), "js_lark_Node_ctor : Invalid Native Object");
    EXPECT_TRUE(_log.contains("Function: js_lark_Node_ctor"));
}

// A native that failed without raising would end the script past its
// `try`; the refusal is a TypeError the script catches at its own line.
TEST_F(BindingConventionsTest, NewOfAClassWithoutAConstructorIsACatchableTypeError) {
    for (const char* statement : {"new lk.FileUtils()", "new lk.FileUtils('a', 1)", "lk.FileUtils()"}) {
        _log.clear();
        // The newlines in the text put the statement on its third line, hence the 3 expected from
        // lineNumber. The "went on" part proves that the script kept running after the catch.
        EXPECT_EQ(evalToString(
                      std::string("(function () {\n  try {\n    ") + statement +
                      ";\n    return 'made';\n  } catch (e) {\n    return e.name + '|' + e.message + '|' + "
                      "e.lineNumber;\n  }\n})() + '|went on'"),
                  "TypeError|jsb_abstract_constructor : FileUtils cannot be made with new|3|went on")
            << statement;
        EXPECT_TRUE(_log.contains("Function: jsb_abstract_constructor")) << statement;
        EXPECT_TRUE(_log.contains("FileUtils cannot be made with new")) << statement;
    }
}

TEST_F(BindingConventionsTest, HostileCallsGetTheBindingsErrorTexts) {
    ASSERT_TRUE(eval("var node = new lk.Node(); var files = lk.FileUtils.getInstance();"));
    struct Case {
        const char* statement;
        const char* message;
        // Wrong counts only throw, while the other refusals in the table also write an error
        // report to the log.
        bool logged;
    };
    const Case cases[] = {
        {"node.setTag(1, 2, 3)", "js_lark_Node_setTag : wrong number of arguments: 3, was expecting 1",
         false},
        // The core set's setContentSize (a size or two numbers) replaces the
        // binding's own and uses the bare text of hand-written bindings.
        {"node.setContentSize('big')", "Error processing arguments", true},
        {"node.enumerateChildren('a', 7)", "js_lark_Node_enumerateChildren : Error processing arguments",
         true},
        {"node.addChild(node)", "js_lark_Node_addChild : Error processing arguments", true},
        {"lk.Node.prototype.getTag.call({})", "js_lark_Node_getTag : Invalid Native Object", true},
        // Another class's object never passes as this class's native.
        {"lk.Node.prototype.getTag.call(files)", "js_lark_Node_getTag : Invalid Native Object", true},
        {"lk.FileUtils.prototype.isFileExist.call(node, 'a')",
         "js_lark_FileUtils_isFileExist : Invalid Native Object", true},
        {"lk.Node.create(1)", "js_lark_Node_create : wrong number of arguments: 1, was expecting 0", false},
        {"node.release()", "js_lark_release : release without a matching retain", true},
        // `ctor` never rebinds an object that already stands for a native.
        {"lk.Node.prototype.ctor.call(files)", "js_lark_Node_ctor : Invalid Native Object", true},
        {"lk.Node.prototype.ctor.call(node)", "js_lark_Node_ctor : Invalid Native Object", true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a report from one statement cannot satisfy the check for the
        // next.
        _log.clear();
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
        EXPECT_EQ(_log.contains("jsb: ERROR: File"), c.logged) << c.statement;
    }
    // After all the refusals both objects still work and the tag is unchanged, so neither
    // setTag(1, 2, 3) nor the unmatched release had any effect.
    EXPECT_EQ(evalToString("files.isFileExist('script/jsb_prepare.js') && node.getTag() === " + defaultTag()),
              "true");
    EXPECT_EQ(evalToString("files === lk.FileUtils.getInstance()"), "true");
}

TEST_F(BindingConventionsTest, MethodOnADeadNativeIsAnInvalidNativeObject) {
    // The retain is what carries the node past the first drainPool; the script variable alone does
    // not keep the native alive.
    ASSERT_TRUE(eval("var node = new lk.Node(); node.retain();"));
    drainPool();
    EXPECT_EQ(evalToString("node.getTag()"), defaultTag());
    ASSERT_TRUE(eval("node.release();"));
    // Released while script ran: it dies at the frame's end.
    EXPECT_EQ(evalToString("node.getTag()"), defaultTag());
    // This drain stands for the frame's end. The variable still refers to the script object, but
    // the native behind it is gone.
    drainPool();
    _log.clear();
    EXPECT_EQ(thrownBy("node.getTag()"), "js_lark_Node_getTag : Invalid Native Object");
    EXPECT_TRUE(_log.contains("Function: js_lark_Node_getTag"));
    // The lookup of the native comes before the retain bookkeeping, so this is not the "without a
    // matching retain" error.
    EXPECT_EQ(thrownBy("node.release()"), "js_lark_release : Invalid Native Object");
}

TEST_F(BindingConventionsTest, CallbacksReachScriptAndThrowingOnesStopTheWalk) {
    ASSERT_TRUE(
        eval("var root = new lk.Node(); var seen = [];"
             "for (var i = 0; i < 3; ++i) { var c = new lk.Node(); c.setTag(i); root.addChild(c); }"
             "root.enumerateChildren('', function (child) { seen.push(child.getTag()); return false; });"));
    EXPECT_EQ(evalToString("seen.join()"), "0,1,2");
    // A throw is reported and ends the walk like a true result.
    _log.clear();
    ASSERT_TRUE(
        eval("var calls = 0;"
             "root.enumerateChildren('', function () { ++calls; throw new Error('callback throws'); });"
             "root.enumerateChildren('', null);"));
    // One call although root has three children: the throw ended the walk at the first. The eval
    // still succeeded, so the null walk after it ran too.
    EXPECT_EQ(evalToString("calls"), "1");
    EXPECT_TRUE(_log.contains("callback throws"));
    // The function dies with its walk; a collection after it is harmless.
    ASSERT_TRUE(eval("garbageCollect();"));
}

TEST_F(BindingConventionsTest, CoreRegistrationInstallsConsoleGarbageCollectAndRefCounting) {
    EXPECT_EQ(evalToString("typeof lk.math"), "object");
    EXPECT_EQ(evalToString("garbageCollect.length"), "1");
    EXPECT_EQ(evalToString("console.log.length"), "1");
    EXPECT_EQ(evalToString("Object.keys(lk.Node.prototype).indexOf('retain') >= 0"), "true");
    // Script outside strict mode ignores an assignment to a read-only property silently, so the
    // function is still there afterwards.
    EXPECT_EQ(evalToString("(function () { garbageCollect = 0; return typeof garbageCollect; })()"),
              "function");
    _log.clear();
    // console.log writes its first argument only; extra ones are dropped without an error.
    ASSERT_TRUE(eval("console.log('first one', 'second one'); garbageCollect();"));
    EXPECT_TRUE(_log.contains("first one"));
    EXPECT_FALSE(_log.contains("second one"));
    EXPECT_EQ(thrownBy("console.log()"), "js_console_log : wrong number of arguments");
    _log.clear();
    // Calling it with no argument throws, but an argument that cannot be turned into a string is
    // only logged, and the statement succeeds.
    ASSERT_TRUE(eval("console.log({ toString: function () { throw 1; } });"));
    EXPECT_TRUE(_log.contains("js_console_log : Error processing arguments"));
}

TEST_F(BindingConventionsTest, CollectionsInsideCtorsAndCallbacksKeepEveryBinding) {
    // The collection runs before setTag, so the new object must already be bound and rooted when
    // `_ctor` starts. In the walk, each child's script object has to survive a collection before
    // its tag is read.
    ASSERT_TRUE(
        eval("lk.Node.prototype._ctor = function (tag) { garbageCollect(); this.setTag(tag); };"
             "var nodes = []; for (var i = 0; i < 50; ++i) { nodes.push(new lk.Node(i)); }"
             "delete lk.Node.prototype._ctor;"
             "var root = new lk.Node(); nodes.forEach(function (n) { root.addChild(n); });"
             "var tags = 0; root.enumerateChildren('', function (child) {"
             "  garbageCollect(); tags += child.getTag(); return false; });"));
    // A compacting collection moves objects, so a binding that kept an old address would fail the
    // lookups below.
    compactingGC();
    // The tags run from 0 to 49, and 49 * 50 / 2 = 1225, so each node was visited once with its
    // own tag.
    EXPECT_EQ(evalToString("tags"), "1225");
    EXPECT_EQ(evalToString("nodes[49].getParent() === root && nodes[7].getTag() === 7"), "true");
}

// Built straight on the base fixture, because BindingConventionsTest would already have started a
// host with its own prepare script.
class ExistingConsoleTest : public ScriptHostTest {};

TEST_F(ExistingConsoleTest, CoreRegistrationKeepsTheOtherPropertiesOfAnExistingConsole) {
    // The console exists before the core set registers, so registration has to add `log` to that
    // object; replacing it would lose `warn`.
    writeFile("script/jsb_prepare.js", "var console = { warn: function () { return 'kept'; } };");
    ASSERT_TRUE(startHost({register_lark_js_core})->isLive());
    EXPECT_EQ(evalToString("console.warn() + ' ' + typeof console.log"), "kept function");
}

}  // namespace
}  // namespace test
}  // namespace lark

/*
 * Binds lark::Node by hand to a script class, so that script calls land on native nodes.
 * Registration installs the class on the global object and files it under "lark::Node", the key
 * later lookups use, so it has to run before a node is created from script. The constructor and
 * the static creator produce a script object tied to a node, while ctor ties a node to an object
 * that already exists. Instance methods then go from `this` back to the node through thisNode, and
 * raise a script error when there is none.
 */
#include "tests/scripting/TestNodeBinding.h"

#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {
namespace test {
namespace {

// A primitive `this` yields null, and callers turn null into an "Invalid Native Object" error. The
// cast is unchecked: an object bound to some other native type would be treated as a Node.
Node* thisNode(JSContext* cx, const JS::CallArgs& args) {
    if (!args.thisv().isObject()) {
        return nullptr;
    }
    (void)cx;
    return static_cast<Node*>(jsb_native_of(&args.thisv().toObject()));
}

bool js_lark_TestNode_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // With nothrow, a failed allocation gives null instead of an exception, so one test covers
    // both failures. Deleting null is harmless.
    Node* node = new (std::nothrow) Node();
    if (node == nullptr || !node->init()) {
        delete node;
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // The object is rooted because the property lookup and the _ctor call below can trigger a
    // collection, which may move or free it.
    JS::RootedObject object(
        cx, jsb_create_script_object_for_new_ref(cx, node, testNodeTypeClass(), "lark::Node"));
    if (object == nullptr) {
        return false;
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*object));
    bool hasCtor = false;
    // JS_HasProperty also searches the prototype chain, so a _ctor defined on a script prototype
    // is found. It runs after the node is bound, so the script code can already use its native
    // methods.
    if (JS_HasProperty(cx, object, "_ctor", &hasCtor) && hasCtor) {
        JS::RootedValueVector arguments(cx);
        // The call arguments are copied into a rooted vector and passed on unchanged: new
        // TestNode(1, 2) calls _ctor with 1 and 2.
        for (unsigned i = 0; i < argc; ++i) {
            if (!arguments.append(args[i])) {
                return false;
            }
        }
        ScriptingCore::getInstance()->callFunctionOfOwner(owner, "_ctor", arguments);
    }
    args.rval().setObject(*object);
    return true;
}

// Unlike the constructor, this makes no new script object: it attaches a fresh node to the `this`
// it was called on, which lets a script subclass give its own instance a native.
bool js_lark_TestNode_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_PRECONDITION2(args.thisv().isObject(), cx, false, "js_lark_TestNode_ctor : Invalid Native Object");
    JS::RootedObject self(cx, &args.thisv().toObject());
    Node* node = new (std::nothrow) Node();
    if (node == nullptr || !node->init()) {
        delete node;
        return false;
    }
    // The proxy linking node and object must exist first, because the adopting call takes it as an
    // argument.
    JSNativeProxy* proxy = jsb_bind_proxy(node, self);
    jsb_adopt_new_ref(cx, proxy, node, "lark::Node");
    args.rval().setUndefined();
    return true;
}

bool js_lark_TestNode_getTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_getTag : Invalid Native Object");
    if (argc != 0) {
        JS_ReportErrorUTF8(cx, "js_lark_TestNode_getTag : wrong number of arguments: %u, was expecting %d",
                           argc, 0);
        return false;
    }
    args.rval().setInt32(node->getTag());
    return true;
}

bool js_lark_TestNode_setTag(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_setTag : Invalid Native Object");
    if (argc != 1) {
        JS_ReportErrorUTF8(cx, "js_lark_TestNode_setTag : wrong number of arguments: %u, was expecting %d",
                           argc, 1);
        return false;
    }
    int32_t tag = 0;
    // ToInt32 follows script number rules, so 2.7 becomes 2 and NaN becomes 0. It fails when the
    // conversion throws, as it does for a Symbol.
    JSB_PRECONDITION2(JS::ToInt32(cx, args[0], &tag), cx, false,
                      "js_lark_TestNode_setTag : Error processing arguments");
    node->setTag(tag);
    args.rval().setUndefined();
    return true;
}

bool js_lark_TestNode_addChild(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_addChild : Invalid Native Object");
    // A wrong argument count, a non-object and an object without a native all end as null, so they
    // share one error message.
    Node* child =
        argc == 1 && args[0].isObject() ? static_cast<Node*>(jsb_native_of(&args[0].toObject())) : nullptr;
    JSB_PRECONDITION2(child != nullptr, cx, false, "js_lark_TestNode_addChild : Error processing arguments");
    node->addChild(child);
    args.rval().setUndefined();
    return true;
}

bool js_lark_TestNode_retain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_retain : Invalid Native Object");
    node->retain();
    args.rval().setUndefined();
    return true;
}

bool js_lark_TestNode_release(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_release : Invalid Native Object");
    // This may drop the last reference, so the node must not be touched afterwards.
    node->release();
    args.rval().setUndefined();
    return true;
}

// The native life-cycle step: the engine's own onEnter, marked as called
// from script so the node does not hand the event back to the script.
bool js_lark_TestNode_onEnter(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = thisNode(cx, args);
    JSB_PRECONDITION2(node != nullptr, cx, false, "js_lark_TestNode_onEnter : Invalid Native Object");
    // The mark has to be set before onEnter runs, since onEnter is what would hand the event back.
    ScriptingCore::getInstance()->setCallingFromScript(true);
    node->onEnter();
    args.rval().setUndefined();
    return true;
}

bool js_lark_TestNode_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    Node* node = Node::create();
    JSObject* object = node != nullptr
                           ? jsb_get_or_create_script_object(cx, node, jsb_type_class_of(node, "lark::Node"),
                                                             jsb_dynamic_type_name(node).c_str())
                           : nullptr;
    // A failed creation reaches the script as null, not as an exception.
    args.rval().setObjectOrNull(object);
    return true;
}

// Permanent without read-only means a script cannot delete these methods but can still assign over
// them. There is no _ctor here, so the constructor calls one only if script code supplies it.
// JS_FS_END terminates the table and must stay last.
const JSFunctionSpec kMethods[] = {
    JS_FN("ctor", js_lark_TestNode_ctor, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("getTag", js_lark_TestNode_getTag, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("setTag", js_lark_TestNode_setTag, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("addChild", js_lark_TestNode_addChild, 1, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("onEnter", js_lark_TestNode_onEnter, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("retain", js_lark_TestNode_retain, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("release", js_lark_TestNode_release, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FS_END};

const JSFunctionSpec kStatics[] = {
    JS_FN("create", js_lark_TestNode_create, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT), JS_FS_END};

}  // namespace

void registerTestNodeBinding(JSContext* cx, JS::HandleObject global) {
    const JSClass* jsClass = jsb_new_bound_class("TestNode");
    JS::RootedObject noParent(cx);
    // kMethods go on the prototype and kStatics on the constructor itself, so create is called as
    // TestNode.create().
    JS::RootedObject proto(cx, JS_InitClass(cx, global, noParent, jsClass, js_lark_TestNode_constructor, 0,
                                            nullptr, kMethods, nullptr, kStatics));
    if (proto == nullptr) {
        return;
    }
    // Set on the prototype, so instances see it by inheritance.
    JS_DefineProperty(cx, proto, "__nativeObj", JS::TrueHandleValue, JSPROP_ENUMERATE | JSPROP_PERMANENT);
    ScriptingCore::getInstance()->registerTypeClass("lark::Node", jsClass, proto, noParent);
    ScriptingCore::getInstance()->setNativeDefault("onEnter", js_lark_TestNode_onEnter);
    // Touches and events get plain bound classes of their own.
    for (const char* name : {"lark::Touch", "lark::Event"}) {
        const JSClass* plainClass = jsb_new_bound_class(name);
        // The empty prototype gives touch and event objects no methods of their own.
        JS::RootedObject plainProto(cx, JS_NewPlainObject(cx));
        ScriptingCore::getInstance()->registerTypeClass(name, plainClass, plainProto, noParent);
    }
    JS::RootedObject jsb(cx, jsb_get_or_create_property_object(cx, global, "jsb"));
    jsb_register_finalize_hook_classes(cx, jsb);
}

// Looks the class up on each call instead of caching it, so the answer comes from the current
// registry. registerTestNodeBinding must have run first.
JSTypeClass* testNodeTypeClass() {
    return ScriptingCore::getInstance()->findTypeClass("lark::Node");
}

}  // namespace test
}  // namespace lark

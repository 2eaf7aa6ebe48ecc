/*
 * Lets scripts make ComponentJS objects from a file name and reach the script object each one
 * stands for. `create` and `getScriptObject` share one helper that turns a component into its
 * script object or null. `ctor` differs: it makes a component but leaves `this` unbound, and runs
 * only the script's `_ctor` on it. The install function puts these on a class registered earlier,
 * so it has to run after that registration.
 */
#include "lark/scripting/js-bindings/manual/JSBComponentBindings.h"

#include <js/PropertySpec.h>

#include <new>
#include <string>

#include "lark/scripting/js-bindings/manual/ComponentJS.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

const JSFunctionSpec kComponentStatics[] = {JS_FN("create", js_lark_ComponentJS_create, 1, kJsbReadOnly),
                                            JS_FS_END};
const JSFunctionSpec kComponentMethods[] = {
    JS_FN("getScriptObject", js_lark_ComponentJS_getScriptObject, 0, kJsbEnumerable),
    JS_FN("ctor", js_lark_ComponentJS_ctor, 1, kJsbEnumerable), JS_FS_END};

// A null component and a component without a script object both give null, not undefined and not
// an error, so scripts have to test the result.
void setScriptObjectResult(const lark::ComponentJS* component, JS::MutableHandleValue result) {
    JSObject* object = component != nullptr ? component->getScriptObject() : nullptr;
    result.setObjectOrNull(object);
}

}  // namespace

bool js_lark_ComponentJS_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_no_matching_overload(cx, "js_lark_ComponentJS_create");
    }
    std::string fileName;
    JSB_PRECONDITION2(jsval_to_std_string(cx, args[0], &fileName), cx, false,
                      "js_lark_ComponentJS_create : Error processing arguments");
    // A failed creation is not raised as a script error: the script sees null.
    setScriptObjectResult(lark::ComponentJS::create(fileName), args.rval());
    return true;
}

bool js_lark_ComponentJS_getScriptObject(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The object is checked before the argument count, so a call on the wrong object reports
    // "Invalid Native Object" even if its arguments are wrong too.
    JSB_GET_THIS_NATIVE(lark::ComponentJS, component, cx, args, nullptr,
                        "js_lark_ComponentJS_getScriptObject");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_ComponentJS_getScriptObject", argc, 0);
    }
    setScriptObjectResult(component, args.rval());
    return true;
}

bool js_lark_ComponentJS_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string fileName;
    // Without arguments the conversion is skipped and the component is created with an empty file
    // name. Only the first argument is read here, but `_ctor` later receives them all.
    JSB_PRECONDITION2(argc == 0 || jsval_to_std_string(cx, args[0], &fileName), cx, false,
                      "js_lark_ComponentJS_ctor : Error processing arguments");
    // The component stands on its own: it binds to the script object of
    // its file's class, not to this object, and goes with the frame unless
    // the engine retains it.
    lark::ComponentJS::create(fileName);
    args.rval().setUndefined();
    // Called without an object as `this`, there is nothing to run `_ctor` on, and the call
    // succeeds with undefined.
    if (args.thisv().isObject()) {
        JS::RootedObject self(cx, &args.thisv().toObject());
        // A throwing _ctor fails the construction, as every constructor's
        // does; the component goes with the frame.
        return jsb_run_script_ctor(cx, self, args);
    }
    return true;
}

// The class object comes from the `lk` namespace, the prototype from the host's registry. Both
// must be found, otherwise neither gets its functions.
void jsb_install_component_bindings(JSContext* cx, JS::HandleObject lk) {
    JS::RootedObject componentClass(cx, jsb_namespace_member(cx, lk, "ComponentJS"));
    JS::RootedObject componentProto(cx, jsb_registered_prototype("lark::ComponentJS"));
    if (componentClass != nullptr && componentProto != nullptr) {
        jsb_install_functions(cx, componentClass, kComponentStatics);
        jsb_install_functions(cx, componentProto, kComponentMethods);
    }
}

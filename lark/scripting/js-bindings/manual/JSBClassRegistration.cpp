/*
 * Turns a JSBClassSpec into a script class and gives constructors their shared endings.
 * Registration makes the prototype, marks it, then records the class with the host and in the
 * class-kind table, which the later `this` lookups depend on. Construction takes a fresh native by
 * one of two roads: `new` makes a script object for it, while `ctor` binds it to an existing one.
 * Both then run the script's `_ctor` and finish widgets, or unbind the native if the hook fails.
 * Until the native is bound, a failing path has to release it itself.
 */
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"

#include <js/Object.h>
#include <jsfriendapi.h>

#include <string>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassKinds.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/ui/JSBWidgetConstruction.h"

namespace {

// The log line names the binding that failed, not this helper.
bool failBinding(JSContext* cx, int line, const char* bindingName, const char* message) {
    jsb_report_binding_failure(cx, __FILE__, line, bindingName, "%s : %s", bindingName, message);
    return false;
}

}  // namespace

JSObject* jsb_get_or_create_namespace(JSContext* cx, JS::HandleObject global, const char* name) {
    return jsb_get_or_create_property_object(cx, global, name);
}

// A base class has to be registered before the classes derived from it, since its prototype is
// passed in here and its recorded kind decides theirs. A null return means that neither the host
// nor the kind table learned of the class.
JSObject* jsb_register_class(JSContext* cx, JS::HandleObject ns, const char* nsName, const JSBClassSpec& spec,
                             JS::HandleObject parentProto) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (cx == nullptr || ns == nullptr || spec.name == nullptr || spec.typeName == nullptr ||
        host == nullptr) {
        return nullptr;
    }
    const JSClass* jsClass = jsb_new_bound_class(spec.name);
    // A spec without a constructor still gets a callable one, so `new` raises a TypeError with the
    // class's name instead of an engine error.
    const JSNative constructor = spec.constructor != nullptr ? spec.constructor : jsb_abstract_constructor;
    JS::RootedObject proto(cx, JS_InitClass(cx, ns, parentProto, jsClass, constructor, 0, spec.properties,
                                            spec.methods, spec.staticProperties, spec.statics));
    if (proto == nullptr) {
        // Registration goes on with the next class; this one stays unknown.
        JS_ClearPendingException(cx);
        lark::log("jsb: could not register the script class %s", spec.name);
        return nullptr;
    }
    JS::RootedValue className(cx);
    // If the string cannot be made, `_className` is still defined, with the value undefined.
    JSString* nameText = JS_NewStringCopyZ(cx, spec.name);
    if (nameText != nullptr) {
        className.setString(nameText);
    }
    // Permanent, so scripts cannot delete the markers; enumerable, so they show up in a for-in
    // over the class's objects.
    const unsigned attributes = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    JS_DefineProperty(cx, proto, "_className", className, attributes);
    JS_DefineProperty(cx, proto, "__nativeObj", JS::TrueHandleValue, attributes);
    JS_DefineProperty(cx, proto, "__is_ref", spec.isRef ? JS::TrueHandleValue : JS::FalseHandleValue,
                      attributes);
    host->registerTypeClass(spec.typeName, jsClass, proto, parentProto);
    // The parent's kind is looked up through its prototype: a Ref class whose parent is recorded
    // as kNode becomes kNode too, while one with a null parent becomes kRef unless its type name
    // is lark::Node itself.
    jsbg_class_kinds().add(jsClass, jsb_class_kind_for(spec.isRef, spec.typeName, parentProto));
    if (spec.extendable && nsName != nullptr) {
        // For "lk" and "Node" this runs `(function () { lk.Node.extend = lk.Class.extend; })()`.
        // The value is copied at that moment, so `lk.Class` must already exist when an extendable
        // class is registered.
        const std::string snippet =
            std::string("(function () { ") + nsName + "." + spec.name + ".extend = lk.Class.extend; })()";
        jsb_evaluate_snippet(cx, ns, snippet.c_str());
    }
    return proto;
}

// Many classes can share this one native, so the class is identified from the function being
// called: JS_InitClass named that function after the class. If the name cannot be read, the
// message says "this class".
bool jsb_abstract_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string name = "this class";
    JSFunction* constructor = JS_GetObjectFunction(&args.callee());
    JS::RootedString id(cx, constructor != nullptr ? JS_GetFunctionId(constructor) : nullptr);
    if (id != nullptr) {
        if (JS::UniqueChars text = JS_EncodeStringToUTF8(cx, id)) {
            name = text.get();
        }
    }
    return jsb_refuse_construction(cx, name.c_str(), __FILE__, __LINE__, __func__);
}

bool jsb_refuse_construction(JSContext* cx, const char* scriptName, const char* file, int line,
                             const char* bindingName) {
    jsb_report_binding_type_error(cx, file, line, bindingName, "%s : %s cannot be made with new", bindingName,
                                  scriptName);
    return false;
}

bool jsb_run_script_ctor(JSContext* cx, JS::HandleObject object, const JS::CallArgs& args) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host != nullptr && host->refusedInStoppedTurn()) {
        return false;  // no script in a stopped turn: the stop goes on
    }
    bool hasCtor = false;
    // Tested before it is read, because an object without `_ctor` is a normal case that must
    // succeed. A failure here or in the read below leaves its exception pending for the caller.
    if (!JS_HasProperty(cx, object, "_ctor", &hasCtor)) {
        return false;
    }
    if (!hasCtor) {
        return true;
    }
    JS::RootedValue ctor(cx);
    if (!JS_GetProperty(cx, object, "_ctor", &ctor)) {
        return false;
    }
    JS::RootedValueVector arguments(cx);
    if (!arguments.append(args.array(), args.length())) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    // Called in the constructing script's turn: what it throws (an
    // initialiser refusing its arguments) is the constructor's own error.
    JS::RootedValue ignored(cx);
    return JS_CallFunctionValue(cx, object, ctor, arguments, &ignored);
}

namespace {

// A `_ctor` that failed leaves no object standing for a half-made native:
// the object is unbound (any later use is "Invalid Native Object") and the
// native goes with the frame unless something the hook gave it to holds
// it. The failure goes on to the caller of `new` (or of `ctor`).
bool finishRefConstruction(JSContext* cx, JS::HandleObject object, const JS::CallArgs& args,
                           lark::Ref* native, const char* typeName) {
    // Widget completion waits until the hook has succeeded. On failure the native is only unbound,
    // not released: it was autoreleased when it was adopted, so a release here would drop that
    // reference twice.
    if (!jsb_run_script_ctor(cx, object, args)) {
        jsb_unbind_native(cx, native);
        return false;
    }
    jsb_complete_widget_construction(native, typeName);
    return true;
}

}  // namespace

bool jsb_construct_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                           const char* bindingName) {
    if (!jsb_return_new_ref(cx, args, native, typeName, bindingName)) {
        return false;
    }
    // The object is read back from the result slot and rooted, since `_ctor` can run any script
    // and trigger a collection. Setting the result overwrote the callee slot, not the arguments,
    // so the hook still receives them.
    JS::RootedObject object(cx, &args.rval().toObject());
    return finishRefConstruction(cx, object, args, native, typeName);
}

bool jsb_return_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                        const char* bindingName) {
    if (native == nullptr) {
        return failBinding(cx, __LINE__, bindingName, "out of memory");
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    // An unregistered type name leaves the type class null, and so the object too; both cases
    // share the failure path below.
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(typeName) : nullptr;
    JS::RootedObject object(cx, typeClass != nullptr
                                    ? jsb_create_script_object_for_new_ref(cx, native, typeClass, typeName)
                                    : nullptr);
    if (object == nullptr) {
        // Nothing holds the native yet: it goes with the failure.
        if (jsb_find_proxy_by_native(native) == nullptr) {
            // Drops the reference held since allocation. With a proxy present this is skipped,
            // because the native is then already bound.
            native->release();
        }
        return failBinding(cx, __LINE__, bindingName, "could not create the script object");
    }
    args.rval().setObject(*object);
    return true;
}

bool jsb_ctor_new_ref(JSContext* cx, const JS::CallArgs& args, lark::Ref* native, const char* typeName,
                      const char* bindingName) {
    // Only a script-made object that stands for no native yet takes one:
    // binding over another object's native would hand that object's
    // methods a native of the wrong class.
    JSObject* target = args.thisv().isObject() ? &args.thisv().toObject() : nullptr;
    // The first test refuses objects of the host's own classes, such as those made by `new`. The
    // second refuses a repeated call: after one successful `ctor`, a second on the same object
    // finds the first native's proxy.
    if (target == nullptr || jsb_is_bound_class(JS::GetClass(target)) ||
        jsb_find_proxy_by_script_object(target) != nullptr) {
        // The target is checked before the allocation result, so the native may still be null
        // here.
        if (native != nullptr) {
            native->release();
        }
        return failBinding(cx, __LINE__, bindingName, "Invalid Native Object");
    }
    if (native == nullptr) {
        return failBinding(cx, __LINE__, bindingName, "out of memory");
    }
    JS::RootedObject self(cx, &args.thisv().toObject());
    JSNativeProxy* proxy = jsb_bind_proxy(native, self);
    if (proxy == nullptr) {
        native->release();
        return failBinding(cx, __LINE__, bindingName, "could not bind the native object");
    }
    // From here the native belongs to the autorelease pool and the binding, so the steps after
    // this must not release it.
    jsb_adopt_new_ref(cx, proxy, native, typeName);
    args.rval().setUndefined();
    return finishRefConstruction(cx, self, args, native, typeName);
}

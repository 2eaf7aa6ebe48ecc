// The updater's event listener with a script callback.
#include <memory>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/EventAssetsManagerEx.h"
#include "lark/extensions/EventListenerAssetsManagerEx.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtensionParts.h"

using lark::extension::AssetsManagerEx;
using lark::extension::EventAssetsManagerEx;
using lark::extension::EventListenerAssetsManagerEx;

namespace {

// The event as a script object for the call only: a binding made here is
// removed afterwards (one a script made itself stays).
EventListenerAssetsManagerEx::Callback scriptCallback(std::shared_ptr<JSFunctionWrapper> function) {
    // Copies of the callback share one wrapper through the captured pointer, so the wrapper lives
    // until the last copy is gone.
    return [function](EventAssetsManagerEx* event) {
        JSBHostRealm entered;
        if (!entered.ok()) {
            return;
        }
        JSContext* cx = entered.cx();
        // Asked before wrapping: the wrap below gives the event a binding, so a later test would
        // find one even for a new event and the binding would never be removed.
        const bool wasBound = event != nullptr && jsb_find_proxy_by_native(event) != nullptr;
        JS::RootedValueArray<1> args(cx);
        if (event != nullptr) {
            args[0].setObjectOrNull(jsb_wrap_native_for_callback(
                cx, event, jsb_type_class_of(event, "lark::extension::EventAssetsManagerEx")));
        } else {
            args[0].setNull();
        }
        JS::RootedValue ignored(cx);
        // The outcome is not checked, so the binding made above is removed even when the function
        // fails.
        function->invoke(args, &ignored);
        if (event != nullptr && !wasBound) {
            jsb_unbind_native(cx, event);
        }
    };
}

// The updater argument (null for none) and the callback of create and
// init; false after a failure.
bool listenerArguments(JSContext* cx, const JS::CallArgs& args, JS::HandleObject callbackThis,
                       const char* bindingName, const char* scriptName, AssetsManagerEx** manager,
                       EventListenerAssetsManagerEx::Callback* callback) {
    *manager = nullptr;
    // Both callers check for exactly two arguments first, since args[0] and args[1] are read here
    // without a count test. An object must carry an updater native, null means no updater, and
    // anything else, such as undefined or a number, is refused.
    if (args[0].isObject()) {
        *manager = jsb_ref_argument<AssetsManagerEx>(args[0]);
        if (*manager == nullptr) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
            return false;
        }
    } else if (!args[0].isNull()) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "%s : Error processing arguments",
                                   bindingName);
        return false;
    }
    *callback = nullptr;
    if (!jsb_check_function_argument(cx, scriptName, 2, args[1], JSBNullArgument::kAccepted)) {
        return false;
    }
    // Null passes the check above but is not a function, so the callback then stays empty and the
    // listener is given no script function.
    if (jsb_is_function(args[1])) {
        *callback = scriptCallback(jsb_share_wrapper(new JSFunctionWrapper(cx, callbackThis, args[1])));
    }
    return true;
}

// create(manager, callback): the listener does not exist yet, so the callback's this-object is
// whatever create was called on, usually the class object.
bool js_lark_extension_EventListenerAssetsManagerEx_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments", __func__);
        return false;
    }
    // A call whose this is not an object, as from a detached function, goes on with a null
    // this-object instead of failing.
    JS::RootedObject callbackThis(cx, args.thisv().isObject() ? &args.thisv().toObject() : nullptr);
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx::Callback callback;
    if (!listenerArguments(cx, args, callbackThis, __func__, "EventListenerAssetsManager.create", &manager,
                           &callback)) {
        return false;
    }
    EventListenerAssetsManagerEx* listener = EventListenerAssetsManagerEx::create(manager, callback);
    jsb_set_ref_result(cx, listener, "lark::extension::EventListenerAssetsManagerEx", args.rval());
    return true;
}

// init(manager, callback) on an existing listener, whose script object becomes the callback's
// this-object.
bool js_lark_extension_EventListenerAssetsManagerEx_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* listener = jsb_this_native<EventListenerAssetsManagerEx>(args, nullptr);
    JSB_PRECONDITION2(listener != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, __func__, argc, 2);
    }
    // toObject may only be used on an object value, so this has to stay after the check that a
    // native was found for this.
    JS::RootedObject callbackThis(cx, &args.thisv().toObject());
    AssetsManagerEx* manager = nullptr;
    EventListenerAssetsManagerEx::Callback callback;
    if (!listenerArguments(cx, args, callbackThis, __func__, "EventListenerAssetsManager.init", &manager,
                           &callback)) {
        return false;
    }
    // When the native init answers false, the script gets false as the result; a missing native, a
    // wrong count or a refused argument fails the call itself.
    args.rval().setBoolean(listener->init(manager, callback));
    return true;
}

const JSFunctionSpec kListenerStatics[] = {
    JS_FN("create", js_lark_extension_EventListenerAssetsManagerEx_create, 2, kJsbReadOnly), JS_FS_END};

const JSFunctionSpec kListenerMethods[] = {
    JS_FN("init", js_lark_extension_EventListenerAssetsManagerEx_init, 2, kJsbEnumerable), JS_FS_END};

}  // namespace

// The static is installed on the class under its script name within lk, the method on the
// prototype looked up by the native type name, so the two strings differ on purpose.
void jsb_register_assets_listener_bindings(JSContext* cx, JS::HandleObject lk) {
    jsb_install_on_class(cx, lk, "EventListenerAssetsManager", kListenerStatics);
    jsb_install_on_prototype(cx, "lark::extension::EventListenerAssetsManagerEx", kListenerMethods);
}

/*
 * Builds keyboard events for scripts, leaving the translation of key codes to a script function.
 * The constructor converts first and allocates after, so a failing `parseKeyCode` leaves no native
 * to clean up. The new event then gets a script object, which becomes the result of `new`; no
 * `_ctor` is run.
 */
#include "lark/scripting/js-bindings/manual/JSBCoreKeyboardEvent.h"

#include <js/Conversions.h>

#include <new>

#include "lark/base/EventKeyboard.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

constexpr const char* kTypeName = "lark::EventKeyboard";

}  // namespace

bool js_lark_EventKeyboard_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_EventKeyboard_constructor";
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedValue global(cx, JS::ObjectValue(*JS::CurrentGlobalOrNull(cx)));
    JS::RootedValueVector arguments(cx);
    if (!arguments.append(args.array(), args.length())) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
    JS::RootedValue keyCode(cx);
    int32_t key = 0;
    // The conversion runs only if the call succeeded. A throwing `parseKeyCode` and a result that
    // is not a usable number both end in the same argument error.
    const bool ok = host->callFunctionOfOwner(global, "parseKeyCode", arguments, &keyCode) &&
                    jsval_to_int32(cx, keyCode, &key);
    JSB_PRECONDITION2(ok, cx, false, "%s : Error processing arguments", name);
    // Follows script truthiness: 1 or "a" counts as pressed, while 0, null or a missing second
    // argument does not.
    const bool pressed = argc >= 2 && JS::ToBoolean(args[1]);
    auto* event =
        new (std::nothrow) lark::EventKeyboard(static_cast<lark::EventKeyboard::KeyCode>(key), pressed);
    JSB_PRECONDITION2(event != nullptr, cx, false, "%s : out of memory", name);
    JS::RootedObject object(
        cx, jsb_create_script_object_for_new_ref(cx, event, jsb_type_class_of(event, kTypeName), kTypeName));
    if (object == nullptr) {
        // An event that got no proxy is still held only by this function, so it is released here.
        if (jsb_find_proxy_by_native(event) == nullptr) {
            event->release();
        }
        JSB_PRECONDITION2(false, cx, false, "%s : could not create the script object", name);
    }
    args.rval().setObject(*object);
    return true;
}

void jsb_register_keyboard_event_class(JSContext* cx, JS::HandleObject lk) {
    JSBClassSpec spec;
    spec.name = "EventKeyboard";
    spec.typeName = kTypeName;
    spec.constructor = js_lark_EventKeyboard_constructor;
    // Null when lark::Event is not registered yet; the class is then made without that parent, so
    // Event should come first.
    JS::RootedObject eventProto(cx, jsb_registered_prototype("lark::Event"));
    jsb_register_class(cx, lk, "lk", spec, eventProto);
}

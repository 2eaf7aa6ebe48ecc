/*
 * Delivers a native widget event to a script delegate by calling one of its methods by name. The
 * longer overload enters the host realm, roots the delegate, turns each native into its script
 * object, appends the plain values and makes the call. The shorter one supplies a throwaway result
 * and forwards to it. Failures found before the call return false with the result undefined.
 */
#include "lark/scripting/js-bindings/manual/JSBScriptDelegate.h"

#include <js/ValueArray.h>

#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Size of the rooted argument array, shared by natives and extra values: three natives plus two
// values make 5 and are refused.
constexpr std::size_t kMaxArguments = 4;

}  // namespace

JSBScriptDelegate::JSBScriptDelegate(JS::HandleValue scriptObject, lark::Ref* widget,
                                     JS::HandleObject widgetObject)
    : _scriptObject(scriptObject), _widget(widget, widgetObject) {}

bool JSBScriptDelegate::callScript(const char* method, std::initializer_list<lark::Ref*> natives,
                                   std::initializer_list<JS::Value> more,
                                   JS::MutableHandleValue result) const {
    result.setUndefined();
    JSBHostRealm entered;
    if (!entered.ok() || natives.size() + more.size() > kMaxArguments) {
        return false;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue delegate(cx, _scriptObject.get());
    if (!delegate.isObject()) {
        return false;
    }
    JS::RootedValueArray<kMaxArguments> args(cx);
    std::size_t count = 0;
    for (lark::Ref* native : natives) {
        JSNativeProxy* proxy = native != nullptr ? jsb_find_proxy_by_native(native) : nullptr;
        if (proxy == nullptr || proxy->jsobj == nullptr) {
            return false;
        }
        args[count++].setObject(*proxy->jsobj);
    }
    for (const JS::Value& value : more) {
        args[count++].set(value);
    }
    // The delegate may let this stand-in (or the widget) go: it lives to
    // the end of the frame, as everything released while script runs.
    return ScriptingCore::getInstance()->callFunctionOfOwner(
        delegate, method, JS::HandleValueArray::subarray(args, 0, count), result);
}

bool JSBScriptDelegate::callScript(const char* method, std::initializer_list<lark::Ref*> natives,
                                   std::initializer_list<JS::Value> more) const {
    // Entered here too, because rooting the ignored result needs a context before the other
    // overload runs.
    JSBHostRealm entered;
    if (!entered.ok()) {
        return false;
    }
    JS::RootedValue ignored(entered.cx());
    return callScript(method, natives, more, &ignored);
}

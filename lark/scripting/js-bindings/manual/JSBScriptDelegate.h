// What the native stand-ins of script delegates share (edit box, scroll
// view and table view delegates, table data sources): the script object,
// held through a traced handle since the collector may move it; a weak
// watch on the widget they serve, so one that dies first (its owner, the
// widget's user object, replaced) can take itself out of the widget; and
// the one way they call the script: a method looked up by name at each
// event, called only when present, with the script objects of the natives
// involved (nothing is called when one of them has none). Main thread only.
#pragma once

#include <jsapi.h>

#include <initializer_list>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBNativeWatch.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

class JSBScriptDelegate {
public:
    JSBScriptDelegate(JS::HandleValue scriptObject, lark::Ref* widget, JS::HandleObject widgetObject);
    JSBScriptDelegate(const JSBScriptDelegate&) = delete;
    JSBScriptDelegate& operator=(const JSBScriptDelegate&) = delete;

    JS::Value scriptObject() const { return _scriptObject.get(); }

protected:
    ~JSBScriptDelegate() = default;

    // Calls scriptObject[method](natives' script objects..., more...) in the
    // host's realm. What the script lets go meanwhile (this stand-in
    // included) lives to the end of the frame. True when the method ran;
    // its result in `result`.
    bool callScript(const char* method, std::initializer_list<lark::Ref*> natives,
                    std::initializer_list<JS::Value> more, JS::MutableHandleValue result) const;
    bool callScript(const char* method, std::initializer_list<lark::Ref*> natives,
                    std::initializer_list<JS::Value> more = {}) const;

    // The widget while it lives, else null.
    template <class T>
    T* widget() const {
        return _widget.alive<T>();
    }

private:
    JSBPersistentValue _scriptObject;
    JSBNativeWatch _widget;
};

// The first steps of a delegate setter (`setDelegate(delegate)`): the
// native of `this` of class T (else "Invalid Native Object", logged under
// `bindingName`), exactly one argument (else the count error), an object
// or null (else the refusal naming `scriptName`), the argument stored in
// `this` under `property` ("_delegate"), and the native looked up again
// since the store may run script. Null after a failure; `object` is `this`.
template <class T>
T* jsb_delegate_setter_target(JSContext* cx, const JS::CallArgs& args, const char* bindingName,
                              const char* scriptName, const char* property, JS::MutableHandleObject object) {
    T* native = jsb_this_native<T>(args, nullptr);
    if (native == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return nullptr;
    }
    if (args.length() != 1) {
        jsb_wrong_argument_count(cx, nullptr, args.length(), 1);
        return nullptr;
    }
    if (!jsb_check_object_argument(cx, scriptName, 1, args[0], JSBNullArgument::kAccepted)) {
        return nullptr;
    }
    object.set(&args.thisv().toObject());
    if (!JS_SetProperty(cx, object, property, args[0])) {
        return nullptr;
    }
    native = jsb_this_native<T>(args, nullptr);
    if (native == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
    }
    args.rval().setUndefined();
    return native;
}

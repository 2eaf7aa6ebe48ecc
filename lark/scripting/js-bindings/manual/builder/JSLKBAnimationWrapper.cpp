#include "lark/scripting/js-bindings/manual/builder/JSLKBAnimationWrapper.h"

#include <js/CallAndConstruct.h>

#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

void JSLKBAnimationWrapper::animationCompleteCallback() {
    if (_function.isNullOrUndefined() || _this.isNullOrUndefined()) {
        return;
    }
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    // The function may install another callback, which releases this one.
    retain();
    JS::RootedValue thisValue(cx, _this.get());
    JS::RootedValue function(cx, _function.get());
    JS::RootedValue ignored(cx);
    if (!JS::Call(cx, thisValue, function, JS::HandleValueArray::empty(), &ignored)) {
        ScriptingCore::reportPendingException(cx);
    }
    release();
}

void JSLKBAnimationWrapper::unlinkFromOwner() {
    setCallbackFunction(JS::UndefinedHandleValue);
    setCallbackThis(JS::UndefinedHandleValue);
}

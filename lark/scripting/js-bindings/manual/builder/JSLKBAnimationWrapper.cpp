/*
 * Runs the script function kept for a completed animation inside the host's realm, and clears both
 * kept values when another wrapper takes its place.
 */
#include "lark/scripting/js-bindings/manual/builder/JSLKBAnimationWrapper.h"

#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"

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
    // Rooted copy: if the function installs another callback, unlinkFromOwner clears _this while
    // this call is still running.
    JS::RootedValue thisValue(cx, _this.get());
    JS::RootedValue ignored(cx);
    callFunctionWith(thisValue, JS::HandleValueArray::empty(), &ignored);
    release();
}

void JSLKBAnimationWrapper::unlinkFromOwner() {
    setCallbackFunction(JS::UndefinedHandleValue);
    setCallbackThis(JS::UndefinedHandleValue);
}

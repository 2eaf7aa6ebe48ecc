// Script functions kept as native callbacks.
//
// JSFunctionWrapper holds a function and its `this` for a std::function
// handed to the engine; JSCallbackWrapper holds a function, its `this` and
// extra data for actions and schedules. Both are Refs held through shared
// pointers whose last owner releases them (jsb_share_wrapper): a wrapper let
// go while script runs (a callback that replaces its own registration, or
// ends the object that holds it) lives to the end of the frame, and with it
// its function and the place the function was handed over. Both link what they hold
// into the script-side native-reference graph under their owner (the jsb
// functions the boot scripts define), and both also keep it alive
// themselves (JSBPersistentValue) until they die, so a callback never calls
// a collected function even when no boot script keeps the graph. Calls run
// on the main thread through the host's one call path (refused while a
// stopped script turn lasts); a throwing callback is reported and answers
// false. Each wrapper remembers the script call that handed the function
// over: an error that no script frame places (the value is no function,
// a native function that throws) is placed there.
#pragma once

#include <jsapi.h>

#include <memory>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/ScriptPlace.h"

class JSFunctionWrapper : public lark::Ref {
public:
    // Owner: jsb._root, found (and made) by the wrapper, which then unlinks
    // what it linked when it dies.
    JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function);
    // A given owner; its own graph entry ends the links.
    JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function,
                      JS::HandleValue owner);
    ~JSFunctionWrapper() override;
    JSFunctionWrapper(const JSFunctionWrapper&) = delete;
    JSFunctionWrapper& operator=(const JSFunctionWrapper&) = delete;

    bool invoke(unsigned argc, const JS::Value* argv, JS::MutableHandleValue result);
    bool invoke(const JS::HandleValueArray& args, JS::MutableHandleValue result);

    const ScriptPlace& registeredAt() const { return _registeredAt; }

private:
    void link();

    JSContext* _cx;
    JSBPersistentValue _this;
    JSBPersistentValue _function;
    JSBPersistentValue _owner;
    bool _rootOwned = false;
    ScriptPlace _registeredAt;
};

class JSCallbackWrapper : public lark::Ref {
public:
    // Owner jsb._root; unlinks its values when it dies.
    JSCallbackWrapper();
    // A given owner; never unlinks on its own.
    explicit JSCallbackWrapper(JS::HandleValue owner);
    ~JSCallbackWrapper() override;

    // Each unlinks the value it replaces from the owner and links the new
    // one; undefined or null leaves the previous value stored but unlinked.
    // A function set from script also records the script's place.
    void setCallbackFunction(JS::HandleValue function);
    void setCallbackThis(JS::HandleValue thisValue);
    void setExtraData(JS::HandleValue data);

    JS::Value callbackFunction() const { return _function.get(); }
    JS::Value callbackThis() const { return _this.get(); }
    JS::Value extraData() const { return _extra.get(); }
    const ScriptPlace& registeredAt() const { return _registeredAt; }

    // Calls the callback function with `thisValue` (see the file comment);
    // false when there is none or the call did not succeed.
    bool callFunctionWith(JS::HandleValue thisValue, const JS::HandleValueArray& args,
                          JS::MutableHandleValue result);

protected:
    void replace(JSBPersistentValue& slot, JS::HandleValue value);

    JSBPersistentValue _owner;
    JSBPersistentValue _function;
    JSBPersistentValue _this;
    JSBPersistentValue _extra;
    bool _rootOwned = false;
    ScriptPlace _registeredAt;
};

// Gives back a shared wrapper's reference on the script's thread: a worker
// that drops the last copy of a native callback (a task it ran) posts the
// release to the main thread, since a wrapper's values belong to the script
// engine there.
void jsb_release_wrapper(lark::Ref* wrapper);

// A new wrapper (created with count 1, never autoreleased) in a shared
// pointer whose last owner releases it (jsb_release_wrapper).
template <class Wrapper>
std::shared_ptr<Wrapper> jsb_share_wrapper(Wrapper* wrapper) {
    return std::shared_ptr<Wrapper>(wrapper, [](Wrapper* held) { jsb_release_wrapper(held); });
}

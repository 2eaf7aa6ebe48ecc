/*
 * Keeps script functions callable from native code and keeps the script-side reference graph in
 * step with them. Constructors and setters store values in persistent slots and link them under an
 * owner; calls copy the function into a stack root and go through ScriptingCore::callFunction with
 * the place it was registered. The graph is touched only on the host's thread with a live context,
 * which hostContext decides for linking and unlinking alike. Wrappers that found jsb._root
 * themselves unlink on destruction, while those given an owner leave their links to it.
 */
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"

#include <utility>

#include "lark/base/MainThreadQueue.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Null without a live host, and off the host's thread: nothing here
// touches the script engine's values from another thread.
JSContext* hostContext() {
    // The thread first: another thread never reads the host, which a
    // restart may be rebuilding meanwhile.
    if (!ScriptingCore::isHostThread()) {
        return nullptr;
    }
    ScriptingCore* host = ScriptingCore::existingInstance();
    // existingInstance may give null, so callers get a null context instead of a host to work with
    // while none is alive.
    return host != nullptr ? host->getGlobalContext() : nullptr;
}

// jsb._root, made when missing; undefined without a live host.
JS::Value rootOwner() {
    JSObject* root = jsb_resolve_dotted_path("jsb._root");
    return root != nullptr ? JS::ObjectValue(*root) : JS::UndefinedValue();
}

// An unset slot or a missing jsb._root makes this a no-op, so callers link without checking first.
// The values are copied into stack roots because the graph helper takes handles and may run script
// that collects.
void linkTo(const JSBPersistentValue& owner, const JSBPersistentValue& target) {
    JSContext* cx = hostContext();
    if (cx == nullptr || owner.isNullOrUndefined() || target.isNullOrUndefined()) {
        return;
    }
    JS::RootedValue ownerValue(cx, owner.get());
    JS::RootedValue targetValue(cx, target.get());
    jsb_link_script_values(ownerValue, targetValue);
}

// Skips in the same cases as linkTo, so a value that was never linked for being null is not
// unlinked either.
void unlinkFrom(const JSBPersistentValue& owner, const JSBPersistentValue& target) {
    JSContext* cx = hostContext();
    if (cx == nullptr || owner.isNullOrUndefined() || target.isNullOrUndefined()) {
        return;
    }
    JS::RootedValue ownerValue(cx, owner.get());
    JS::RootedValue targetValue(cx, target.get());
    jsb_unlink_script_values(ownerValue, targetValue);
}

}  // namespace

// The destructor unlinks through hostContext, which gives null off the host's thread; a release
// made there directly would leave the links of a root-owned wrapper in the graph.
void jsb_release_wrapper(lark::Ref* wrapper) {
    if (ScriptingCore::isHostThread()) {
        wrapper->release();
        return;
    }
    // Without a main thread to take it (the engine is ending) the wrapper is
    // kept rather than touched here.
    lark::MainThreadQueue::post([wrapper] { wrapper->release(); },
                                "a script callback let go on another thread");
}

// --- JSFunctionWrapper ------------------------------------------------------------

JSFunctionWrapper::JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function)
    : _cx(cx), _registeredAt(jsb_caller_place(cx)) {
    // A null `this` object is stored as null, which link() then passes over.
    _this.set(JS::ObjectOrNullValue(thisObject));
    _function.set(function);
    _owner.set(rootOwner());
    // Records that the destructor must unlink. When no root was found, nothing gets linked and the
    // flag stays false.
    _rootOwned = !_owner.isNullOrUndefined();
    link();
}

JSFunctionWrapper::JSFunctionWrapper(JSContext* cx, JS::HandleObject thisObject, JS::HandleValue function,
                                     JS::HandleValue owner)
    : _cx(cx), _registeredAt(jsb_caller_place(cx)) {
    _this.set(JS::ObjectOrNullValue(thisObject));
    _function.set(function);
    _owner.set(owner);
    // _rootOwned keeps its default of false here, so the destructor leaves these links alone.
    link();
}

void JSFunctionWrapper::link() {
    linkTo(_owner, _this);
    linkTo(_owner, _function);
}

JSFunctionWrapper::~JSFunctionWrapper() {
    // The slots are members and outlive this body, so their values can still be read for
    // unlinking.
    if (_rootOwned) {
        unlinkFrom(_owner, _this);
        unlinkFrom(_owner, _function);
    }
}

bool JSFunctionWrapper::invoke(unsigned argc, const JS::Value* argv, JS::MutableHandleValue result) {
    JSContext* cx = hostContext();
    if (cx == nullptr) {
        ScriptingCore::refusedOnOtherThread("a script function");
        return false;
    }
    // The raw values are copied into a rooted vector, so a collection during the call can neither
    // free them nor leave stale pointers. With argc 0 the vector is empty and argv is not read.
    JS::RootedValueVector args(cx);
    for (unsigned i = 0; i < argc; ++i) {
        if (!args.append(argv[i])) {
            return false;
        }
    }
    return invoke(args, result);
}

bool JSFunctionWrapper::invoke(const JS::HandleValueArray& args, JS::MutableHandleValue result) {
    JSBHostRealm entered;
    JSContext* cx = entered.cx();
    // The context must be the one the wrapper was made with; a wrapper that outlived its context
    // answers false instead of running its function in another.
    if (!entered.ok() || cx != _cx || _function.isNullOrUndefined()) {
        return false;
    }
    JS::RootedValue thisValue(cx, _this.get());
    JS::RootedValue function(cx, _function.get());
    return ScriptingCore::getInstance()->callFunction(thisValue, function, args, result, _registeredAt);
}

// --- JSCallbackWrapper -------------------------------------------------------------

JSCallbackWrapper::JSCallbackWrapper() {
    // Only the owner is set here. The three value slots start unset and are linked one at a time
    // by the setters.
    _owner.set(rootOwner());
    _rootOwned = !_owner.isNullOrUndefined();
}

JSCallbackWrapper::JSCallbackWrapper(JS::HandleValue owner) {
    _owner.set(owner);
}

JSCallbackWrapper::~JSCallbackWrapper() {
    if (_rootOwned) {
        unlinkFrom(_owner, _function);
        unlinkFrom(_owner, _this);
        unlinkFrom(_owner, _extra);
    }
}

void JSCallbackWrapper::replace(JSBPersistentValue& slot, JS::HandleValue value) {
    // The old value has to be unlinked before the slot is overwritten, since the slot is the only
    // record of what was linked.
    unlinkFrom(_owner, slot);
    if (value.isNullOrUndefined()) {
        return;  // the old value stays, no longer linked
    }
    slot.set(value);
    linkTo(_owner, slot);
}

void JSCallbackWrapper::setCallbackFunction(JS::HandleValue function) {
    replace(_function, function);
    JSContext* cx = hostContext();
    if (cx != nullptr && !function.isNullOrUndefined()) {
        ScriptPlace place = jsb_caller_place(cx);
        // When the caller's place is unknown, for instance because no script is running, the place
        // recorded earlier is kept.
        if (place.known()) {
            _registeredAt = std::move(place);
        }
    }
}

bool JSCallbackWrapper::callFunctionWith(JS::HandleValue thisValue, const JS::HandleValueArray& args,
                                         JS::MutableHandleValue result) {
    // Checked before the host is looked up, so another thread never reads it.
    if (ScriptingCore::refusedOnOtherThread("a script callback")) {
        return false;
    }
    ScriptingCore* host = ScriptingCore::existingInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr || _function.isNullOrUndefined()) {
        return false;
    }
    // The callback may replace its own registration through setCallbackFunction, which overwrites
    // the slot; this root keeps the running function alive until the call returns.
    JS::RootedValue function(cx, _function.get());
    return host->callFunction(thisValue, function, args, result, _registeredAt);
}

void JSCallbackWrapper::setCallbackThis(JS::HandleValue thisValue) {
    replace(_this, thisValue);
}

void JSCallbackWrapper::setExtraData(JS::HandleValue data) {
    replace(_extra, data);
}

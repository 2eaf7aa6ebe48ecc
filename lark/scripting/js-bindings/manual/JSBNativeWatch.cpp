/*
 * Keeps a native's address beside its script object and gives the address back only while the
 * object's record still holds it.
 */
#include "lark/scripting/js-bindings/manual/JSBNativeWatch.h"

#include "lark/base/RefDestruction.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

void JSBNativeWatch::watch(lark::Ref* native, JS::HandleObject scriptObject) {
    _native = native;
    if (scriptObject != nullptr) {
        _scriptObject.set(JS::ObjectValue(*scriptObject));
    } else {
        // Without an object alive() gives null, though watches() still matches the address.
        _scriptObject.clear();
    }
}

lark::Ref* JSBNativeWatch::alive() const {
    const JS::Value object = _scriptObject.get();
    if (_native == nullptr || !object.isObject()) {
        return nullptr;
    }
    // Must precede the destruction test, which needs a live native: a freed one stops here,
    // compared by address alone.
    if (jsb_native_of(&object.toObject()) != static_cast<void*>(_native)) {
        return nullptr;
    }
    return !lark::isBeingDestroyed(_native) ? _native : nullptr;
}

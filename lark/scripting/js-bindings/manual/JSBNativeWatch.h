// A weak reference to a bound native (a widget a script installed a
// delegate on), for the installed object to detach itself when it dies
// first. It holds the native's script object through a traced handle and
// asks the proxy records whether that object still stands for the native:
// once the native dies the host unbinds it, so a freed native is never
// touched. A native in the middle of its own destruction (reference count
// 0) counts as gone too. Main thread only.
#pragma once

#include <jsapi.h>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

class JSBNativeWatch {
public:
    JSBNativeWatch() = default;
    JSBNativeWatch(lark::Ref* native, JS::HandleObject scriptObject) { watch(native, scriptObject); }
    JSBNativeWatch(const JSBNativeWatch&) = delete;
    JSBNativeWatch& operator=(const JSBNativeWatch&) = delete;

    void watch(lark::Ref* native, JS::HandleObject scriptObject);

    // The native while it is alive and bound to the watched script object,
    // else null.
    lark::Ref* alive() const;
    // Whether this watches `native` (an identity test; nothing is read).
    bool watches(const lark::Ref* native) const { return native != nullptr && native == _native; }
    template <class T>
    T* alive() const {
        return dynamic_cast<T*>(alive());
    }

private:
    lark::Ref* _native = nullptr;
    JSBPersistentValue _scriptObject;
};

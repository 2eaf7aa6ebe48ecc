// Native code calling into scripts (a timer, an action's callback, the
// reference graph) enters the live host's global realm first. Without a
// running engine, or on a thread other than the script's (which it says in
// one line), ok() is false and the caller does nothing.
#pragma once

#include <jsapi.h>

#include <optional>

class JSBHostRealm {
public:
    JSBHostRealm();
    JSBHostRealm(const JSBHostRealm&) = delete;
    JSBHostRealm& operator=(const JSBHostRealm&) = delete;

    bool ok() const { return _cx != nullptr; }
    JSContext* cx() const { return _cx; }
    JS::HandleObject global() const { return *_global; }

private:
    JSContext* _cx = nullptr;
    std::optional<JS::RootedObject> _global;
    std::optional<JSAutoRealm> _realm;
};

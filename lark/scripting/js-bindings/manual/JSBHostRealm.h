// Native code calling into scripts (a timer, an action's callback, the
// reference graph, a delegate reading what its script returned) opens the
// host's script entry (ScriptingCore::ScriptEntry) and enters the live
// host's global realm, for as long as it reads script values. Without a
// running engine, or on a thread other than the script's (which it says in
// one line), ok() is false and the caller does nothing.
#pragma once

#include <jsapi.h>

#include <optional>

#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

class JSBHostRealm {
public:
    explicit JSBHostRealm(const char* what = "a native callback into script",
                          ScriptingCore::ScriptEntry::Kind kind = ScriptingCore::ScriptEntry::Kind::kScript);
    JSBHostRealm(const JSBHostRealm&) = delete;
    JSBHostRealm& operator=(const JSBHostRealm&) = delete;

    bool ok() const { return _cx != nullptr; }
    JSContext* cx() const { return _cx; }
    JS::HandleObject global() const { return *_global; }

private:
    ScriptingCore::ScriptEntry _entry;
    JSContext* _cx = nullptr;
    std::optional<JS::RootedObject> _global;
    std::optional<JSAutoRealm> _realm;
};

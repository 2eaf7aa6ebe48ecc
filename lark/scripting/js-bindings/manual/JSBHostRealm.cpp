/*
 * Opens the script entry, then roots the host's global and enters its realm; the context is stored
 * last, so ok() implies both.
 */
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"

JSBHostRealm::JSBHostRealm(const char* what, ScriptingCore::ScriptEntry::Kind kind) : _entry(what, kind) {
    JSContext* cx = _entry.cx();
    if (cx == nullptr || _entry.host()->getGlobalObject() == nullptr) {
        return;
    }
    _global.emplace(cx, _entry.host()->getGlobalObject());
    _realm.emplace(cx, *_global);
    _cx = cx;
}

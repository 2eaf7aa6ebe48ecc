#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"

#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

JSBHostRealm::JSBHostRealm() {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr || host->getGlobalObject() == nullptr ||
        ScriptingCore::refusedOnOtherThread("a native callback into script")) {
        return;
    }
    _global.emplace(cx, host->getGlobalObject());
    _realm.emplace(cx, *_global);
    _cx = cx;
}

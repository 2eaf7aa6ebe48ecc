/*
 * Ties a held script value to the registry that traces it: the holder is entered there while
 * `_registry` is set.
 */
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"

#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

void JSBPersistentValue::set(const JS::Value& value) {
    clear();
    ScriptingCore* host = ScriptingCore::getInstance();
    ProxyRegistry* registry = host != nullptr ? host->proxyRegistry() : nullptr;
    if (registry == nullptr) {
        return;
    }
    _value = value;
    _registry = registry;
    registry->hold(this);
}

void JSBPersistentValue::clear() {
    if (_registry != nullptr) {
        _registry->letGo(this);
        _registry = nullptr;
    }
    _value = JS::UndefinedValue();
}

// Called from the registry's side, hence no letGo; a later clear() then finds no registry to
// touch.
void JSBPersistentValue::detach() {
    _value = JS::UndefinedValue();
    _registry = nullptr;
}

/*
 * Turns an owner's name into a rooted object and hands it, with a table of functions, to the core
 * registration's installer.
 */
#include "lark/scripting/js-bindings/manual/JSBNodeOwners.h"

#include <js/PropertyAndElement.h>

#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

void jsb_install_on_prototype(JSContext* cx, const char* typeName, const JSFunctionSpec* specs) {
    JS::RootedObject proto(cx, jsb_registered_prototype(typeName));
    jsb_install_functions(cx, proto, specs);
}

// Installs on the object found under `name` in `ns` itself, not on a prototype behind it.
void jsb_install_on_class(JSContext* cx, JS::HandleObject ns, const char* name, const JSFunctionSpec* specs) {
    JS::RootedObject owner(cx, jsb_namespace_member(cx, ns, name));
    jsb_install_functions(cx, owner, specs);
}

// Script components from scripts: `lk.ComponentJS.create(file)` answers the
// component's script object (an instance of the class the file ends with);
// the prototype's `getScriptObject` and `ctor`. Main thread only.
#pragma once

#include <jsapi.h>

// On `lk.ComponentJS` and the prototype registered for lark::ComponentJS
// (skipped when the class is not bound).
void jsb_install_component_bindings(JSContext* cx, JS::HandleObject lk);

bool js_lark_ComponentJS_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_ComponentJS_getScriptObject(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_ComponentJS_ctor(JSContext* cx, unsigned argc, JS::Value* vp);

// The hand-written core bindings that the generated engine module cannot
// express, installed in one pass after it: the finalize-hook classes on
// `jsb`, `retain`/`release` on the prototypes of the engine classes scripts
// keep beyond a frame, the `math` object of `lk`, the global `console.log`
// and `garbageCollect`. Owners that are not registered are skipped.
#pragma once

#include <jsapi.h>

void register_lark_js_core(JSContext* cx, JS::HandleObject global);

// Defines `specs` on `owner` (skipped when null); a definition the engine
// refuses leaves the others in place.
void jsb_install_functions(JSContext* cx, JS::HandleObject owner, const JSFunctionSpec* specs);

bool js_lark_retain(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_release(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp);

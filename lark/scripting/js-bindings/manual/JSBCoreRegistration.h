// The hand-written core bindings that the generated engine module cannot
// express, installed in one pass right after it: the host's script classes
// on `jsb` (finalize hooks, PolygonInfo, AutoPolygon), scheduling, file,
// GL-program and event-listener functions on the engine's class prototypes
// and constructors, `retain`/`release` where scripts keep objects across
// frames, the point and matrix functions, the touch-delegate functions,
// `lk.EventKeyboard`, `console.log` and `garbageCollect`.
//
// Every owner comes from the generated registration (a constructor read
// from `lk`, or a prototype found by its native class's type name); an owner
// that is not registered is skipped, so its rows appear once the class is
// bound. Runs at every engine start.
#pragma once

#include <jsapi.h>

void register_lark_js_core(JSContext* cx, JS::HandleObject global);

// Attribute sets of the installs: read-only statics, enumerable methods,
// plain (hidden) methods.
constexpr unsigned kJsbPermanent = JSPROP_PERMANENT;
constexpr unsigned kJsbReadOnly = JSPROP_READONLY | JSPROP_PERMANENT;
constexpr unsigned kJsbEnumerable = JSPROP_ENUMERATE | JSPROP_PERMANENT;

// Defines `specs` on `owner` (skipped when null); a definition the engine
// refuses leaves the others in place.
void jsb_install_functions(JSContext* cx, JS::HandleObject owner, const JSFunctionSpec* specs);
// Defines `specs` on the prototype of `typeName` (skipped when the class is
// not registered).
void jsb_install_on_prototype(JSContext* cx, const char* typeName, const JSFunctionSpec* specs);
// Defines `specs` on ns[name] (skipped when there is no such class).
void jsb_install_on_class(JSContext* cx, JS::HandleObject ns, const char* name, const JSFunctionSpec* specs);

// The prototype registered for a native class's type name ("lark::Node"),
// or null.
JSObject* jsb_registered_prototype(const char* typeName);
// The constructor `lk[name]`, or null when it is not an object.
JSObject* jsb_namespace_member(JSContext* cx, JS::HandleObject ns, const char* name);

bool js_lark_retain(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_release(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_autorelease(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_console_log(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_garbageCollect(JSContext* cx, unsigned argc, JS::Value* vp);

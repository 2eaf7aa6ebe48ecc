// Event listeners made by scripts: the `create` factories of the touch,
// mouse, keyboard, focus, acceleration and custom listeners on their `lk`
// constructors, and `addCustomListener` on the event dispatcher's prototype.
//
// Touch, mouse, keyboard and focus listeners call handler methods looked up
// by name on the listener's script object at each event ("onTouchBegan",
// "_onKeyPressed", ...). Acceleration and custom listeners call a script
// function kept by a JSFunctionWrapper whose links hang from the listener's
// own script object, so they go with the listener. Events handed to a
// script are bound for the call only. Main thread only.
#pragma once

#include <jsapi.h>

// The seven static `create` functions (read-only, permanent).
void jsb_install_event_listener_factories(JSContext* cx, JS::HandleObject lk);
// `addCustomListener` (enumerable, permanent).
void jsb_install_event_dispatcher_functions(JSContext* cx, JS::HandleObject dispatcherProto);

bool js_EventListenerTouchOneByOne_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerTouchAllAtOnce_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerMouse_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerKeyboard_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerAcceleration_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerFocus_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventListenerCustom_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventDispatcher_addCustomEventListener(JSContext* cx, unsigned argc, JS::Value* vp);

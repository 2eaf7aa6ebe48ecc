// Custom events dispatched by scripts: `dispatchCustomEvent(name[, data])`
// on the event dispatcher's prototype and `getUserData` on the custom
// event's.
//
// The engine's custom event carries an untyped pointer as its user data; a
// script's data is a script value, which cannot travel as a raw pointer
// (the collector moves objects). The dispatch is synchronous, so the value
// stays rooted on the dispatching call's stack and the events being
// dispatched by scripts are remembered until their dispatch returns:
// `getUserData` of one of them gives its value back; of any other event
// (dispatched by native code, whose pointer means nothing to a script) it
// gives null. Main thread only.
#pragma once

#include <jsapi.h>

// `dispatchCustomEvent` (declared length 1) on the dispatcher's prototype
// and `getUserData` (0) on that of lark::EventCustom; both enumerable and
// permanent.
void jsb_install_custom_event_dispatch(JSContext* cx, JS::HandleObject dispatcherProto);

bool js_EventDispatcher_dispatchCustomEvent(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_EventCustom_getUserData(JSContext* cx, unsigned argc, JS::Value* vp);

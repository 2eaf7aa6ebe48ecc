// `sys.localStorage`: getItem, setItem, removeItem and clear over the
// engine's key/value store, the SQLite file "jsb.sqlite" in the writable
// directory, opened by the registration and closed with the engine.
//
// Keys and values are texts: strings, numbers and booleans by their string
// form, null and undefined as "". Every character is kept, a NUL inside
// one included. setItem with an object stores nothing and raises nothing
// (a log line says so). Main thread only.
#pragma once

#include <jsapi.h>

// Replaces the global `sys` with a new object holding `localStorage`, and
// opens the store (the third registration).
void register_lark_js_localstorage(JSContext* cx, JS::HandleObject global);

bool JSB_localStorageGetItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageRemoveItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageSetItem(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_localStorageClear(JSContext* cx, unsigned argc, JS::Value* vp);

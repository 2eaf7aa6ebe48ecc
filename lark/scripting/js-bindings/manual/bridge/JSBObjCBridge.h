// The script class JavaScriptObjCBridge: `callStaticMethod(className,
// selector, ...arguments)` calls a class method entered in
// JSBBridgeRegistry and answers its result as a script value; the scripts'
// only road to the platform command bridge (ZODudovozi's "jsCall:").
//
// Arguments cross as the platform boxes them: a string as a string, a
// number as a float number (16777217 arrives as 16777216), a boolean as a
// BOOL, null and undefined as nil in their place; an object argument is
// refused. A refused call raises "js_lark_JSObjCBridge : call result code:
// <code>" (JSBBridgeCall's codes) and leaves the method unrun. Main thread
// only.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"

// The native side of a bridge object: it gives the script object's proxy
// record a native to stand for, and keeps what makes a repeated call cheap
// (scripts call the same method over and over): the list a call boxes its
// arguments in, and the method the last call found with its names, both as
// text and as the script strings that named it (a script's literal names
// are the same strings call after call, so comparing them costs nothing).
// Made and freed while the script engine's context lives.
class JavaScriptObjCBridge {
public:
    explicit JavaScriptObjCBridge(JSContext* cx)
        : firstArgumentString(cx), lastClassString(cx), lastSelectorString(cx), lastResultString(cx) {}

    std::vector<JSBBridgeObject> arguments;
    bool argumentsInUse = false;
    // A box of the kept list holds a text too long to keep for the next call.
    bool argumentsHoldLongText = false;
    // The script string the first box was last filled from (null when it
    // was not filled from a string).
    JS::PersistentRooted<JSString*> firstArgumentString;

    std::string lastClass;
    std::string lastSelector;
    JS::PersistentRooted<JSString*> lastClassString;
    JS::PersistentRooted<JSString*> lastSelectorString;
    const JSBBridgeMethod* lastMethod = nullptr;
    bool lastMethodTakesAndAnswersObjects = false;
    uint64_t lastGeneration = 0;

    // The text the last call answered and the script string made of it:
    // script strings cannot change, so the same answer again (a version, a
    // state) is handed out as that string instead of a new one.
    std::string lastResult;
    JS::PersistentRooted<JSString*> lastResultString;
};

// Registers the class on the global object (the last registration).
void register_javascript_objc_bridge(JSContext* cx, JS::HandleObject global);

bool js_lark_JSObjCBridge_constructor(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_JSObjCBridge_callStaticMethod(JSContext* cx, unsigned argc, JS::Value* vp);

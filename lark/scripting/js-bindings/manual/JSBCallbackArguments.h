// Script values a binding keeps to call later (callbacks, listeners,
// handlers, delegates, data sources) are checked when the script hands them
// over. A wrong value is refused right there with a TypeError raised inside
// the script's own call, so the report names the game's file and line and
// the function it called; kept unchecked, it would fail only when the engine
// calls it, from no script place at all.
//
// One form for every such refusal, naming the function as scripts call it
// ("ArmatureDataManager.addArmatureFileInfoAsync", "jsb.loadRemoteImg"):
//   "<function>: argument <n> must be a function"   (n counted from 1)
//   "<function>: argument <n> must be a function or null"
//   "<function>: argument <n> must be an object"     (and "... or null")
//   "<property> must be a function or null"          (handler properties)
// An error already pending (a conversion that threw) is left as it is.
// Bindings whose wrong arguments have a text of their own (the generated
// ones: "<binding> : Error processing arguments") keep it and share only the
// type test.
#pragma once

#include <jsapi.h>

// True for a value scripts can call (`typeof` gives "function").
bool jsb_is_function(JS::HandleValue value);

// Whether null and undefined pass: they leave a callback out or clear it
// where the binding gives them that meaning.
enum class JSBNullArgument { kRefused, kAccepted };

// True for a function (and for null or undefined when accepted); otherwise
// the TypeError above and false.
bool jsb_check_function_argument(JSContext* cx, const char* functionName, unsigned position,
                                 JS::HandleValue value, JSBNullArgument null = JSBNullArgument::kRefused);

// The same for a script object a binding calls methods of (delegates, data
// sources, targets).
bool jsb_check_object_argument(JSContext* cx, const char* functionName, unsigned position,
                               JS::HandleValue value, JSBNullArgument null = JSBNullArgument::kRefused);

// A handler property assigned by script (`request.onload = ...`): true for a
// function, null or undefined; otherwise "<property> must be a function or
// null" and false.
bool jsb_check_function_property(JSContext* cx, const char* propertyName, JS::HandleValue value);

// ScriptPlace: a file and line of script, for errors raised where no script
// frame is running.
//
// When the engine itself calls a script function (a timer, a listener, a
// finished download) and the call fails before any of the function's own
// code runs (the value is not a function, a class constructor called
// without new, a native function given as callback that throws), the error
// has no script frame to take its place from. It is then placed at the
// function's own definition, or at the script call that handed the
// callback over (recorded by the wrappers when they are made), or at the
// class of the object whose method was called.
#pragma once

#include <jsapi.h>

#include <string>

struct ScriptPlace {
    std::string file;
    unsigned line = 0;

    bool known() const { return !file.empty(); }
};

// Where the innermost running script is (the script that called the native
// now running); unknown when no script runs.
ScriptPlace jsb_caller_place(JSContext* cx);

// Where a scripted function (the target of a bound one) is defined; unknown
// for anything else (native functions, other values).
ScriptPlace jsb_function_place(JSContext* cx, JS::HandleValue function);

// The first scripted function found among the own properties of the object
// and of its prototypes: where the object's class was written in script.
// Unknown when the object has none (a plain native object).
ScriptPlace jsb_object_place(JSContext* cx, JS::HandleValue object);

// How a binding fails: the engine log gets the line
// "jsb: ERROR: File %s: Line: %d, Function: %s" and then the message, and
// the script gets the message as an error unless one is already pending.
// The binding then returns false; no native exception ever crosses into or
// out of the engine.
//
// A native that returns false with nothing pending does not fail its
// caller: the engine takes it for an uncatchable stop and ends every script
// frame up to the native that called in (a whole main.js, a whole
// callback), past every `try`. Only the watchdog stops a script that way on
// purpose; every other failure goes through these functions.
//
// In a turn the watchdog stopped (ScriptingCore::stopScriptTurn) a binding
// fails that way too: nothing is logged or raised, since the stop was
// reported and its cause is the stop (script the binding ran was refused),
// and an error raised now would let a `try` in the stopped script catch it
// and run on.
#pragma once

#include <jsapi.h>

void jsb_report_binding_failure(JSContext* cx, const char* file, int line, const char* function,
                                const char* format, ...) __attribute__((format(printf, 5, 6)));

// The same, raised as a TypeError: the value (or the class) is of the wrong
// kind in the script's own terms.
void jsb_report_binding_type_error(JSContext* cx, const char* file, int line, const char* function,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));

// Only the log line, for failures whose message the caller raises itself.
void jsb_log_binding_failure_line(const char* file, int line, const char* function);

// Raises `message` as a TypeError unless an error is already pending (or
// the turn is stopped); no log line.
void jsb_raise_type_error(JSContext* cx, const char* message);

// Whether a binding's failure raises its own error: there is a context, no
// error is pending and the script turn is not stopped.
bool jsb_may_raise_error(JSContext* cx);

// Fails the calling binding with `ret` when `condition` does not hold.
#define JSB_PRECONDITION2(condition, cx, ret, ...)                                       \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            jsb_report_binding_failure((cx), __FILE__, __LINE__, __func__, __VA_ARGS__); \
            return (ret);                                                                \
        }                                                                                \
    } while (0)

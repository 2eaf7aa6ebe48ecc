/*
 * Turns a binding's failure into a log entry and a script error. The two variadic reporters differ
 * only in the kind they hand to reportFailure, which formats the message once, logs it and then
 * raises it. jsb_may_raise_error is the shared gate that keeps a new error from replacing a
 * pending one.
 */
#include "lark/scripting/js-bindings/manual/BindingErrors.h"

#include <js/ErrorReport.h>

#include <cstdarg>
#include <cstdio>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// One message slot whose text is the whole message, raised as a TypeError.
const JSErrorFormatString kTypeErrorFormat = {"JSBTypeError", "{0}", 1, JSEXN_TYPEERR};

// The engine asks for the format through this callback; there is only one, so the error number is
// ignored.
const JSErrorFormatString* typeErrorFormat(void*, unsigned) {
    return &kTypeErrorFormat;
}

enum class RaisedAs { kError, kTypeError };

void reportFailure(JSContext* cx, const char* file, int line, const char* function, RaisedAs raisedAs,
                   const char* format, va_list args) {
    if (jsb_script_turn_stopped()) {
        return;
    }
    // A longer message is cut to 1023 bytes and still ends in a NUL.
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    jsb_log_binding_failure_line(file, line, function);
    lark::log("%s", message);
    // Tested after logging, so a failure that happens behind a pending error still shows in the
    // log.
    if (!jsb_may_raise_error(cx)) {
        return;
    }
    if (raisedAs == RaisedAs::kTypeError) {
        jsb_raise_type_error(cx, message);
    } else {
        // Passed as an argument, not as the format, so a percent sign in the message stays plain
        // text.
        JS_ReportErrorUTF8(cx, "%s", message);
    }
}

}  // namespace

void jsb_log_binding_failure_line(const char* file, int line, const char* function) {
    lark::log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
}

void jsb_report_binding_failure(JSContext* cx, const char* file, int line, const char* function,
                                const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportFailure(cx, file, line, function, RaisedAs::kError, format, args);
    va_end(args);
}

void jsb_report_binding_type_error(JSContext* cx, const char* file, int line, const char* function,
                                   const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportFailure(cx, file, line, function, RaisedAs::kTypeError, format, args);
    va_end(args);
}

void jsb_raise_type_error(JSContext* cx, const char* message) {
    if (jsb_may_raise_error(cx)) {
        JS_ReportErrorNumberUTF8(cx, typeErrorFormat, nullptr, 0, message);
    }
}

bool jsb_may_raise_error(JSContext* cx) {
    // The null test comes first because the pending check needs a context.
    return cx != nullptr && !JS_IsExceptionPending(cx) && !jsb_script_turn_stopped();
}

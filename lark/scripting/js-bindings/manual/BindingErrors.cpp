#include "lark/scripting/js-bindings/manual/BindingErrors.h"

#include <cstdarg>
#include <cstdio>

#include "lark/base/Log.h"

void jsb_log_binding_failure_line(const char* file, int line, const char* function) {
    lark::log("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
}

void jsb_report_binding_failure(JSContext* cx, const char* file, int line, const char* function,
                                const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    jsb_log_binding_failure_line(file, line, function);
    lark::log("%s", message);
    if (cx != nullptr && !JS_IsExceptionPending(cx)) {
        JS_ReportErrorUTF8(cx, "%s", message);
    }
}

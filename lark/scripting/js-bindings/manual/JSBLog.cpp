/*
 * Formats into a fixed stack buffer, cutting longer text, strips trailing line breaks and hands
 * the result on under "%s", so percent signs in it are not formatted a second time.
 */
#include "lark/scripting/js-bindings/manual/JSBLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lark/base/Log.h"

void jsb_log(const char* format, ...) {
    char buffer[kJsbLogMaxLength + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) {
        return;
    }
    std::size_t length = std::strlen(buffer);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) {
        buffer[--length] = '\0';
    }
    lark::log("%s", buffer);
}

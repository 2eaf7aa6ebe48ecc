/*
 * Formats a message into a fixed buffer, cutting it at 1023 characters, and passes it on.
 */
#include "lark/audio/ios/AudioLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "lark/base/Log.h"

namespace lark {
namespace experimental {

void audioLog(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0) return;
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Passed as an argument, so percent signs in the finished text are not read as formats.
    lark::log("%s", line.c_str());
}

}  // namespace experimental
}  // namespace lark

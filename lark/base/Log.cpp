#include "lark/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "lark/base/LogForwarder.h"

namespace lark {
namespace {

constexpr size_t kInitialBufferSize = 16384;
// vsnprintf fails for reasons that do not depend on the buffer size (an
// invalid conversion, an encoding error), so growing the buffer forever is
// pointless: give up once it reaches this size.
constexpr size_t kMaxBufferSize = 1 << 20;

struct ForwarderSlot {
    std::mutex lock;
    LogForwarder forwarder;
};

ForwarderSlot& forwarderSlot() {
    static ForwarderSlot* slot = new ForwarderSlot();  // outlives static destructors that log
    return *slot;
}

void writeLine(const char* format, va_list args) {
    size_t size = kInitialBufferSize;
    char* buffer = nullptr;
    for (;;) {
        buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) return;
        va_list copy;
        va_copy(copy, args);
        int written = std::vsnprintf(buffer, size - 3, format, copy);
        va_end(copy);
        if (written >= 0) break;
        std::free(buffer);
        buffer = nullptr;
        size *= 2;
        if (size > kMaxBufferSize) return;
    }

    size_t length = std::strlen(buffer);
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    std::fputs(buffer, stdout);
    std::fflush(stdout);

    ForwarderSlot& slot = forwarderSlot();
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        if (slot.forwarder) slot.forwarder(std::string(buffer, length + 1));
    }
    std::free(buffer);
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void legacyLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

void setLogForwarder(LogForwarder forwarder) {
    ForwarderSlot& slot = forwarderSlot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.forwarder = std::move(forwarder);
}

}  // namespace lark

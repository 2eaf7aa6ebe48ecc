/*
 * Routes each allocation of the runtime through one function that a debugging allocator can
 * replace, and builds zero-filled records and private text copies on top of it. Releasing is not
 * routed: it goes straight to std::free, so an installed allocator must return blocks that
 * std::free accepts.
 */
#include "lark/skeleton/Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace skel {
namespace {

// Installed by tools that count or trace the runtime's blocks; read by
// every allocation, possibly from a loading thread.
std::atomic<skDebugMalloc> g_debugMalloc{nullptr};

}  // namespace

void* skMemory_malloc(size_t size, const char* unit, int line) {
    // The acquire load pairs with the release store in skMemory_setDebugMalloc, so a loading
    // thread that sees the allocator also sees what was set up before it was installed.
    if (const skDebugMalloc debug = g_debugMalloc.load(std::memory_order_acquire)) {
        return debug(size, unit, line);
    }
    return std::malloc(size);
}

void* skMemory_calloc(size_t count, size_t size, const char* unit, int line) {
    // Dividing avoids the overflow that computing count * size first could hide behind a small
    // product.
    if (size != 0 && count > static_cast<size_t>(-1) / size) {
        return nullptr;
    }
    void* block = skMemory_malloc(count * size, unit, line);
    if (block != nullptr) {
        std::memset(block, 0, count * size);
    }
    return block;
}

void skMemory_free(void* pointer) {
    std::free(pointer);
}

void skMemory_setDebugMalloc(skDebugMalloc allocator) {
    g_debugMalloc.store(allocator, std::memory_order_release);
}

char* skCopyText(const char* text, const char* unit, int line) {
    return text == nullptr ? nullptr : skCopyTextRange(text, std::strlen(text), unit, line);
}

char* skCopyTextRange(const char* text, size_t length, const char* unit, int line) {
    if (text == nullptr) {
        return nullptr;
    }
    char* copy = static_cast<char*>(skMemory_malloc(length + 1, unit, line));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// A null text leaves the field null.
void skSetText(char** field, const char* text) {
    // Copy first: the new text may be the old one.
    char* copy = skCopyText(text);
    skMemory_free(*field);
    *field = copy;
}

bool skTextEquals(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace skel

// The skeletal runtime's memory functions. Every record of lark/skeleton is
// allocated zero-filled through skMemory_calloc and released through
// skMemory_free, so a debugging allocator installed here sees every block
// the runtime asks for (with the source unit and line that asked). Without
// one, all blocks come from the process heap, so blocks other code got
// from malloc (file contents) may be released with skMemory_free too.
//
// Texts held by records are private copies (skCopyText, skSetText).
#pragma once

#include <cstddef>

namespace skel {

// (byte size, requesting source unit, line); returns the block or null.
using skDebugMalloc = void* (*)(size_t size, const char* unit, int line);

void* skMemory_malloc(size_t size, const char* unit, int line);
// count x size bytes, zero-filled; null when the product overflows.
void* skMemory_calloc(size_t count, size_t size, const char* unit, int line);
void skMemory_free(void* pointer);
// Installs the debugging allocator, or removes it with null. None is
// installed at start and the engine installs none; tools and benchmarks do.
void skMemory_setDebugMalloc(skDebugMalloc allocator);

// One zero-filled record (or array) of T, recorded under the caller's unit
// and line.
template <typename T>
T* skNew(const char* unit = __builtin_FILE(), int line = __builtin_LINE()) {
    return static_cast<T*>(skMemory_calloc(1, sizeof(T), unit, line));
}
template <typename T>
T* skNewArray(size_t count, const char* unit = __builtin_FILE(), int line = __builtin_LINE()) {
    return static_cast<T*>(skMemory_calloc(count, sizeof(T), unit, line));
}

// A private copy of the text (length plus one bytes), or null for null.
char* skCopyText(const char* text, const char* unit = __builtin_FILE(), int line = __builtin_LINE());
// A private copy of length bytes of text, terminated; the bytes need no
// terminator of their own.
char* skCopyTextRange(const char* text, size_t length, const char* unit = __builtin_FILE(),
                      int line = __builtin_LINE());
// Releases *field, then stores a copy of text (or null) in it.
void skSetText(char** field, const char* text);
// Byte equality; a missing text (a binary file may leave a name out)
// equals nothing.
bool skTextEquals(const char* a, const char* b);

}  // namespace skel

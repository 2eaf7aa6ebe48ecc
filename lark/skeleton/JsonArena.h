// The blocks one parsed JSON document lives in: every node and text of the
// tree is carved out of them, and they go all at once with the root. A
// document is tens of thousands of small values; a block each would cost
// more than reading them.
#pragma once

#include <cstddef>

namespace skel {

struct JsonBlock;

struct JsonArena {
    JsonBlock* blocks;  // newest first
};

JsonArena* JsonArena_create();
// size bytes aligned for a node, not cleared; null when memory runs out.
void* JsonArena_allocate(JsonArena* self, size_t size);
// A terminated copy of length bytes of text.
char* JsonArena_copyText(JsonArena* self, const char* text, size_t length);
// Releases every block and the arena.
void JsonArena_dispose(JsonArena* self);

}  // namespace skel

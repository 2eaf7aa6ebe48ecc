/*
 * Hands out memory by advancing an offset through a chain of heap blocks, newest first; single
 * pieces are not freed on their own. Allocation looks only at the newest block and puts a fresh
 * one in front when the request does not fit, and text copies take the same path. Disposal walks
 * the chain and then frees the arena, which ends the life of every pointer handed out.
 */
#include "lark/skeleton/JsonArena.h"

#include <cstring>

#include "lark/skeleton/Memory.h"

namespace skel {

struct JsonBlock {
    JsonBlock* next;
    size_t used;
    size_t capacity;
};

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
// Nodes hold pointers and ints; texts need no alignment at all.
constexpr size_t kAlignment = alignof(void*);

size_t roundUp(size_t size) {
    // The mask needs a power of two; with 8-byte pointers 13 becomes 16 and 16 stays 16.
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

unsigned char* blockBytes(JsonBlock* block) {
    return reinterpret_cast<unsigned char*>(block) + roundUp(sizeof(JsonBlock));
}

}  // namespace

JsonArena* JsonArena_create() {
    return skNew<JsonArena>();
}

void* JsonArena_allocate(JsonArena* self, size_t size) {
    size = roundUp(size);
    JsonBlock* block = self->blocks;
    if (block == nullptr || block->capacity - block->used < size) {
        // A larger request gets a block of exactly its size. Room left in the older block is not
        // used again.
        const size_t capacity = size > kBlockBytes ? size : kBlockBytes;
        block = static_cast<JsonBlock*>(
            skMemory_malloc(roundUp(sizeof(JsonBlock)) + capacity, __FILE__, __LINE__));
        if (block == nullptr) {
            return nullptr;
        }
        block->next = self->blocks;
        block->used = 0;
        block->capacity = capacity;
        self->blocks = block;
    }
    void* bytes = blockBytes(block) + block->used;
    block->used += size;
    return bytes;
}

char* JsonArena_copyText(JsonArena* self, const char* text, size_t length) {
    auto* copy = static_cast<char*>(JsonArena_allocate(self, length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

void JsonArena_dispose(JsonArena* self) {
    JsonBlock* block = self->blocks;
    while (block != nullptr) {
        // Read before the free, because the link lives inside the block.
        JsonBlock* next = block->next;
        skMemory_free(block);
        block = next;
    }
    skMemory_free(self);
}

}  // namespace skel

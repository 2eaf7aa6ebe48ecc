// The allocator settings the client starts with.
#pragma once

namespace pelu {

// Keeps glibc from handing freed memory back to the kernel: blocks up to
// 32 MiB come from the heap instead of their own mappings, and the heap's
// top is never trimmed. The software GL driver frees and allocates its
// per-frame scratch memory every frame; returned to the kernel, it was
// faulted in again each frame. Call once, first thing in main.
void applyMallocSettings();

}  // namespace pelu

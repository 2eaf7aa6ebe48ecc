// The allocator settings the client starts with.
#pragma once

namespace pelu {

// Keeps glibc from handing freed memory back to the kernel: blocks up to
// 32 MiB come from the heap instead of their own mappings, and the heap's
// top is never trimmed. The software GL driver frees and allocates its
// per-frame scratch memory every frame; returned to the kernel, it was
// faulted in again each frame. Call once, first thing in main.
void applyMallocSettings();

// The two thresholds it sets (for programs started with the same settings
// through glibc's tunables).
constexpr int kMallocMmapThreshold = 32 * 1024 * 1024;
constexpr int kMallocTrimThreshold = 2000000000;

}  // namespace pelu

// The heap bytes in use, for tests that bound what an operation keeps or
// peaks at against what it was charged: the bytes the blocks in use were
// asked for, in every build, as an allocation allowance is charged.
//
// The allocators count their blocks differently. AddressSanitizer counts
// the bytes asked for. ThreadSanitizer counts each block as its allocator
// keeps it: rounded up to its size class (to 256 bytes in steps of 16, then
// in four steps to each power of two: up to a quarter more) and, past 128
// KiB, to whole pages with one page more (a 240,000-byte texture counted
// 245,760). In a ThreadSanitizer build the count is taken back to the bytes
// asked for: hooks installed at start-up note what the rounding added to
// each block made and takes away with each block freed. The runtime calls
// no hook for blocks made aligned (posix_memalign, memalign, aligned_alloc:
// the GL driver's texture storage), which count with their rounding. glibc,
// which counts its chunks (an 8-byte header, 16-byte steps, whole pages for
// a block it maps), has no hooks: its count is used as it is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tests/support/SanitizerAllocator.h"

#ifndef LARK_TEST_SANITIZER_ALLOCATOR
#include <malloc.h>
#endif

namespace lark {
namespace test {

#ifdef LARK_TEST_THREAD_SANITIZER
namespace thread_sanitizer_rounding {

// What ThreadSanitizer's allocator counts for a block of `size` bytes.
inline size_t counted(size_t size) {
    constexpr size_t kPage = 4096;
    if (size > (size_t{1} << 17)) {
        return (size + kPage - 1) / kPage * kPage + kPage;
    }
    if (size <= 256) {
        return size == 0 ? 16 : (size + 15) / 16 * 16;
    }
    size_t power = 256;
    while (power * 2 < size) {
        power *= 2;
    }
    const size_t step = power / 4;
    return (size + step - 1) / step * step;
}

// What the rounding adds to the blocks in use that the hooks saw made.
inline std::atomic<int64_t>& added() {
    static std::atomic<int64_t> bytes{0};
    return bytes;
}

inline void onMalloc(const volatile void*, size_t size) {
    added().fetch_add(static_cast<int64_t>(counted(size) - size), std::memory_order_relaxed);
}

// Runs before the block is freed, while the runtime still knows its size.
inline void onFree(const volatile void* pointer) {
    const size_t size = __sanitizer_get_allocated_size(pointer);
    if (size != 0) {
        added().fetch_sub(static_cast<int64_t>(counted(size) - size), std::memory_order_relaxed);
    }
}

// Installed before main, so that the hooks see the blocks tests measure
// made; the runtime has a few hook slots and no way to give one back.
inline const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;

}  // namespace thread_sanitizer_rounding
#endif

inline size_t heapBytesInUse() {
#if defined(LARK_TEST_THREAD_SANITIZER)
    const int64_t counted = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    return static_cast<size_t>(counted - thread_sanitizer_rounding::added().load(std::memory_order_relaxed));
#elif defined(LARK_TEST_SANITIZER_ALLOCATOR)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace test
}  // namespace lark

// The heap bytes in use, for tests that bound what an operation keeps or
// peaks at: the sanitizer runtime's count where AddressSanitizer or
// ThreadSanitizer takes the allocations over (glibc never sees them),
// glibc's own count otherwise.
#pragma once

#include <cstddef>

#include "tests/support/SanitizerAllocator.h"

#ifndef LARK_TEST_SANITIZER_ALLOCATOR
#include <malloc.h>
#endif

namespace lark {
namespace test {

inline size_t heapBytesInUse() {
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace test
}  // namespace lark

// The heap bytes in use, for tests that bound what an operation keeps or
// peaks at: the sanitizer runtime's count where AddressSanitizer or
// ThreadSanitizer takes the allocations over (glibc never sees them),
// glibc's own count otherwise.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LARK_TEST_HEAP_OF_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LARK_TEST_HEAP_OF_SANITIZER 1
#endif
#endif

#ifdef LARK_TEST_HEAP_OF_SANITIZER
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace lark {
namespace test {

inline size_t heapBytesInUse() {
#ifdef LARK_TEST_HEAP_OF_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace test
}  // namespace lark

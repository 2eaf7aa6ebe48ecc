// The largest single block that malloc, calloc or realloc handed out on the
// calling thread while a probe is alive: shows that code sizes its memory
// by what it really needs, not by what its input claims (a claim it never
// touches would not show in the resident size).
//
// It listens through the sanitizer runtime's allocation hook, so it measures
// only in sanitizer builds (the test build is one); elsewhere available()
// is false.
#pragma once

#include <algorithm>
#include <cstddef>

#include "tests/support/SanitizerAllocator.h"

namespace lark {
namespace test {

class LargestAllocation {
public:
    static bool available() {
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
        // The runtime has a few hook slots and no way to give one back:
        // install once, and let each probe switch listening on for its thread.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onFree) != 0;
        return installed;
#else
        return false;
#endif
    }

    LargestAllocation() : _outer(active()) {
        available();
        active() = this;
    }
    ~LargestAllocation() {
        active() = _outer;
    }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const {
        return _largest;
    }

private:
    // A plain pointer: reading it allocates nothing, so the hook cannot
    // recurse into itself.
    static LargestAllocation*& active() {
        static thread_local LargestAllocation* probe = nullptr;
        return probe;
    }
    static void onAllocation(const volatile void*, std::size_t size) {
        for (LargestAllocation* probe = active(); probe; probe = probe->_outer) {
            probe->_largest = std::max(probe->_largest, size);
        }
    }

    // The runtime takes the pair or neither.
    static void onFree(const volatile void*) {}

    LargestAllocation* _outer;
    std::size_t _largest = 0;
};

}  // namespace test
}  // namespace lark

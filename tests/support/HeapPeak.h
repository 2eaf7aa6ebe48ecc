// The most heap in use above where a probe started, while it is alive: for
// tests that bound what an operation peaks at, not only what it keeps.
//
// In sanitizer builds (the test build is one) it samples the runtime's count
// of allocated bytes at every allocation, through the runtime's allocation
// hook; elsewhere it samples only when asked (sample()) and at bytes().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tests/support/HeapInUse.h"

namespace lark {
namespace test {

class HeapPeak {
public:
    HeapPeak() : _start(static_cast<int64_t>(heapBytesInUse())), _outer(active()) {
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
        // The runtime has a few hook slots and no way to give one back:
        // install once, and let each probe switch listening on for its
        // thread.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onFree) != 0;
        (void)installed;
#endif
        active() = this;
    }
    ~HeapPeak() {
        active() = _outer;
    }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    void sample() {
        _peak = std::max(_peak, static_cast<int64_t>(heapBytesInUse()) - _start);
    }
    // The peak so far, in bytes above the start.
    int64_t bytes() {
        sample();
        return _peak;
    }

private:
    // A plain pointer: reading it allocates nothing, so the hook cannot
    // recurse into itself.
    static HeapPeak*& active() {
        static thread_local HeapPeak* probe = nullptr;
        return probe;
    }
    static void onAllocation(const volatile void*, size_t) {
        for (HeapPeak* probe = active(); probe != nullptr; probe = probe->_outer) {
            probe->sample();
        }
    }
    // The runtime takes the pair or neither.
    static void onFree(const volatile void*) {}

    int64_t _start;
    int64_t _peak = 0;
    HeapPeak* _outer;
};

}  // namespace test
}  // namespace lark

// pelu --heap-report: what the run asked the allocator for, for tests that
// bound a run's memory in every build the README names.
//
// A sanitizer build's resident memory is mostly the sanitizer's own (shadow
// memory, quarantine, its allocator's rounding): a bound on resident memory
// that holds in Release fails there. This counts the bytes the blocks in use
// were asked for instead. Where a sanitizer's allocator takes the
// allocations (AddressSanitizer, ThreadSanitizer), its count is read, less
// ThreadSanitizer's rounding of each block (noted by allocation hooks), at
// every block of 64 KiB or more made, at every turn of the run loop and at
// the end: the peak is the largest of those. Elsewhere glibc's count of its
// chunks (mallinfo2) is read at every turn and at the end.
//
// Lines: "pelu: heap in use N bytes at frame F" every 100 frames drawn, and
// "pelu: heap peak N bytes (counted by WHO)" at the end, WHO being "the
// sanitizer's allocator" or "glibc at each turn". Main thread only, but for
// the hooks, which any thread runs.
#pragma once

#include <cstdint>
#include <functional>

#include "lark/platform/standin/RunLoop.h"

namespace pelu {

class HeapReport : public lark::standin::RunLoopSource {
public:
    // drawnFrames tells the frames drawn so far.
    explicit HeapReport(std::function<int()> drawnFrames);

    // Samples; prints the line of every hundredth frame once.
    void poll() override;
    // Samples and prints the peak.
    void finish();

    // The bytes in use now, as counted here.
    static uint64_t bytesInUse();
    // Whether the count is the sanitizer allocator's (exact at every large
    // block) rather than glibc's (sampled).
    static bool countedBySanitizer();

private:
    std::function<int()> _drawnFrames;
    int _lastReported = 0;
};

}  // namespace pelu

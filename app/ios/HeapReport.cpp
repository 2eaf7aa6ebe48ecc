#include "HeapReport.h"

#include <atomic>
#include <utility>

#include "lark/base/Log.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELU_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELU_SANITIZER_ALLOCATOR 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define PELU_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELU_THREAD_SANITIZER 1
#endif
#endif

#ifdef PELU_SANITIZER_ALLOCATOR
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#else
#include <malloc.h>
#endif

namespace pelu {
namespace {

std::atomic<uint64_t> s_peak{0};

void notePeak(uint64_t inUse) {
    uint64_t peak = s_peak.load(std::memory_order_relaxed);
    while (inUse > peak && !s_peak.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {
    }
}

#ifdef PELU_SANITIZER_ALLOCATOR
// Blocks this large are sampled as they are made: a decode's transient
// buffer is the peak a bound is about.
constexpr size_t kSampledBlock = 64 * 1024;

#ifdef PELU_THREAD_SANITIZER
// What ThreadSanitizer's allocator counts for a block of `size` bytes: its
// size class (to 256 bytes in steps of 16, then four steps to each power of
// two) and, past 128 KiB, whole pages with one page more.
size_t counted(size_t size) {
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

// What the rounding added to the blocks in use the hooks saw made.
std::atomic<int64_t> s_rounding{0};
#endif

void onMalloc(const volatile void*, size_t size) {
#ifdef PELU_THREAD_SANITIZER
    s_rounding.fetch_add(static_cast<int64_t>(counted(size) - size), std::memory_order_relaxed);
#endif
    if (size >= kSampledBlock) {
        notePeak(HeapReport::bytesInUse());
    }
}

void onFree(const volatile void* pointer) {
#ifdef PELU_THREAD_SANITIZER
    const size_t size = __sanitizer_get_allocated_size(pointer);
    if (size != 0) {
        s_rounding.fetch_sub(static_cast<int64_t>(counted(size) - size), std::memory_order_relaxed);
    }
#else
    (void)pointer;
#endif
}

// Installed before main, so that the blocks made from the start are seen.
const bool s_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
#endif

}  // namespace

HeapReport::HeapReport(std::function<int()> drawnFrames) : _drawnFrames(std::move(drawnFrames)) {}

uint64_t HeapReport::bytesInUse() {
#ifdef PELU_SANITIZER_ALLOCATOR
    int64_t inUse = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#ifdef PELU_THREAD_SANITIZER
    inUse -= s_rounding.load(std::memory_order_relaxed);
#endif
    return inUse > 0 ? static_cast<uint64_t>(inUse) : 0;
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool HeapReport::countedBySanitizer() {
#ifdef PELU_SANITIZER_ALLOCATOR
    return s_hooksInstalled;
#else
    return false;
#endif
}

void HeapReport::poll() {
    const uint64_t inUse = bytesInUse();
    notePeak(inUse);
    const int frames = _drawnFrames ? _drawnFrames() : 0;
    if (frames / 100 > _lastReported / 100) {
        _lastReported = frames;
        lark::log("pelu: heap in use %llu bytes at frame %d", static_cast<unsigned long long>(inUse), frames);
    }
}

void HeapReport::finish() {
    notePeak(bytesInUse());
    lark::log("pelu: heap peak %llu bytes (counted by %s)",
              static_cast<unsigned long long>(s_peak.load(std::memory_order_relaxed)),
              countedBySanitizer() ? "the sanitizer's allocator" : "glibc at each turn");
}

}  // namespace pelu

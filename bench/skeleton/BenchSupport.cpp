/*
 * Keeps one program-wide tally of heap block requests and supplies the median timing and fixture
 * reading used beside it. The replaced operator new forms add to the tally at all times, while the
 * skeletal runtime's allocations reach it through a malloc hook that an AllocationCounter installs
 * for its lifetime. A counter notes the tally when it is made and reports the difference, so the
 * tally is never reset.
 */
#include "bench/skeleton/BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "lark/skeleton/Memory.h"

namespace {

std::atomic<int64_t> g_blocks{0};

// Goes straight to std::malloc, not through operator new, so one request adds one to the tally.
void* countedMalloc(size_t size, const char*, int) {
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

}  // namespace

// Every C++ allocation of the program is counted too, so that a container
// growing inside a frame would show. All the plain forms are replaced
// together, so that every block is released the way it was made.
namespace {

void* countedNew(size_t size) {
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing forms would take for lack of memory, so a
    // request for 0 bytes asks for 1.
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void* operator new(size_t size) {
    if (void* block = countedNew(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* block = countedNew(size)) return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return countedNew(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return countedNew(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace lark {
namespace bench {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3,
    // 4 and index 2 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

double medianSeconds(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        // The clock is read before push_back runs, so growth of the vector stays outside the
        // timing.
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(times);
}

std::string readSkeletonFixture(const std::string& name) {
    const std::string path = std::string(LARK_SKELETON_BENCH_FIXTURES) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr,
                     "missing fixture %s: the build writes it (tests/fixtures/make_skeleton_fixtures.py)\n",
                     path.c_str());
        return std::string();
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

AllocationCounter::AllocationCounter() : _start(g_blocks.load()) {
    skel::skMemory_setDebugMalloc(countedMalloc);
}

// Clears the hook whoever set it, so the lifetimes of two counters must not overlap.
AllocationCounter::~AllocationCounter() {
    skel::skMemory_setDebugMalloc(nullptr);
}

// Frees are not subtracted: a block made and released in between still counts, from whichever
// thread.
int64_t AllocationCounter::count() const {
    return g_blocks.load() - _start;
}

}  // namespace bench
}  // namespace lark

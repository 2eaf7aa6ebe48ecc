// Every C++ allocation of the armature frame benchmark counted, so that a
// container growing inside a frame shows. Apart from the benchmark's code,
// so the compiler never sees a replaced form beside its use.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> armatureBenchBlocks{0};

}  // namespace

// Every C++ allocation of the program is counted; all plain forms are
// replaced together, so every block is released the way it was made.
namespace {

void* countedArmatureBenchNew(std::size_t size) {
    armatureBenchBlocks.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = countedArmatureBenchNew(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = countedArmatureBenchNew(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedArmatureBenchNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedArmatureBenchNew(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

long long armatureBenchAllocations() {
    return armatureBenchBlocks.load();
}

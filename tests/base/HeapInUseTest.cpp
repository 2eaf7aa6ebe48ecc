// The heap count the cost tests hold charges against is the bytes the
// blocks in use were asked for, in every build: blocks of the sizes those
// tests meet (an object, a text's bitmap, a texture past 128 KiB), made
// with malloc, calloc, realloc and new, count what they asked for while they
// live and nothing once freed. glibc's count keeps its chunks' headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/support/HeapInUse.h"

namespace lark {
namespace {

// What the allocator of this build may count beyond the bytes asked for, at
// most, for `blocks` blocks of `bytes` in all.
int64_t allowedBeyond(int64_t bytes, int64_t blocks) {
#ifdef LARK_TEST_SANITIZER_ALLOCATOR
    (void)bytes;
    (void)blocks;
    return 0;
#else
    // A 16-byte header and step per chunk; a mapped block in whole pages.
    return blocks * 32 + bytes / 64 + blocks * 4096;
#endif
}

TEST(HeapInUseTest, TheBlocksInUseCountTheBytesTheyWereAskedFor) {
    const std::vector<size_t> sizes = {24, 300, 1000, 5000, 70000, 240000, 3000000};
    int64_t asked = 0;
    std::vector<void*> blocks;
    std::vector<char*> objects;
    blocks.reserve(3 * sizes.size());
    objects.reserve(sizes.size());
    const auto start = static_cast<int64_t>(test::heapBytesInUse());
    for (size_t size : sizes) {
        blocks.push_back(std::malloc(size));
        blocks.push_back(std::calloc(1, size));
        void* grown = std::malloc(size / 2 + 1);
        blocks.push_back(std::realloc(grown, size));
        objects.push_back(new char[size]);
        asked += 4 * static_cast<int64_t>(size);
    }
    const int64_t counted = static_cast<int64_t>(test::heapBytesInUse()) - start;
    EXPECT_GE(counted, asked);
    EXPECT_LE(counted, asked + allowedBeyond(asked, int64_t(4 * sizes.size())));
    for (void* block : blocks) {
        std::free(block);
    }
    for (char* object : objects) {
        delete[] object;
    }
    const int64_t after = static_cast<int64_t>(test::heapBytesInUse()) - start;
    EXPECT_LE(after, allowedBeyond(0, 0) + 4096);
    EXPECT_GE(after, -4096);
}

}  // namespace
}  // namespace lark

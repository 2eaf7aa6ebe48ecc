/*
 * Exercises Data, which owns a byte buffer and its size, through copying, adopting, handing over
 * and moving. Buffers passed to adoptBuffer come from mallocBytes and then belong to the Data
 * object, while one returned by takeBuffer belongs to the test, which frees it. Where bad input
 * should be reported, a LogCapture in scope counts the log lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::Data;
using lark::test::LogCapture;

// Returns a malloc'ed copy without the terminating zero, so the bytes must be read together with
// their size. The caller owns the result until a Data adopts it.
unsigned char* mallocBytes(const char* text) {
    size_t size = std::strlen(text);
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    std::memcpy(bytes, text, size);
    return bytes;
}

std::string contents(const Data& data) {
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

TEST(DataTest, NullWhenPointerOrSizeIsMissing) {
    Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());

    Data zeroSized;
    zeroSized.adoptBuffer(mallocBytes("abc"), 0);
    // The pointer is kept although the size is 0, so isNull() being true does not mean that no
    // buffer is held.
    EXPECT_NE(zeroSized.getBytes(), nullptr);
    EXPECT_TRUE(zeroSized.isNull());
}

TEST(DataTest, CopyDuplicatesTheBytes) {
    // The zero in the middle shows that the copy goes by size and does not stop as a string copy
    // would.
    const unsigned char source[] = {1, 2, 3, 0, 5};
    Data data;
    data.copy(source, 5);
    ASSERT_FALSE(data.isNull());
    EXPECT_NE(data.getBytes(), source);
    EXPECT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), source, 5), 0);
}

TEST(DataTest, CopyOfNothingEmptiesTheObject) {
    const unsigned char source[] = {7, 8};
    const struct {
        const unsigned char* bytes;
        int64_t size;
        bool logged;
    } cases[] = {{source, 0, false}, {source, -5, false}, {nullptr, 4, true}};
    for (const auto& c : cases) {
        Data data;
        // Filled first, so that the checks show old contents being dropped. The capture starts
        // after this call and counts just the copy under test.
        data.copy(source, 2);
        LogCapture log;
        data.copy(c.bytes, c.size);
        EXPECT_TRUE(data.isNull()) << c.size;
        EXPECT_EQ(data.getBytes(), nullptr) << c.size;
        EXPECT_EQ(data.getSize(), 0) << c.size;
        EXPECT_EQ(log.count(), c.logged ? 1u : 0u) << c.size;
    }
}

TEST(DataTest, CopyFromItsOwnBuffer) {
    Data data;
    data.adoptBuffer(mallocBytes("abcdef"), 6);
    // The source lies inside the buffer being replaced, so the bytes must be copied out before it
    // is freed. Three bytes from offset 2 of "abcdef" give "cde".
    data.copy(data.getBytes() + 2, 3);
    EXPECT_EQ(contents(data), "cde");
}

TEST(DataTest, AdoptFreesWhatWasHeld) {
    // Leak detection in the sanitizer build checks that the first buffer is freed.
    Data data;
    data.adoptBuffer(mallocBytes("first"), 5);
    data.adoptBuffer(mallocBytes("second"), 6);
    EXPECT_EQ(contents(data), "second");

    data.copy(reinterpret_cast<const unsigned char*>("xy"), 2);
    data.adoptBuffer(mallocBytes("third"), 5);
    EXPECT_EQ(contents(data), "third");
}

TEST(DataTest, AdoptingTheHeldBufferAgainKeepsIt) {
    Data data;
    unsigned char* bytes = mallocBytes("abcd");
    data.adoptBuffer(bytes, 4);
    // The same pointer must not be freed as the old buffer; just the size changes, from 4 to 2.
    data.adoptBuffer(bytes, 2);
    EXPECT_EQ(data.getBytes(), bytes);
    EXPECT_EQ(contents(data), "ab");
}

TEST(DataTest, AdoptWithNegativeSizeIsLoggedAndTakenAsEmpty) {
    LogCapture log;
    Data data;
    data.adoptBuffer(mallocBytes("abc"), -3);
    EXPECT_EQ(data.getSize(), 0);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(log.count(), 1u);
}

TEST(DataTest, TakeBufferHandsOwnershipOver) {
    for (bool wantSize : {true, false}) {
        Data data;
        unsigned char* bytes = mallocBytes("payload");
        data.adoptBuffer(bytes, 7);
        // Stays at -1 in the round that passes null for the size.
        int64_t size = -1;
        unsigned char* taken = data.takeBuffer(wantSize ? &size : nullptr);
        EXPECT_EQ(taken, bytes);
        EXPECT_EQ(size, wantSize ? 7 : -1);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(data.getBytes(), nullptr);
        std::free(taken);
    }
}

TEST(DataTest, MovesTransferThePointer) {
    Data source;
    source.adoptBuffer(mallocBytes("moved"), 5);
    const unsigned char* bytes = source.getBytes();

    Data constructed(std::move(source));
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(constructed.getBytes(), bytes);

    Data assigned;
    // Gives the target a buffer of its own, so the move assignment has one to replace.
    assigned.adoptBuffer(mallocBytes("old"), 3);
    assigned = std::move(constructed);
    EXPECT_TRUE(constructed.isNull());
    EXPECT_EQ(assigned.getBytes(), bytes);
    EXPECT_EQ(contents(assigned), "moved");
}

TEST(DataTest, HugeCopyFailsWithALogLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on impossible allocations instead of returning null";
#else
    const unsigned char byte = 1;
    Data data;
    // Puts a byte in place first: when the allocation for the next copy fails, the object must end
    // up null and not keep its old contents.
    data.copy(&byte, 1);
    LogCapture log;
    data.copy(&byte, INT64_MAX);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(log.count(), 1u);
#endif
}

}  // namespace

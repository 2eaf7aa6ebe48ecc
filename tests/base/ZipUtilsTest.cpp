/*
 * Checks lark::ZipUtils from both sides: well-formed zlib, gzip and LKZ buffers must inflate to
 * the exact content, and damaged, oversized or mislabelled ones must give a null buffer, a failure
 * length and a log line. The builders at the top make the input with zlib itself and with a
 * separate cipher, so the engine is not tested against its own code. Most tests pass that input to
 * inflate() or unwrap(), which capture standard output, copy the result and free the engine's
 * buffer. The size limit, the LKZ key and the log forwarder are shared state, so small guard
 * objects set them and put defaults back at scope end.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/LogForwarder.h"
#include "lark/base/ZipUtils.h"
#include "tests/base/LargestAllocation.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

using lark::ZipUtils;
using Bytes = std::vector<unsigned char>;
using Key = std::array<uint32_t, 4>;

// ---- fixtures ----

Bytes sampleContent(size_t size, unsigned seed = 7) {
    // Words from a small vocabulary: compresses like real resource data.
    static const char* words[] = {"sprite ",      "frame ",  "0.5 ", "texture ",
                                  "{\"x\":12}, ", "layer\n", "node "};
    // The standard fixes the output of mt19937, and taking it modulo 7 avoids the distributions,
    // whose results vary between libraries. One seed therefore gives the same content everywhere.
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < size) {
        const char* word = words[random() % 7];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    // Whole words overshoot: for size 10, "sprite " and "frame " make 13 bytes, which are cut to
    // 10.
    out.resize(size);
    return out;
}

// Noise that deflate can hardly shrink, so the stream's length follows the content's length. Tests
// use it where they need to steer the size of the payload.
Bytes randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<unsigned char>(random());
    return out;
}

// Compresses everything in a single deflate call; windowBits also selects the wrapper around the
// data. The checks are EXPECT and not ASSERT because ASSERT can only be used in functions
// returning void.
Bytes deflateWith(const Bytes& content, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the worst case for one call with Z_FINISH. With less room deflate could
    // return Z_OK and leave the stream unfinished.
    Bytes out(deflateBound(&stream, content.size()) + 32);
    stream.next_in = const_cast<Bytef*>(content.data());
    // zlib counts in uInt, so content must stay below 4 GiB.
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// 15 is a 32 KiB window with the zlib wrapper: a 2-byte header in front and a 4-byte Adler-32
// behind.
Bytes zlibStream(const Bytes& content) {
    return deflateWith(content, 15);
}
// Adding 16 makes zlib write a gzip wrapper instead, which ends in a 4-byte CRC-32 and a 4-byte
// length.
Bytes gzipStream(const Bytes& content) {
    return deflateWith(content, 15 + 16);
}

// Appends the low size bytes of value, highest first: 0x0102 with size 2 uses shifts 8 and 0 and
// gives 01 02. The shift has to be signed, since the loop ends when it drops to -8.
void putBigEndian(Bytes& out, uint32_t value, int size) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Lays out the 16-byte header: signature at 0, type at 4, version at 6, reserved at 8, declared
// length at 12, payload from 16. The declared length is a parameter of its own so that a test can
// make it disagree with the payload.
Bytes lkzContainer(const char* signature, uint16_t type, uint16_t version, uint32_t declared,
                   const Bytes& payload) {
    Bytes out(signature, signature + 4);
    putBigEndian(out, type, 2);
    putBigEndian(out, version, 2);
    putBigEndian(out, 0xA5A5A5A5u, 4);  // reserved: must not matter
    putBigEndian(out, declared, 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A container whose header tells the truth about its content; tests that need a wrong field call
// lkzContainer directly.
Bytes plainLkz(const Bytes& content, uint16_t version = 0) {
    return lkzContainer("LKZ!", 0, version, static_cast<uint32_t>(content.size()), zlibStream(content));
}

// The enciphering side, written out here independently of the engine: XXTEA
// over a zero block gives the key stream, which is XORed into the first 512
// little-endian words from offset 12, then into every 64th word.
std::vector<uint32_t> keyStream(const Key& key) {
    std::vector<uint32_t> v(1024, 0);
    const uint32_t n = 1024;
    // z is the word before the current one. The block is treated as a ring, so word 0 starts with
    // the last word as its neighbour.
    uint32_t sum = 0, z = v[n - 1], y;
    // XXTEA runs 6 + 52 / n rounds; with n = 1024 the division gives 0, which leaves 6.
    for (int round = 0; round < 6; ++round) {
        sum += 0x9e3779b9;
        // e shifts the order of the key words for each round. In the first, sum is 0x9e3779b9 and
        // e is 2, so p = 0, 1, 2, 3 use key words 2, 3, 0, 1.
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < n; ++p) {
            // At p = 1023 this wraps to v[0], which has already been changed in this round.
            y = v[(p + 1) % n];
            const uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            // z takes the updated word, so each step depends on the one before and the words can't
            // be computed out of order.
            z = v[p] += mx;
        }
    }
    return v;
}

// Works in place and is its own inverse, being a plain XOR. The range begins at offset 12, so the
// declared length is enciphered along with the payload, while signature, type and version stay
// readable. The container must hold at least 12 bytes, or the unsigned subtraction wraps.
void encipher(Bytes& container, const Key& key) {
    const std::vector<uint32_t> stream = keyStream(key);
    // Rounds down: one to three bytes left over at the end stay as they are.
    const size_t words = (container.size() - 12) / 4;
    size_t k = 0;
    for (size_t i = 0; i < words; ++i) {
        // Past word 511, words 512, 576, 640 and so on are changed. k moves on only for changed
        // words, so word 576 takes stream[513], not stream[576].
        if (i >= 512 && (i - 512) % 64 != 0) continue;
        unsigned char* w = container.data() + 12 + i * 4;
        // Shifts build the value, so the result doesn't depend on the byte order of the host. The
        // casts keep the shift by 24 unsigned.
        uint32_t value = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
        value ^= stream[k];
        k = (k + 1) % 1024;
        for (int b = 0; b < 4; ++b) w[b] = static_cast<unsigned char>(value >> (8 * b));
    }
}

Bytes encipheredLkz(const Bytes& content, const Key& key = Key{}) {
    // The container has to be complete before enciphering, because the range starts inside the
    // header.
    Bytes container = lkzContainer("LKZp", 0, 0, static_cast<uint32_t>(content.size()), zlibStream(content));
    encipher(container, key);
    return container;
}

// ---- result helpers ----

struct Inflated {
    size_t length = 0;
    Bytes bytes;
    // Recorded before the buffer is freed. It tells an empty success, with length 0 and a buffer,
    // from a failure, with length 0 and null.
    bool nullBuffer = true;
    std::string log;
};

// Runs one call and turns its outcome into values. GoogleTest allows one standard output capture
// at a time, so this must not be called while a LogLines object is alive.
Inflated inflate(const Bytes& in, size_t hint = ZipUtils::kDefaultInflateHint) {
    Inflated result;
    unsigned char* out = reinterpret_cast<unsigned char*>(&result);  // must be overwritten
    testing::internal::CaptureStdout();
    result.length = ZipUtils::inflateMemoryWithHint(in.data(), in.size(), &out, hint);
    result.log = testing::internal::GetCapturedStdout();
    result.nullBuffer = out == nullptr;
    if (out) result.bytes.assign(out, out + result.length);
    // The caller owns the buffer and releases it with free. After a failure the pointer is null,
    // which free accepts.
    std::free(out);
    return result;
}

// The length is signed here because LKZ failure is -1, which keeps it apart from empty content
// with length 0.
struct Unwrapped {
    ssize_t length = 0;
    Bytes bytes;
    bool nullBuffer = true;
    std::string log;
};

// largestAllocation: when given, receives the largest block allocated by
// the call itself.
Unwrapped unwrap(const Bytes& in, size_t* largestAllocation = nullptr) {
    Unwrapped result;
    unsigned char* out = reinterpret_cast<unsigned char*>(&result);
    testing::internal::CaptureStdout();
    {
        // The probe is read right after the call, before the copy into result.bytes below, which
        // could otherwise be the largest block.
        lark::test::LargestAllocation probe;
        result.length = ZipUtils::inflateLKZBuffer(in.data(), in.size(), &out);
        if (largestAllocation) *largestAllocation = probe.bytes();
    }
    result.log = testing::internal::GetCapturedStdout();
    result.nullBuffer = out == nullptr;
    // Without the length test, a -1 would form a range that ends before it starts.
    if (out && result.length >= 0) result.bytes.assign(out, out + result.length);
    std::free(out);
    return result;
}

// Collects log lines for loops too long to capture standard output per call.
struct LogLines {
    std::vector<std::string> lines;
    // Captures standard output once for the object's whole life. The forwarder holds this, so the
    // object must stay where it was built until the destructor has removed the forwarder.
    LogLines() {
        testing::internal::CaptureStdout();
        lark::setLogForwarder([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogLines() {
        lark::setLogForwarder(nullptr);
        // Ends the capture and drops the text, as the lines are already stored.
        testing::internal::GetCapturedStdout();
    }
};

// Puts back the default limit, not the one that was in force before, so guards must not be nested.
struct LimitGuard {
    explicit LimitGuard(size_t limit) { ZipUtils::setMaxInflatedSize(limit); }
    ~LimitGuard() { ZipUtils::setMaxInflatedSize(ZipUtils::kDefaultMaxInflatedSize); }
};

// Like LimitGuard, resets to a fixed key instead of the previous one.
struct KeyGuard {
    explicit KeyGuard(const Key& key) { ZipUtils::setLKZKey(key[0], key[1], key[2], key[3]); }
    ~KeyGuard() { ZipUtils::setLKZKey(0, 0, 0, 0); }
};

// ---- recognisers ----

TEST(ZipUtilsTest, RecognisesContainersByTheirFirstBytes) {
    Bytes lkz = plainLkz(sampleContent(100));
    // The header is 16 bytes long, so 15 are refused although the signature is complete.
    EXPECT_TRUE(ZipUtils::isLKZBuffer(lkz.data(), 16));
    EXPECT_FALSE(ZipUtils::isLKZBuffer(lkz.data(), 15));
    // The fourth byte selects the kind: '!' is plain, 'p' is enciphered, and another letter is not
    // recognised.
    lkz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isLKZBuffer(lkz.data(), lkz.size()));
    lkz[3] = 'x';
    EXPECT_FALSE(ZipUtils::isLKZBuffer(lkz.data(), lkz.size()));
    EXPECT_FALSE(ZipUtils::isLKZBuffer(nullptr, 16));

    const unsigned char gzip[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    // The temporary stream lives until the end of the full expression, so the pointer stays valid
    // during the call. A gzip stream has at least 18 bytes, 10 of header and 8 of trailer, so the
    // length given stays inside it.
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzipStream(sampleContent(10)).data(), 18));
}

// ---- zlib / gzip inflation ----

TEST(ZipUtilsTest, ZlibAndGzipStreamsInflateToTheSameBytes) {
    const Bytes content = sampleContent(5000);
    const Inflated fromZlib = inflate(zlibStream(content));
    const Inflated fromGzip = inflate(gzipStream(content));
    EXPECT_EQ(fromZlib.length, content.size());
    EXPECT_EQ(fromZlib.bytes, content);
    EXPECT_EQ(fromGzip.bytes, content);
    EXPECT_EQ(inflate(zlibStream({})).length, 0u);
}

TEST(ZipUtilsTest, OutputBeyondTheHintGrowsToTheExactLength) {
    const Bytes content = sampleContent(700000);
    const Bytes stream = gzipStream(content);
    LimitGuard limit(4 << 20);  // the huge hint is clamped to it
    // 0 and 1 force growth almost from nothing, 699999 is one byte short and 700000 fits exactly.
    // The log must stay empty for each hint, clamped or not.
    for (size_t hint :
         {size_t(0), size_t(1), size_t(4096), size_t(699999), size_t(700000), size_t(1) << 40}) {
        SCOPED_TRACE(hint);
        const Inflated result = inflate(stream, hint);
        EXPECT_EQ(result.length, content.size());
        EXPECT_EQ(result.bytes, content);
        EXPECT_EQ(result.log, "");
    }
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), stream.size(), &out), content.size());
    std::free(out);
}

TEST(ZipUtilsTest, CorruptStreamsFailWithALogLine) {
    const Bytes content = sampleContent(20000);
    const Bytes good = zlibStream(content);
    Bytes badHeader = good;
    // The low four bits name the method, 8 for deflate. 0x79 makes that 9 and also breaks the rule
    // that the two header bytes form a multiple of 31.
    badHeader[0] = 0x79;
    Bytes flipped = good;
    // Bytes 20 to 39 lie beyond the 2-byte header, inside the compressed data.
    for (size_t i = 20; i < 40; ++i) flipped[i] ^= 0x5A;
    Bytes badChecksum = good;
    // The last byte belongs to the Adler-32, so all the content inflates before the damage shows.
    badChecksum.back() ^= 1;
    Bytes badGzipCrc = gzipStream(content);
    // The trailer is four CRC bytes, then four length bytes; counting 6 from the end lands on the
    // third CRC byte.
    badGzipCrc[badGzipCrc.size() - 6] ^= 1;
    Bytes withDictionary;
    {
        z_stream stream{};
        deflateInit(&stream, 9);
        const Bytef dictionary[] = "sprite frame texture";
        // Must come after deflateInit and before the first deflate. The header then says that a
        // preset dictionary is needed, and inflation can't go on without one.
        deflateSetDictionary(&stream, dictionary, sizeof(dictionary));
        withDictionary.resize(deflateBound(&stream, content.size()));
        stream.next_in = const_cast<Bytef*>(content.data());
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = withDictionary.data();
        stream.avail_out = static_cast<uInt>(withDictionary.size());
        deflate(&stream, Z_FINISH);
        withDictionary.resize(stream.total_out);
        deflateEnd(&stream);
    }
    Bytes notCompressed = sampleContent(300);

    for (Bytes* bad : {&badHeader, &flipped, &badChecksum, &badGzipCrc, &withDictionary, &notCompressed}) {
        // A hint of 64 is far below the 20000 bytes of content, so the checksum cases fail only
        // after the buffer has grown, and the grown buffer must not be handed out.
        const Inflated result = inflate(*bad, 64);
        EXPECT_EQ(result.length, 0u);
        EXPECT_TRUE(result.nullBuffer);
        EXPECT_NE(result.log.find("ZipUtils: inflate failed"), std::string::npos) << result.log;
    }
}

// A stream cut anywhere must fail at once instead of growing the buffer.
TEST(ZipUtilsTest, TruncatedStreamsFailInsteadOfGrowing) {
    const Bytes content = sampleContent(8000);
    for (const Bytes& stream : {zlibStream(content), gzipStream(content)}) {
        // A new object per stream, because the line count below is compared with cut.
        LogLines log;
        // Starts at 1, since a length of 0 counts as a missing argument and is tested elsewhere.
        for (size_t cut = 1; cut < stream.size(); ++cut) {
            unsigned char* out = reinterpret_cast<unsigned char*>(&log);
            ASSERT_EQ(ZipUtils::inflateMemoryWithHint(stream.data(), cut, &out, 1), 0u) << cut;
            ASSERT_EQ(out, nullptr) << cut;
            // One line per call: after the call with cut = 5 there must be 5 lines.
            ASSERT_EQ(log.lines.size(), cut) << cut;
            // rfind with position 0 tests whether the line starts with the text.
            ASSERT_EQ(log.lines.back().rfind("ZipUtils: inflate failed", 0), 0u) << log.lines.back();
        }
    }
    const Bytes stream = zlibStream(content);
    // Takes away the 4-byte checksum and the last 6 bytes before it. All the input left is
    // consumed, so both numbers in the message are the same.
    const Inflated cut = inflate(Bytes(stream.begin(), stream.end() - 10));
    EXPECT_EQ(cut.log, "ZipUtils: inflate failed: compressed stream is truncated after " +
                           std::to_string(stream.size() - 10) + " of " + std::to_string(stream.size() - 10) +
                           " bytes\n");
}

// ---- gzip files of several members ----

// Members written by Python's gzip module, joined as `cat a.gz b.gz` would.
const char kGzipMembers[] = R"PY(
import gzip, sys

out = sys.argv[1]
first = b"first member\n" * 5000
second = bytes(range(256)) * 40
a, b, e = (gzip.compress(data, compresslevel=9, mtime=0) for data in (first, second, b""))
files = {
    "two": a + b,
    "with_empty": a + e + b,
    "empty_first": e + a,
    "only_empty": e,
    "garbage": a + b + b"trailing garbage",
    "zeros": a + bytes(7),
    "cut_second": a + b[:-3],
    "bad_second_crc": a + b[:-8] + bytes([b[-8] ^ 1]) + b[-7:],
    "bad_second_method": a + b[:2] + b"\x09" + b[3:],
}
# Python reads the joined members as one file too.
assert gzip.decompress(files["two"]) == first + second
assert gzip.decompress(files["with_empty"]) == first + second
for name, data in files.items():
    with open(out + "/" + name + ".gz", "wb") as f:
        f.write(data)
for name, data in (("first", first), ("second", second)):
    with open(out + "/" + name, "wb") as f:
        f.write(data)
)PY";

TEST(ZipUtilsTest, EveryGzipMemberInflatesInOrder) {
    if (!lark::test::havePython()) GTEST_SKIP() << "python3 is needed";
    lark::test::TempDir dir("gzip-members");
    ASSERT_TRUE(lark::test::runPython(dir, kGzipMembers, {dir.path()}));
    const Bytes first = lark::test::readBytes(dir / "first");
    const Bytes second = lark::test::readBytes(dir / "second");
    ASSERT_FALSE(first.empty());
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());

    // The two magic bytes decide how a tail is treated. Without them, as in "garbage" and "zeros",
    // it is ignored with a log line and the members before it count. With them it is a member that
    // must inflate, and if it fails the whole file fails: "cut_second" doesn't return the intact
    // first member.
    const struct {
        const char* file;
        const Bytes* expected;  // null: the file must fail
        std::string log;        // the whole log, or for failures its start
    } cases[] = {
        {"two", &both, ""},
        {"with_empty", &both, ""},
        {"empty_first", &first, ""},
        {"garbage", &both, "ZipUtils: ignored 16 bytes after the end of the compressed data\n"},
        {"zeros", &first, "ZipUtils: ignored 7 bytes after the end of the compressed data\n"},
        {"cut_second", nullptr, "ZipUtils: inflate failed: compressed stream is truncated"},
        {"bad_second_crc", nullptr, "ZipUtils: inflate failed: incorrect data check"},
        {"bad_second_method", nullptr, "ZipUtils: inflate failed: unknown compression method"},
    };
    for (const auto& c : cases) {
        const Bytes file = lark::test::readBytes(dir / (std::string(c.file) + ".gz"));
        // The small hint makes the buffer grow within and between members; the default is what
        // callers get when they give none.
        for (size_t hint : {size_t(64), ZipUtils::kDefaultInflateHint}) {
            SCOPED_TRACE(std::string(c.file) + " hint " + std::to_string(hint));
            const Inflated result = inflate(file, hint);
            if (c.expected) {
                EXPECT_EQ(result.length, c.expected->size());
                EXPECT_EQ(result.bytes, *c.expected);
                EXPECT_EQ(result.log, c.log);
            } else {
                EXPECT_EQ(result.length, 0u);
                EXPECT_TRUE(result.nullBuffer);
                EXPECT_EQ(result.log.rfind(c.log, 0), 0u) << result.log;
            }
        }
    }
    const Inflated empty = inflate(lark::test::readBytes(dir / "only_empty.gz"));
    EXPECT_EQ(empty.length, 0u);
    // Length 0 alone would also fit a failure, so the buffer has to be there.
    EXPECT_FALSE(empty.nullBuffer);
    EXPECT_EQ(empty.log, "");
}

// Only gzip has members: what follows a zlib stream, or what does not start
// like a member, is never inflated.
TEST(ZipUtilsTest, BytesAfterTheDataAreNotInflated) {
    const Bytes content = sampleContent(3000);
    const Bytes gzip = gzipStream(content);
    const Bytes zlib = zlibStream(content);
    // Takes the first stream by value and extends that copy, leaving gzip and zlib intact for the
    // other cases.
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* what;
        Bytes stream;
        size_t ignored;
    } cases[] = {
        {"zlib, then gzip", join(zlib, gzip), gzip.size()},
        {"zlib, then zlib", join(zlib, zlib), zlib.size()},
        {"gzip, then zlib", join(gzip, zlib), zlib.size()},
        {"gzip, then half a magic number", join(gzip, Bytes{0x1F}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Inflated result = inflate(c.stream);
        EXPECT_EQ(result.bytes, content);
        EXPECT_EQ(result.log, "ZipUtils: ignored " + std::to_string(c.ignored) +
                                  " bytes after the end of the compressed data\n");
    }
}

TEST(ZipUtilsTest, TheSizeLimitHoldsForAllGzipMembersTogether) {
    LimitGuard limit(1 << 20);
    // Four members of 262144 bytes make 1048576, exactly the limit, which is still allowed. A
    // limit applied to each member separately would also let the fifth one through.
    const Bytes quarter = gzipStream(Bytes(256 << 10, 'q'));
    Bytes four;
    for (int i = 0; i < 4; ++i) four.insert(four.end(), quarter.begin(), quarter.end());
    const Inflated exact = inflate(four, 1000);
    EXPECT_EQ(exact.length, size_t(1) << 20);
    EXPECT_EQ(exact.bytes, Bytes(1 << 20, 'q'));
    EXPECT_EQ(exact.log, "");

    Bytes five = four;
    // One more byte brings the total to 1048577. The result is then dropped as a whole, not cut at
    // the limit.
    const Bytes oneMore = gzipStream(Bytes(1, 'q'));
    five.insert(five.end(), oneMore.begin(), oneMore.end());
    const Inflated over = inflate(five, 1000);
    EXPECT_EQ(over.length, 0u);
    EXPECT_TRUE(over.nullBuffer);
    EXPECT_EQ(over.log, "ZipUtils: inflated data exceeds the limit of 1048576 bytes\n");
}

TEST(ZipUtilsTest, InflationStopsAtTheSizeLimit) {
    LimitGuard limit(1 << 20);
    // Equal bytes compress to a tiny stream, so the output size is what meets the limit, not the
    // input size. Reaching the limit exactly is accepted.
    const Inflated exact = inflate(zlibStream(Bytes(1 << 20, 0)), 1000);
    EXPECT_EQ(exact.length, size_t(1) << 20);
    EXPECT_EQ(exact.log, "");

    const Inflated bomb = inflate(zlibStream(Bytes((1 << 20) + 1, 0)), 1000);
    EXPECT_EQ(bomb.length, 0u);
    EXPECT_TRUE(bomb.nullBuffer);
    EXPECT_EQ(bomb.log, "ZipUtils: inflated data exceeds the limit of 1048576 bytes\n");
}

TEST(ZipUtilsTest, MissingArgumentsFailCleanly) {
    const Bytes stream = zlibStream(sampleContent(10));
    // A non-null marker that is never dereferenced; the first call has to replace it with null
    // even though it fails on its arguments.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), 0, &out), 0u);
    EXPECT_EQ(ZipUtils::inflateMemory(stream.data(), stream.size(), nullptr), 0u);
    // LKZ calls report failure as -1, where the plain inflate calls above return 0.
    EXPECT_EQ(ZipUtils::inflateLKZBuffer(nullptr, 20, &out), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
}

// ---- LKZ ----

TEST(ZipUtilsTest, PlainLkzAcceptsVersionsUpTo2AndZlibOnly) {
    const Bytes content = sampleContent(3000);
    for (uint16_t version : {0, 1, 2}) {
        const Unwrapped result = unwrap(plainLkz(content, version));
        EXPECT_EQ(result.length, static_cast<ssize_t>(content.size()));
        EXPECT_EQ(result.bytes, content);
    }
    // Empty content is a success: length 0 with a buffer, against -1 and null for a refusal.
    const Unwrapped empty = unwrap(plainLkz({}));
    EXPECT_EQ(empty.length, 0);
    EXPECT_FALSE(empty.nullBuffer);

    const Bytes plain = plainLkz(content);

    // The accepted versions depend on the signature: version 1 passes with "LKZ!" above but is
    // refused with "LKZp". The "LKZp" payloads here are not enciphered, which doesn't matter
    // because type and version lie before offset 12 and are readable without the key. The last
    // case is one byte shorter than a header.
    const struct {
        Bytes container;
        const char* log;
    } refused[] = {
        {plainLkz(content, 3), "ZipUtils: unsupported LKZ version 3\n"},
        {plainLkz(content, 0xFFFF), "ZipUtils: unsupported LKZ version 65535\n"},
        {lkzContainer("LKZ!", 1, 0, 3000, zlibStream(content)),
         "ZipUtils: unsupported LKZ compression type 1\n"},
        {lkzContainer("LKZp", 0, 1, 3000, zlibStream(content)), "ZipUtils: unsupported LKZ version 1\n"},
        {lkzContainer("LKZp", 2, 0, 3000, zlibStream(content)),
         "ZipUtils: unsupported LKZ compression type 2\n"},
        {Bytes(plain.begin(), plain.begin() + 15), "ZipUtils: not a LKZ buffer (15 bytes)\n"},
    };
    for (const auto& c : refused) {
        const Unwrapped result = unwrap(c.container);
        EXPECT_EQ(result.length, -1);
        EXPECT_TRUE(result.nullBuffer);
        EXPECT_EQ(result.log, c.log);
    }
}

TEST(ZipUtilsTest, LkzContentMustHaveExactlyTheDeclaredLength) {
    const Bytes content = sampleContent(3000);
    const Bytes payload = zlibStream(content);
    // The payload inflates to 3000 bytes in each case. 2999 and 3001 miss by one on either side
    // and get different messages: content running past the claim, or ending before it. The last
    // claim exceeds the default limit of 512 MiB and is refused for that reason.
    const struct {
        uint32_t declared;
        const char* log;
    } cases[] = {
        {2999, "ZipUtils: LKZ content is larger than the 2999 bytes its header declares\n"},
        {0, "ZipUtils: LKZ content is larger than the 0 bytes its header declares\n"},
        {3001, "ZipUtils: LKZ content inflates to 3000 bytes, its header declares 3001\n"},
        {40u << 20, "ZipUtils: LKZ content inflates to 3000 bytes, its header declares 41943040\n"},
        {0xFFFFFFFFu, "ZipUtils: LKZ buffer declares 4294967295 bytes, above the limit of 536870912\n"},
    };
    for (const auto& c : cases) {
        const Unwrapped result = unwrap(lkzContainer("LKZ!", 0, 0, c.declared, payload));
        EXPECT_EQ(result.length, -1);
        EXPECT_TRUE(result.nullBuffer);
        EXPECT_EQ(result.log, c.log);
    }
}

// The header's length is only a claim: memory follows what the payload
// really inflates to, and the claim is still checked against the result.
TEST(ZipUtilsTest, LkzMemoryFollowsWhatInflatesNotWhatTheHeaderClaims) {
    const Bytes tiny = sampleContent(10);
    const Bytes content = sampleContent(3 << 20);
    // Exactly the limit, so the claim itself is allowed and the case fails only on the comparison
    // with the 10 bytes that come out.
    const uint32_t maxDeclared = static_cast<uint32_t>(ZipUtils::kDefaultMaxInflatedSize);
    const struct {
        const char* what;
        const Bytes* content;
        uint32_t declared;
        // Where the content reaches or passes the claim, the bound is the claim plus one byte. The
        // two exaggerated claims must stay within 4 MiB, far below the 512 and 64 MiB in their
        // headers.
        size_t largestAllowed;  // the largest single allocation
        std::string log;        // empty: the content comes back
    } cases[] = {
        {"512 MiB claimed, 10 bytes inflate", &tiny, maxDeclared, 4 << 20,
         "ZipUtils: LKZ content inflates to 10 bytes, its header declares 536870912\n"},
        {"64 MiB claimed, 3 MiB inflate", &content, 64 << 20, 4 << 20,
         "ZipUtils: LKZ content inflates to 3145728 bytes, its header declares 67108864\n"},
        {"2 MiB claimed, 3 MiB inflate", &content, 2 << 20, (2 << 20) + 1,
         "ZipUtils: LKZ content is larger than the 2097152 bytes its header declares\n"},
        {"3 MiB claimed and inflating", &content, 3 << 20, (3 << 20) + 1, ""},
        {"10 bytes claimed and inflating", &tiny, 10, 64 << 10, ""},  // zlib's own window is 32 KiB
    };
    // Without measurement the lengths, bytes and log lines are still checked; only the bounds on
    // memory are left out.
    if (!lark::test::LargestAllocation::available()) {
        std::cout << "[ note ] allocation sizes are measured in sanitizer builds only\n";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t largest = 0;
        const Unwrapped result =
            unwrap(lkzContainer("LKZ!", 0, 2, c.declared, zlibStream(*c.content)), &largest);
        EXPECT_EQ(result.log, c.log);
        if (c.log.empty()) {
            EXPECT_EQ(result.length, static_cast<ssize_t>(c.content->size()));
            EXPECT_EQ(result.bytes, *c.content);
        } else {
            EXPECT_EQ(result.length, -1);
            EXPECT_TRUE(result.nullBuffer);
        }
        if (lark::test::LargestAllocation::available()) {
            // Shows that the probe recorded something; a reading of 0 would pass the upper bound
            // without proving anything.
            EXPECT_GT(largest, 0u);
            EXPECT_LE(largest, c.largestAllowed);
        }
    }
}

TEST(ZipUtilsTest, TruncatedOrCorruptLkzIsRefused) {
    const Bytes whole = plainLkz(sampleContent(8000));
    LogLines log;
    // Starts with a complete header and no payload; shorter cuts are refused as not being LKZ at
    // all. The first pass has cut = 16 and logs the first line, hence cut - 15.
    for (size_t cut = 16; cut < whole.size(); ++cut) {
        unsigned char* out = reinterpret_cast<unsigned char*>(&log);
        ASSERT_EQ(ZipUtils::inflateLKZBuffer(whole.data(), cut, &out), -1) << cut;
        ASSERT_EQ(out, nullptr) << cut;
        ASSERT_EQ(log.lines.size(), cut - 15) << cut;
        ASSERT_EQ(log.lines.back(), "ZipUtils: LKZ content does not inflate: data error\n");
    }
    std::mt19937 random(99);
    for (int round = 0; round < 500; ++round) {
        // Odd rounds are plain and even ones enciphered, so noise is also sent through the
        // deciphering. The payload has 0 to 199 bytes, so a bare header can occur.
        const Bytes container = lkzContainer(round % 2 ? "LKZ!" : "LKZp", 0, 0, random() % 100000,
                                             randomBytes(random() % 200, round));
        unsigned char* out = reinterpret_cast<unsigned char*>(&log);
        ASSERT_EQ(ZipUtils::inflateLKZBuffer(container.data(), container.size(), &out), -1);
        ASSERT_EQ(out, nullptr);
    }
}

TEST(ZipUtilsTest, EncipheredLkzDecodesInACopy) {
    // Sizes chosen so the enciphered part ends on every word boundary
    // residue, plus one long enough to wrap the 1024-word key stream.
    std::vector<Bytes> contents;
    bool residues[4] = {};
    // Keeps the first content found for each residue. 37 is 1 more than a multiple of 4, so while
    // the stream's overhead stays constant each step moves on to the next residue.
    for (size_t size = 1; contents.size() < 4; size += 37) {
        Bytes content = randomBytes(size, static_cast<unsigned>(size));
        // The 4 stands for the declared length, which is enciphered in front of the payload. The
        // residue is the number of trailing bytes left plain.
        const size_t residue = (zlibStream(content).size() + 4) % 4;
        if (!residues[residue]) {
            residues[residue] = true;
            contents.push_back(content);
        }
    }
    // The stream is used up after 1024 enciphered words: 512 in a row, then 512 more at steps of
    // 64. Word 33280, at byte 133132 of the container, is the first to use stream[0] again, and
    // 200000 bytes of noise reach past it.
    contents.push_back(randomBytes(200000, 5));
    contents.push_back(sampleContent(50000));

    for (const Bytes& content : contents) {
        SCOPED_TRACE(content.size());
        const Bytes container = encipheredLkz(content);
        const Bytes original = container;
        const Unwrapped result = unwrap(container);
        EXPECT_EQ(result.length, static_cast<ssize_t>(content.size()));
        EXPECT_EQ(result.bytes, content);
        // Deciphering into the caller's buffer would leave it changed, and a second call on it
        // would then fail.
        EXPECT_EQ(container, original);
    }
}

TEST(ZipUtilsTest, EncipheredLkzNeedsTheKeyItWasMadeWith) {
    const Key custom = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    const Bytes content = sampleContent(12000);
    const Bytes underCustom = encipheredLkz(content, custom);

    // The default key is in force here, so the length and payload decipher to nonsense and the
    // call is refused.
    EXPECT_EQ(unwrap(underCustom).length, -1);
    {
        KeyGuard key(custom);
        const Unwrapped result = unwrap(underCustom);
        EXPECT_EQ(result.bytes, content);
        const Unwrapped wrongKey = unwrap(encipheredLkz(content));
        EXPECT_EQ(wrongKey.length, -1);
        // These are the leading hex digits of the custom key, which must not turn up in the log.
        EXPECT_EQ(wrongKey.log.find("0123"), std::string::npos);
    }
    // The guard has put the default key back. A key stream still cached from the custom key would
    // make this fail.
    EXPECT_EQ(unwrap(encipheredLkz(content)).bytes, content);
}

TEST(ZipUtilsTest, EncipheredLkzDecodesOnManyThreadsAtOnce) {
    KeyGuard key({11, 22, 33, 44});  // a fresh key: every thread races to derive it
    const Bytes content = sampleContent(40000);
    const Bytes container = encipheredLkz(content, {11, 22, 33, 44});
    // One int per thread, so that no two threads write the same element; vector<bool> packs its
    // elements and would not give that.
    std::vector<int> ok(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and, apart from ok, only read.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                unsigned char* out = nullptr;
                const ssize_t length = ZipUtils::inflateLKZBuffer(container.data(), container.size(), &out);
                // The length is compared first, so memcmp is not reached with a null buffer after
                // a failure.
                ok[t] += length == static_cast<ssize_t>(content.size()) &&
                         std::memcmp(out, content.data(), content.size()) == 0;
                std::free(out);
            }
        });
    }
    // The joins come before ok is read and before the guard resets the key, so no thread is still
    // decoding at either point.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 10);
}

}  // namespace

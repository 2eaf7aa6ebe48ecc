/*
 * Inflates zlib and gzip streams of unknown size, and LKZ containers that declare their size and
 * may be enciphered. Plain streams go through a loop that grows its output buffer, while LKZ
 * buffers have their header checked, are deciphered in a copy if needed and then inflate in one
 * call. Both paths obey one process-wide size limit, which bounds what a small input can make them
 * allocate. On success the caller owns the malloc'ed output and must release it with free; on
 * failure the output pointer, if given, is null.
 */
#include "lark/core/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lark/core/LkzCipher.h"
#include "lark/core/Log.h"

namespace lark {
namespace {

// zlib counts in uInt; larger buffers are fed in slices of this size.
constexpr std::size_t kMaxZlibSlice = UINT_MAX;
// 15 window bits, +32: detect a zlib or a gzip header automatically.
constexpr int kAutoDetectWindowBits = 15 + 32;

// A function-local static is initialised on first use, so the limit is valid even when another
// file's static initialiser asks for it. Being atomic, it can be changed while other threads
// inflate.
std::atomic<std::size_t>& maxInflatedSize() {
    static std::atomic<std::size_t> limit{ZipUtils::kDefaultMaxInflatedSize};
    return limit;
}

uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// zlib leaves msg null for some errors, so the generic text for the code stands in.
const char* zlibReason(const z_stream& stream, int code) {
    return stream.msg ? stream.msg : zError(code);
}

}  // namespace

// The length test comes first so that memcmp stays inside the buffer. inflateLKZBuffer also relies
// on it: it reads the first 16 bytes and subtracts header sizes from the length with no check of
// its own.
bool ZipUtils::isLKZBuffer(const unsigned char* buffer, std::size_t length) {
    if (!buffer || length < kLKZHeaderSize) return false;
    return std::memcmp(buffer, "LKZ!", 4) == 0 || std::memcmp(buffer, "LKZp", 4) == 0;
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, std::size_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

std::size_t ZipUtils::inflateMemory(const unsigned char* in, std::size_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

std::size_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                            unsigned char** out, std::size_t outLengthHint) {
    if (!out) {
        log("ZipUtils: inflate called without an output pointer");
        return 0;
    }
    *out = nullptr;
    if (!in || inLength == 0) {
        log("ZipUtils: inflate called without input");
        return 0;
    }

    // Read once, so a change made during the loop does not affect this call. The minimum of 1
    // keeps the first allocation from being empty when the limit is set to 0.
    const std::size_t limit = std::max<std::size_t>(getMaxInflatedSize(), 1);
    // A zero hint would never grow; a hostile one (a map's width x height)
    // must not allocate past the limit.
    std::size_t size = std::min(std::max<std::size_t>(outLengthHint, 1), limit);
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) {
        log("ZipUtils: out of memory for %zu bytes of inflated data", size);
        return 0;
    }

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    int code = inflateInit2(&stream, kAutoDetectWindowBits);
    if (code != Z_OK) {
        log("ZipUtils: cannot start inflating: %s", zlibReason(stream, code));
        std::free(buffer);
        return 0;
    }

    const unsigned char* inEnd = in + inLength;
    stream.next_in = const_cast<Bytef*>(in);
    std::size_t written = 0;
    bool ok = false;
    for (;;) {
        if (written == size) {
            // Output window full: grow by doubling, up to the limit.
            if (size >= limit) {
                log("ZipUtils: inflated data exceeds the limit of %zu bytes", limit);
                break;
            }
            // Comparing with half the limit avoids overflow in the doubling and ends exactly on
            // the limit: with a limit of 100, a buffer of 40 grows to 80 and then to 100.
            const std::size_t grown = size > limit / 2 ? limit : size * 2;
            auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
            // A failed realloc leaves the old block allocated, so buffer keeps its value and is
            // freed after the loop.
            if (!bigger) {
                log("ZipUtils: out of memory for %zu bytes of inflated data", grown);
                break;
            }
            buffer = bigger;
            size = grown;
        }
        // The windows are set anew on each pass, because realloc may have moved the buffer and
        // zlib's counters cover one slice at most. Progress is kept in next_in and written.
        const auto inLeft = static_cast<std::size_t>(inEnd - stream.next_in);
        stream.avail_in = static_cast<uInt>(std::min(inLeft, kMaxZlibSlice));
        stream.next_out = buffer + written;
        stream.avail_out = static_cast<uInt>(std::min(size - written, kMaxZlibSlice));

        code = inflate(&stream, Z_NO_FLUSH);
        written = static_cast<std::size_t>(stream.next_out - buffer);
        if (code == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (code == Z_NEED_DICT) {
            log("ZipUtils: inflate failed: stream needs a preset dictionary");
            break;
        }
        // Z_BUF_ERROR means that no progress was possible with the current windows, which is not
        // fatal; the tests below decide whether to go on.
        if (code != Z_OK && code != Z_BUF_ERROR) {
            log("ZipUtils: inflate failed: %s", zlibReason(stream, code));
            break;
        }
        // Each pass must either fill the output window or use up the input
        // slice; a pass that does neither means the stream ended early.
        if (stream.avail_out == 0) continue;
        if (stream.avail_in == 0 && stream.next_in < inEnd) continue;
        log("ZipUtils: inflate failed: compressed stream is truncated after %zu of %zu bytes",
            static_cast<std::size_t>(stream.next_in - in), inLength);
        break;
    }
    inflateEnd(&stream);

    if (!ok) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    // A valid stream with no content also returns 0, but with the output pointer set, so that
    // pointer tells it apart from a failure.
    return written;
}

// Returns the content size, or -1 on failure, so 0 stands for valid empty content. The numbers are
// big-endian: compression type at byte 4, version at byte 6, declared size at byte 12, with the
// zlib stream from byte 16. Bytes 8 to 11 are not read.
ssize_t ZipUtils::inflateLKZBuffer(const unsigned char* buffer, std::size_t length, unsigned char** out) {
    if (!out) {
        log("ZipUtils: LKZ inflate called without an output pointer");
        return -1;
    }
    *out = nullptr;
    if (!isLKZBuffer(buffer, length)) {
        log("ZipUtils: not a LKZ buffer (%zu bytes)", length);
        return -1;
    }

    const bool enciphered = buffer[3] == 'p';
    const unsigned compressionType = readBigEndian16(buffer + 4);
    const unsigned version = readBigEndian16(buffer + 6);
    if (compressionType != 0) {
        log("ZipUtils: unsupported LKZ compression type %u", compressionType);
        return -1;
    }
    // Enciphered buffers must have version 0; plain ones may have 0, 1 or 2.
    if (enciphered ? version != 0 : version > 2) {
        log("ZipUtils: unsupported LKZ version %u", version);
        return -1;
    }

    // The enciphered part is deciphered in a copy: callers may hold the
    // bytes in a cache or read-only mapping.
    const unsigned char* body = buffer + 12;
    const std::size_t bodyLength = length - 12;
    unsigned char* deciphered = nullptr;
    if (enciphered) {
        deciphered = static_cast<unsigned char*>(std::malloc(bodyLength));
        if (!deciphered) {
            log("ZipUtils: out of memory deciphering a LKZ buffer of %zu bytes", length);
            return -1;
        }
        std::memcpy(deciphered, body, bodyLength);
        LkzCipher::decipher(deciphered, bodyLength);
        body = deciphered;
    }

    // The declared size lies inside the enciphered part, so it can be read only after deciphering.
    // It is checked against the limit before it decides an allocation.
    const uint32_t declared = readBigEndian32(body);
    const std::size_t limit = getMaxInflatedSize();
    if (declared > limit) {
        log("ZipUtils: LKZ buffer declares %u bytes, above the limit of %zu", declared, limit);
        std::free(deciphered);
        return -1;
    }
    // One spare byte tells content longer than declared apart from a stream
    // that merely lacks its trailer once the declared size is reached.
    auto* content = static_cast<unsigned char*>(std::malloc(std::size_t(declared) + 1));
    if (!content) {
        log("ZipUtils: out of memory for %u bytes of LKZ content", declared);
        std::free(deciphered);
        return -1;
    }

    // With 100 bytes declared, zlib gets room for 101. Content of 100 bytes passes, 101 is caught
    // by the size comparison, and anything longer ends in Z_BUF_ERROR.
    uLongf inflated = uLongf(declared) + 1;
    const int code = uncompress(content, &inflated, body + 4, static_cast<uLong>(bodyLength - 4));
    // The input is no longer needed, whatever the result. For a plain buffer this pointer is null,
    // which free ignores.
    std::free(deciphered);
    if (code == Z_BUF_ERROR || (code == Z_OK && inflated > declared)) {
        log("ZipUtils: LKZ content is larger than the %u bytes its header declares", declared);
    } else if (code != Z_OK) {
        log("ZipUtils: LKZ content does not inflate: %s", zError(code));
    } else if (inflated != declared) {
        log("ZipUtils: LKZ content inflates to %lu bytes, its header declares %u",
            static_cast<unsigned long>(inflated), declared);
    } else {
        *out = content;
        return static_cast<ssize_t>(declared);
    }
    std::free(content);
    return -1;
}

void ZipUtils::setMaxInflatedSize(std::size_t bytes) {
    maxInflatedSize().store(bytes);
}

std::size_t ZipUtils::getMaxInflatedSize() {
    return maxInflatedSize().load();
}

// The key matters only for buffers marked "LKZp"; plain ones never reach the cipher.
void ZipUtils::setLKZKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3) {
    LkzCipher::setKey({part0, part1, part2, part3});
}

}  // namespace lark

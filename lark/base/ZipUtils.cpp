#include "lark/base/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "lark/base/LkzCipher.h"
#include "lark/base/Log.h"
#include "lark/base/ZlibInflater.h"

namespace lark {
namespace {

// First block of LKZ content; it then doubles as data inflates, so a header
// that lies about the size costs no more than what really inflates.
constexpr std::size_t kLKZFirstBlock = std::size_t(1) << 20;
// 15 window bits, +32: detect a zlib or a gzip header automatically.
constexpr int kAutoDetectWindowBits = 15 + 32;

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

// Logs why a stream of inflateMemoryWithHint stopped, unless it simply
// ended; true when it did. `used` counts the input up to where it stopped.
bool reportStreamEnd(ZlibInflater::Status status, const ZlibInflater& inflater, std::size_t used,
                     std::size_t inLength, std::size_t limit) {
    switch (status) {
        case ZlibInflater::Status::Ended:
            return true;
        case ZlibInflater::Status::OverCap:
            log("ZipUtils: inflated data exceeds the limit of %zu bytes", limit);
            break;
        case ZlibInflater::Status::Truncated:
            log("ZipUtils: inflate failed: compressed stream is truncated after %zu of %zu bytes", used,
                inLength);
            break;
        case ZlibInflater::Status::Corrupt:
            log("ZipUtils: inflate failed: %s", inflater.reason());
            break;
        case ZlibInflater::Status::NeedsDictionary:
            log("ZipUtils: inflate failed: stream needs a preset dictionary");
            break;
        case ZlibInflater::Status::OutOfMemory:
            log("ZipUtils: out of memory for %zu bytes of inflated data", inflater.requested());
            break;
        case ZlibInflater::Status::CannotStart:
            log("ZipUtils: cannot start inflating: %s", inflater.reason());
            break;
    }
    return false;
}

// The reasons match those of zlib's one-shot uncompress, which LKZ content
// was once inflated with: a cut stream or one needing a dictionary is a
// data error.
void reportLkzFailure(ZlibInflater::Status status, const ZlibInflater& inflater, uint32_t declared) {
    switch (status) {
        case ZlibInflater::Status::Ended:
            if (inflater.size() > declared) {
                log("ZipUtils: LKZ content is larger than the %u bytes its header declares", declared);
            } else {
                log("ZipUtils: LKZ content inflates to %zu bytes, its header declares %u", inflater.size(),
                    declared);
            }
            break;
        case ZlibInflater::Status::OverCap:
            log("ZipUtils: LKZ content is larger than the %u bytes its header declares", declared);
            break;
        case ZlibInflater::Status::Corrupt:
            log("ZipUtils: LKZ content does not inflate: %s", zError(inflater.zlibCode()));
            break;
        case ZlibInflater::Status::OutOfMemory:
            log("ZipUtils: out of memory for %zu bytes of LKZ content", inflater.requested());
            break;
        case ZlibInflater::Status::CannotStart:
            log("ZipUtils: LKZ content does not inflate: %s", inflater.reason());
            break;
        case ZlibInflater::Status::Truncated:
        case ZlibInflater::Status::NeedsDictionary:
            log("ZipUtils: LKZ content does not inflate: %s", zError(Z_DATA_ERROR));
            break;
    }
}

}  // namespace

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

namespace {

std::size_t callLimit(std::size_t limit) {
    const std::size_t most = ZipUtils::getMaxInflatedSize();
    return limit != 0 && limit < most ? limit : most;
}

}  // namespace

std::size_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                            unsigned char** out, std::size_t outLengthHint,
                                            std::size_t callerLimit) {
    if (!out) {
        log("ZipUtils: inflate called without an output pointer");
        return 0;
    }
    *out = nullptr;
    if (!in || inLength == 0) {
        log("ZipUtils: inflate called without input");
        return 0;
    }

    // A zero hint would never grow; a hostile one (a map's width x height)
    // must not allocate past the limit. The limit holds for all gzip
    // members together.
    const std::size_t limit = std::max<std::size_t>(callLimit(callerLimit), 1);
    ZlibInflater inflater(kAutoDetectWindowBits, outLengthHint, limit);
    // A gzip file may hold several members one after another (what `cat
    // a.gz b.gz` makes); like gzip, inflate them all and join their output.
    const bool gzip = isGZipBuffer(in, inLength);
    std::size_t used = 0;
    do {
        const ZlibInflater::Status status = inflater.inflateStream(in + used, inLength - used);
        used += inflater.consumed();
        if (!reportStreamEnd(status, inflater, used, inLength, limit)) return 0;
    } while (gzip && isGZipBuffer(in + used, inLength - used));
    // Bytes that do not start another member (padding, garbage) hold no
    // data; gzip and zlib's own file reader pass over them too. Everything
    // before them has been checked against its CRC and length.
    if (used < inLength) {
        log("ZipUtils: ignored %zu bytes after the end of the compressed data", inLength - used);
    }
    *out = inflater.release();
    return inflater.size();
}

ssize_t ZipUtils::inflateLKZBuffer(const unsigned char* buffer, std::size_t length, unsigned char** out,
                                   std::size_t callerLimit) {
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

    const uint32_t declared = readBigEndian32(body);
    const std::size_t limit = callLimit(callerLimit);
    if (declared > limit) {
        log("ZipUtils: LKZ buffer declares %u bytes, above the limit of %zu", declared, limit);
        std::free(deciphered);
        return -1;
    }
    // The declared size is only a claim: memory grows with what actually
    // inflates, up to one spare byte past the claim, which tells content
    // longer than declared apart from a stream that merely lacks its trailer
    // once the declared size is reached.
    const std::size_t cap = std::size_t(declared) + 1;
    ZlibInflater inflater(MAX_WBITS, std::min(cap, kLKZFirstBlock), cap);
    const ZlibInflater::Status status = inflater.inflateStream(body + 4, bodyLength - 4);
    std::free(deciphered);
    if (status == ZlibInflater::Status::Ended && inflater.size() == declared) {
        *out = inflater.release();
        return static_cast<ssize_t>(declared);
    }
    reportLkzFailure(status, inflater, declared);
    return -1;
}

void ZipUtils::setMaxInflatedSize(std::size_t bytes) {
    maxInflatedSize().store(bytes);
}

std::size_t ZipUtils::getMaxInflatedSize() {
    return maxInflatedSize().load();
}

void ZipUtils::setLKZKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3) {
    LkzCipher::setKey({part0, part1, part2, part3});
}

}  // namespace lark

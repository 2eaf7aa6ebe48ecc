// Unwraps compressed resource bytes in memory: zlib and gzip streams, and the
// engine's LKZ container.
//
// LKZ layout (big-endian): "LKZ!" (plain) or "LKZp" (enciphered) signature,
// 16-bit compression type (0 = zlib), 16-bit version, 4 reserved bytes, the
// 32-bit uncompressed length, then one zlib stream. In "LKZp" everything
// from the length field on is enciphered (see LkzCipher).
//
// Output buffers come from malloc and belong to the caller (free), so they
// can be handed on without copying. Everything here may run on any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace lark {

class ZipUtils {
public:
    static constexpr std::size_t kLKZHeaderSize = 16;
    static constexpr std::size_t kDefaultInflateHint = 262144;
    // Far above any texture or map the engine loads; protects against
    // streams (or LKZ headers) that claim absurd sizes.
    static constexpr std::size_t kDefaultMaxInflatedSize = std::size_t(512) << 20;

    static bool isLKZBuffer(const unsigned char* buffer, std::size_t length);
    static bool isGZipBuffer(const unsigned char* buffer, std::size_t length);

    // Returns the uncompressed length and a malloc'd buffer holding it in
    // `out`, or -1 with `out` null. The payload must inflate to exactly the
    // length its header declares; memory grows with what inflates, not with
    // that claim. The caller's bytes are never modified. A `limit` other
    // than 0 lowers the bound of getMaxInflatedSize for this call.
    static ssize_t inflateLKZBuffer(const unsigned char* buffer, std::size_t length, unsigned char** out,
                                    std::size_t limit = 0);

    // Inflates a zlib or gzip stream (detected from its header); every member
    // of a gzip file made of several, joined. Returns the inflated length and
    // a malloc'd buffer (possibly larger) in `out`, or 0 with `out` null when
    // the data is corrupt, truncated or too large. Bytes after the data that
    // do not start another gzip member are ignored, with a log line.
    static std::size_t inflateMemory(const unsigned char* in, std::size_t inLength, unsigned char** out);
    // `limit`, when not 0, lowers the bound of getMaxInflatedSize for this
    // call (a caller that knows how much its content can be).
    static std::size_t inflateMemoryWithHint(const unsigned char* in, std::size_t inLength,
                                             unsigned char** out, std::size_t outLengthHint,
                                             std::size_t limit = 0);

    // Upper bound on what any of the inflate calls may produce.
    static void setMaxInflatedSize(std::size_t bytes);
    static std::size_t getMaxInflatedSize();

    // Key of enciphered containers; all four parts are zero until set.
    static void setLKZKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
};

}  // namespace lark

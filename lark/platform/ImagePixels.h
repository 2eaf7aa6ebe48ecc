// The decoded content of an image: pixels or compressed mipmap levels, their
// size and format, and who frees which block.
//
// Every decoder of lark::Image (PNG, JPEG, TIFF, WebP, TGA and the PVR, PKM,
// DDS and KTX containers) fills one of these. Blocks come from malloc. When
// the levels were decoded in software into blocks of their own ("unpacked"),
// each level owns its block and `data` points at level 0; otherwise `data`
// owns one block and the levels point into it.
//
// Also holds the limits every decoder applies from the header, before
// decoding or allocating, so a forged header cannot ask for gigabytes: the
// size per side here, the one-image limit and what the engine's textures
// leave in TextureMemory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/platform/PixelFormat.h"

namespace lark {

struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// Decoders refuse images wider or taller than this (the largest texture the
// GL drivers in use accept), and decoded blocks larger than the one-image
// limit (TextureMemory::getImageLimit).
constexpr uint32_t kMaxImageDimension = 16384;

constexpr int kMaxMipmapLevels = 16;

class ImagePixels {
public:
    ImagePixels() = default;
    ~ImagePixels() { release(); }
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;

    // Frees what is owned and returns to the empty state.
    void release();

    // Replaces `data` with a new block of `bytes` bytes (zero-filled on
    // request); false, with a log line naming the codec, when the size is
    // over the one-image limit or the allocation fails.
    bool allocate(uint64_t bytes, bool zeroFill, const char* codec);

    // Frees `data` only (the compressed copy a software decode replaces).
    void releaseData();

    // Takes `block` as the next software-decoded level, owned from now on,
    // and marks the image unpacked. `data` must not own a block then: the
    // decoder keeps the compressed copy to itself while it decodes.
    void addUnpackedLevel(unsigned char* block, int len);

    // After the last unpacked level: data and dataLen describe level 0.
    void useLevelZeroAsData();

    // True when width x height pixels of bytesPerPixel bytes stay within the
    // size per side and the one-image limit; logs why not otherwise.
    static bool fitsLimits(uint64_t width, uint64_t height, uint64_t bytesPerPixel, const char* codec);
    // What a decoder asks from the header before it decodes: fitsLimits for
    // the size, and `bytes` decoded (all levels) within what the textures
    // leave (TextureMemory::admitsImage), refused with one line naming
    // `source`.
    bool admits(uint64_t width, uint64_t height, uint64_t bytes, const char* codec) const;

    unsigned char* data = nullptr;
    ssize_t dataLen = 0;
    int width = 0;
    int height = 0;
    bool unpacked = false;
    PixelFormat renderFormat = PixelFormat::NONE;
    MipmapInfo mipmaps[kMaxMipmapLevels];
    int numberOfMipmaps = 0;
    bool hasPremultipliedAlpha = false;
    // The file the image is decoded from, for the limits' log lines; empty
    // for bytes in memory. Kept by release.
    std::string source;
    // When not 0, the most bytes the image may decode to (Image's
    // setDecodedLimit); admits refuses more. Kept by release.
    uint64_t decodedLimit = 0;
};

}  // namespace lark

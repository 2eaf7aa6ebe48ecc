/*
 * Turns 8-bit pixels into another layout, one whole pixel at a time, without changing the input.
 * convert picks a family by source format; the family checks its arguments with usable and picks a
 * lambda by target format; repack allocates the output and runs the lambda over the pixels. Given
 * valid output pointers, a call that cannot or need not convert ends in keep, so callers must go
 * by the returned format and not by the one they asked for. The routines share no state.
 */
#include "lark/renderer/PixelConversions.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"

namespace lark {
namespace pixelconv {
namespace {

// The weights add up to 1000, so a grey pixel keeps its value and white stays 255. The 500 rounds
// to the nearest integer: pure red gives (299 * 255 + 500) / 1000 = 76. The largest sum is 255500,
// well inside unsigned.
inline uint8_t luminance(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Copying the bytes avoids writing a uint16_t through a byte pointer, so out needs no particular
// alignment. The word must already fit 16 bits, since the cast drops higher ones.
inline void store16(unsigned char* out, unsigned word) {
    const uint16_t value = static_cast<uint16_t>(word);
    std::memcpy(out, &value, sizeof value);  // native byte order, as GL reads it
}

// Low bits are cut off, not rounded, so a red of 7 becomes 0. For (255, 128, 0) the fields are 31,
// 32 and 0, which gives 0xFC00. Arguments must be 0 to 255, or a field would spill into its
// neighbour.
inline unsigned rgb565(unsigned r, unsigned g, unsigned b) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

// Keeps the high four bits of each channel, red in the top nibble and alpha in the lowest: (255,
// 128, 0, 255) becomes 0xF80F.
inline unsigned rgba4444(unsigned r, unsigned g, unsigned b, unsigned a) {
    return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
}

// Alpha shrinks to its top bit, so 127 becomes transparent and 128 opaque. Green has five bits
// here, not the six of rgb565; opaque red is 0xF801.
inline unsigned rgb5a1(unsigned r, unsigned g, unsigned b, unsigned a) {
    return ((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7);
}

// Hands the input back untouched: the caller uploads it in its own format.
PixelFormat keep(unsigned char* data, ssize_t dataLen, PixelFormat source, unsigned char** outData,
                 ssize_t* outDataLen) {
    *outData = data;
    *outDataLen = dataLen;
    // The output now aliases the input and no buffer was made. A caller that frees both must
    // compare the pointers first, or it frees the same memory twice.
    return source;
}

// Allocates the output for every whole input pixel and runs `pixel` over
// them; a failed allocation keeps the input.
template <size_t InBpp, size_t OutBpp, typename PixelFn>
PixelFormat repack(unsigned char* data, ssize_t dataLen, PixelFormat source, PixelFormat target,
                   unsigned char** outData, ssize_t* outDataLen, PixelFn pixel) {
    // The division rounds down: 10 bytes of RGB888 are 3 pixels, and the last byte is never read.
    const size_t pixels = static_cast<size_t>(dataLen) / InBpp;
    // The output length is reported as a signed ssize_t, so the product must fit that type.
    // Dividing the limit tests this without overflowing; it matters where pixels grow, as from I8
    // to RGBA8888, which needs four times the bytes.
    if (pixels > static_cast<size_t>(SSIZE_MAX) / OutBpp) {
        log("Texture2D: %zd bytes of pixels are too many to convert", dataLen);
        return keep(data, dataLen, source, outData, outDataLen);
    }
    const size_t outLen = pixels * OutBpp;
    // Never malloc(0): an empty conversion still yields a buffer to free.
    auto* out = static_cast<unsigned char*>(std::malloc(outLen > 0 ? outLen : 1));
    // Running out of memory is not fatal: the caller gets its own pixels back with the source
    // format.
    if (out == nullptr) {
        log("Texture2D: out of memory converting %zu pixels", pixels);
        return keep(data, dataLen, source, outData, outDataLen);
    }
    const unsigned char* in = data;
    unsigned char* o = out;
    // The two pointers advance by their own pixel sizes, so a lambda must read at most InBpp bytes
    // and write exactly OutBpp. An output byte it leaves out would stay uninitialised, as malloc
    // does not clear the buffer.
    for (size_t i = 0; i < pixels; ++i, in += InBpp, o += OutBpp) {
        pixel(in, o);
    }
    *outData = out;
    *outDataLen = static_cast<ssize_t>(outLen);
    // Only this return hands over a new buffer, which the caller must release with free.
    return target;
}

// Rejects what no conversion can work on; true when the call may go on.
bool usable(const char* family, unsigned char* data, ssize_t dataLen, PixelFormat source,
            unsigned char** outData, ssize_t* outDataLen, PixelFormat* result) {
    // The one rejection that stores no output, because at least one of the pointers to store
    // through is null.
    if (outData == nullptr || outDataLen == nullptr) {
        log("Texture2D::%s: no place for the output", family);
        *result = source;
        return false;
    }
    // Null data with length 0 passes and converts to an empty buffer. Negative lengths must stop
    // here: repack casts the length to size_t, where -1 would become a huge count.
    if ((data == nullptr && dataLen != 0) || dataLen < 0) {
        log("Texture2D::%s: invalid pixel data (%zd bytes)", family, dataLen);
        *result = keep(data, dataLen, source, outData, outDataLen);
        return false;
    }
    return true;
}

}  // namespace

PixelFormat convert(unsigned char* data, ssize_t dataLen, PixelFormat originFormat, PixelFormat format,
                    unsigned char** outData, ssize_t* outDataLen) {
    // Left uninitialised on purpose: usable sets it whenever it returns false, and it is read only
    // then.
    PixelFormat result;
    if (!usable("convertPixelData", data, dataLen, originFormat, outData, outDataLen, &result)) {
        return result;
    }
    // AUTO asks for no particular target, so the pixels stay as they are and the origin format is
    // returned.
    if (format == originFormat || format == PixelFormat::AUTO) {
        return keep(data, dataLen, originFormat, outData, outDataLen);
    }
    // Each family checks the arguments again, since it can also be called directly.
    switch (originFormat) {
        case PixelFormat::I8:
            return fromI8(data, dataLen, format, outData, outDataLen);
        case PixelFormat::AI88:
            return fromAI88(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGB888:
            return fromRGB888(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGBA8888:
            return fromRGBA8888(data, dataLen, format, outData, outDataLen);
        // Other source formats, such as the 16-bit ones, have no family here and come back
        // unconverted.
        default:
            return keep(data, dataLen, originFormat, outData, outDataLen);
    }
}

// One intensity byte fills all colour channels, and targets with alpha become opaque: 128 turns
// into 128, 128, 128, 255 in RGBA8888.
PixelFormat fromI8(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                   ssize_t* outDataLen) {
    constexpr PixelFormat kSource = PixelFormat::I8;
    PixelFormat result;
    if (!usable("convertFromI8", data, dataLen, kSource, outData, outDataLen, &result)) {
        return result;
    }
    switch (format) {
        case PixelFormat::RGBA8888:
            return repack<1, 4>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = out[1] = out[2] = in[0];
                                    out[3] = 255;
                                });
        case PixelFormat::RGB888:
            return repack<1, 3>(
                data, dataLen, kSource, format, outData, outDataLen,
                [](const unsigned char* in, unsigned char* out) { out[0] = out[1] = out[2] = in[0]; });
        case PixelFormat::RGB565:
            return repack<1, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // An intensity of 200 gives the fields 25, 50 and 25, or
                                    // 0xCE59.
                                    store16(out, rgb565(in[0], in[0], in[0]));
                                });
        case PixelFormat::AI88:
            return repack<1, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = in[0];
                                    out[1] = 255;
                                });
        case PixelFormat::RGBA4444:
            return repack<1, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // The constant 255 sets the low nibble to F, so 200 becomes
                                    // 0xCCCF.
                                    store16(out, rgba4444(in[0], in[0], in[0], 255));
                                });
        case PixelFormat::RGB5A1:
            return repack<1, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // Here the constant 255 sets the single alpha bit, so 200
                                    // becomes 0xCE73.
                                    store16(out, rgb5a1(in[0], in[0], in[0], 255));
                                });
        default:  // I8 itself, and A8: an intensity image has no alpha to give
            return keep(data, dataLen, kSource, outData, outDataLen);
    }
}

// Byte 0 of each pixel is the intensity and byte 1 the alpha; the lambdas below depend on that
// order. Targets without alpha drop byte 1 and do not scale the colour by it.
PixelFormat fromAI88(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                     ssize_t* outDataLen) {
    constexpr PixelFormat kSource = PixelFormat::AI88;
    PixelFormat result;
    if (!usable("convertFromAI88", data, dataLen, kSource, outData, outDataLen, &result)) {
        return result;
    }
    switch (format) {
        case PixelFormat::RGBA8888:
            return repack<2, 4>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = out[1] = out[2] = in[0];
                                    out[3] = in[1];
                                });
        case PixelFormat::RGB888:
            return repack<2, 3>(
                data, dataLen, kSource, format, outData, outDataLen,
                [](const unsigned char* in, unsigned char* out) { out[0] = out[1] = out[2] = in[0]; });
        case PixelFormat::RGB565:
            return repack<2, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    store16(out, rgb565(in[0], in[0], in[0]));
                                });
        // A8 and I8 each keep one half of the pixel: (200, 64) gives 64 for A8 and 200 for I8.
        case PixelFormat::A8:
            return repack<2, 1>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) { out[0] = in[1]; });
        case PixelFormat::I8:
            return repack<2, 1>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) { out[0] = in[0]; });
        case PixelFormat::RGBA4444:
            return repack<2, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // The pixel (200, 64) becomes 0xCCC4, keeping the alpha's high
                                    // four bits.
                                    store16(out, rgba4444(in[0], in[0], in[0], in[1]));
                                });
        case PixelFormat::RGB5A1:
            return repack<2, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // An alpha of 64 is below 128, so (200, 64) ends up fully
                                    // transparent as 0xCE72.
                                    store16(out, rgb5a1(in[0], in[0], in[0], in[1]));
                                });
        // AI88 itself and targets not listed above keep the input.
        default:
            return keep(data, dataLen, kSource, outData, outDataLen);
    }
}

// The source has no alpha, so RGBA8888, AI88 and the 16-bit targets with alpha get 255, fully
// opaque.
PixelFormat fromRGB888(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                       ssize_t* outDataLen) {
    constexpr PixelFormat kSource = PixelFormat::RGB888;
    PixelFormat result;
    if (!usable("convertFromRGB888", data, dataLen, kSource, outData, outDataLen, &result)) {
        return result;
    }
    switch (format) {
        case PixelFormat::RGBA8888:
            return repack<3, 4>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = in[0];
                                    out[1] = in[1];
                                    out[2] = in[2];
                                    out[3] = 255;
                                });
        case PixelFormat::RGB565:
            return repack<3, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    store16(out, rgb565(in[0], in[1], in[2]));
                                });
        case PixelFormat::A8:  // no alpha in the source: its luminance stands in
        // Both targets get the same bytes; only the returned format tells them apart.
        case PixelFormat::I8:
            return repack<3, 1>(
                data, dataLen, kSource, format, outData, outDataLen,
                [](const unsigned char* in, unsigned char* out) { out[0] = luminance(in[0], in[1], in[2]); });
        case PixelFormat::AI88:
            return repack<3, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // Pure red becomes the byte pair 76, 255.
                                    out[0] = luminance(in[0], in[1], in[2]);
                                    out[1] = 255;
                                });
        case PixelFormat::RGBA4444:
            return repack<3, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    store16(out, rgba4444(in[0], in[1], in[2], 255));
                                });
        case PixelFormat::RGB5A1:
            return repack<3, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    store16(out, rgb5a1(in[0], in[1], in[2], 255));
                                });
        default:
            return keep(data, dataLen, kSource, outData, outDataLen);
    }
}

// Colour and alpha are handled separately: no target multiplies or divides the colour by alpha.
// Where alpha is dropped, a transparent pixel therefore shows its stored colour.
PixelFormat fromRGBA8888(unsigned char* data, ssize_t dataLen, PixelFormat format, unsigned char** outData,
                         ssize_t* outDataLen) {
    constexpr PixelFormat kSource = PixelFormat::RGBA8888;
    PixelFormat result;
    if (!usable("convertFromRGBA8888", data, dataLen, kSource, outData, outDataLen, &result)) {
        return result;
    }
    switch (format) {
        case PixelFormat::RGB888:
            return repack<4, 3>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = in[0];
                                    out[1] = in[1];
                                    out[2] = in[2];
                                });
        case PixelFormat::RGB565:
            return repack<4, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    store16(out, rgb565(in[0], in[1], in[2]));
                                });
        // Takes the real alpha byte, unlike fromRGB888, which has to use luminance for A8.
        case PixelFormat::A8:
            return repack<4, 1>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) { out[0] = in[3]; });
        // Alpha plays no part, so a fully transparent red still gives 76.
        case PixelFormat::I8:
            return repack<4, 1>(
                data, dataLen, kSource, format, outData, outDataLen,
                [](const unsigned char* in, unsigned char* out) { out[0] = luminance(in[0], in[1], in[2]); });
        case PixelFormat::AI88:
            return repack<4, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    out[0] = luminance(in[0], in[1], in[2]);
                                    out[1] = in[3];
                                });
        case PixelFormat::RGBA4444:
            return repack<4, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // The pixel (255, 128, 0, 64) becomes 0xF804.
                                    store16(out, rgba4444(in[0], in[1], in[2], in[3]));
                                });
        case PixelFormat::RGB5A1:
            return repack<4, 2>(data, dataLen, kSource, format, outData, outDataLen,
                                [](const unsigned char* in, unsigned char* out) {
                                    // The same pixel becomes 0xFC00 here, as its alpha of 64 falls
                                    // below 128; with an alpha of 200 it would be 0xFC01.
                                    store16(out, rgb5a1(in[0], in[1], in[2], in[3]));
                                });
        // RGBA8888 itself and targets not listed above keep the input.
        default:
            return keep(data, dataLen, kSource, outData, outDataLen);
    }
}

}  // namespace pixelconv
}  // namespace lark

#include "lark/platform/S3tcDecoder.h"

#include "lark/platform/BlockCompression.h"

namespace lark {
namespace {

// RGB565 widened to packed red, green, blue bytes (byte 0 red).
inline uint32_t expand565(uint32_t c) {
    const uint32_t red = ((c >> 11) & 0x1F) << 3;
    const uint32_t green6 = (c >> 5) & 0x3F;
    const uint32_t green = (green6 << 2) | (green6 >> 4);
    const uint32_t blue = (c & 0x1F) << 3;
    return red | (green << 8) | (blue << 16);
}

// One 8-byte colour block; alpha (already in byte 3, or 0) is added in.
void decodeColour(const unsigned char* block, bool dxt1, const uint32_t alpha[16], uint32_t pixels[16]) {
    const uint32_t c0 = blocks::readLE16(block);
    const uint32_t c1 = blocks::readLE16(block + 2);
    const uint32_t baseAlpha = dxt1 ? 0xFF000000u : 0u;
    const uint32_t colour0 = expand565(c0);
    const uint32_t colour1 = expand565(c1);
    uint32_t colours[4];
    colours[0] = colour0 | baseAlpha;
    colours[1] = colour1 | baseAlpha;
    if (!dxt1 || c0 > c1) {
        colours[2] = blocks::blendTwoThirds(colour0, colour1) | baseAlpha;
        colours[3] = blocks::blendTwoThirds(colour1, colour0) | baseAlpha;
    } else {
        // Three-colour form: the midpoint, and transparent black.
        colours[2] = ((((colour0 & 0xFF00FF) + (colour1 & 0xFF00FF)) >> 1) & 0xFF00FF) |
                     ((((colour0 & 0xFF00) + (colour1 & 0xFF00)) >> 1) & 0xFF00) | baseAlpha;
        colours[3] = 0;
    }
    const uint32_t indices = blocks::readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = colours[(indices >> (2 * i)) & 3] | (alpha[i] << 24);
    }
}

}  // namespace

bool s3tcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width, uint32_t height,
                S3tcVariant variant) {
    switch (variant) {
        case S3tcVariant::DXT1:
            return blocks::walk("S3TC", in, inLength, out, width, height, 8,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    static const uint32_t kNoAlpha[16] = {};
                                    decodeColour(block, true, kNoAlpha, pixels);
                                });
        case S3tcVariant::DXT3:
            return blocks::walk("S3TC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    uint32_t alpha[16];
                                    blocks::decodeExplicitAlpha(block, alpha);
                                    decodeColour(block + 8, false, alpha, pixels);
                                });
        case S3tcVariant::DXT5:
            return blocks::walk("S3TC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    uint32_t alpha[16];
                                    blocks::decodeInterpolatedAlpha(block, alpha);
                                    decodeColour(block + 8, false, alpha, pixels);
                                });
    }
    log("S3TC: unknown variant %d", static_cast<int>(variant));
    return false;
}

}  // namespace lark

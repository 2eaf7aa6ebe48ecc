#include "lark/platform/AtitcDecoder.h"

#include "lark/platform/BlockCompression.h"

namespace lark {
namespace {

// c0 is 1:5:5:5 (bit 15 the mode); its middle field widens to 6 bits.
inline uint32_t expandColour0(uint32_t c) {
    const uint32_t byte0 = (c & 0x1F) << 3;
    const uint32_t byte1 = (((c >> 4) & 0x3F) << 2) | ((c >> 8) & 3);
    const uint32_t byte2 = ((c >> 10) & 0x1F) << 3;
    return byte0 | (byte1 << 8) | (byte2 << 16);
}

// c1 is 5:6:5.
inline uint32_t expandColour1(uint32_t c) {
    const uint32_t byte0 = (c & 0x1F) << 3;
    const uint32_t middle = (c >> 5) & 0x3F;
    const uint32_t byte1 = (middle << 2) | (middle >> 4);
    const uint32_t byte2 = ((c >> 11) & 0x1F) << 3;
    return byte0 | (byte1 << 8) | (byte2 << 16);
}

void decodeColour(const unsigned char* block, uint32_t baseAlpha, const uint32_t alpha[16],
                  uint32_t pixels[16]) {
    const uint32_t c0 = blocks::readLE16(block);
    const uint32_t c1 = blocks::readLE16(block + 2);
    const uint32_t colour0 = expandColour0(c0);
    const uint32_t colour1 = expandColour1(c1);
    uint32_t colours[4];
    if ((c0 & 0x8000) == 0) {
        colours[0] = colour0 | baseAlpha;
        colours[1] = blocks::blendTwoThirds(colour0, colour1) | baseAlpha;
        colours[2] = blocks::blendTwoThirds(colour1, colour0) | baseAlpha;
        colours[3] = colour1 | baseAlpha;
    } else {
        // c0 minus a quarter of c1, on the packed forms.
        const uint32_t rb = ((colour0 & 0xFF00FF) - ((colour1 & 0xFF00FF) >> 2)) & 0xFF00FE;
        const uint32_t g = ((colour0 & 0xFF00) - ((colour1 & 0xFF00) >> 2)) & 0xFF00;
        colours[0] = 0;
        colours[1] = rb | g | baseAlpha;
        colours[2] = colour0 | baseAlpha;
        colours[3] = colour1 | baseAlpha;
    }
    const uint32_t indices = blocks::readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        pixels[i] = colours[(indices >> (2 * i)) & 3] | (alpha[i] << 24);
    }
}

}  // namespace

bool atitcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
                 uint32_t height, AtitcVariant variant) {
    switch (variant) {
        case AtitcVariant::ATC_RGB:
            return blocks::walk("ATITC", in, inLength, out, width, height, 8,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    static const uint32_t kNoAlpha[16] = {};
                                    decodeColour(block, 0xFF000000u, kNoAlpha, pixels);
                                });
        case AtitcVariant::ATC_EXPLICIT_ALPHA:
            return blocks::walk("ATITC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    uint32_t alpha[16];
                                    blocks::decodeExplicitAlpha(block, alpha);
                                    decodeColour(block + 8, 0, alpha, pixels);
                                });
        case AtitcVariant::ATC_INTERPOLATED_ALPHA:
            return blocks::walk("ATITC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, uint32_t pixels[16]) {
                                    uint32_t alpha[16];
                                    blocks::decodeInterpolatedAlpha(block, alpha);
                                    decodeColour(block + 8, 0, alpha, pixels);
                                });
    }
    log("ATITC: unknown variant %d", static_cast<int>(variant));
    return false;
}

}  // namespace lark

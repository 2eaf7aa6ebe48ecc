#include "lark/platform/AtitcDecoder.h"

#include "lark/platform/BlockCompression.h"

namespace lark {
namespace {

// c0 is 1:5:5:5 (bit 15 the mode), c1 5:6:5; the low field lands in byte 0.
inline uint32_t expandColour0(uint32_t c) {
    return blocks::pack(blocks::widen5(c & 0x1F), blocks::widen5((c >> 5) & 0x1F),
                        blocks::widen5((c >> 10) & 0x1F));
}

inline uint32_t expandColour1(uint32_t c) {
    return blocks::pack(blocks::widen5(c & 0x1F), blocks::widen6((c >> 5) & 0x3F),
                        blocks::widen5((c >> 11) & 0x1F));
}

// c0 - c1 / 4 per channel, rounded, held at 0, on spread colours; packed.
// 4 c0 + 2 - c1 is lifted by 256 so that no lane goes below 0; a quarter of
// it is then 64 above the result, or below 64 where the result is held at 0.
inline uint32_t lessAQuarter(uint64_t c0, uint64_t c1) {
    const uint64_t quarter = (4 * c0 + (2 + 256) * blocks::kLaneOnes - c1) >> 2;
    const uint64_t lifted = quarter + (512 - 64) * blocks::kLaneOnes;  // bit 9: at least 64
    const uint64_t keep = ((lifted >> 9) & blocks::kLaneOnes) * 0xFF;
    return blocks::gather(lifted & keep);
}

// The four colours of an 8-byte colour block, with the base alpha (255 for
// ATC RGB, 0 when an alpha block follows).
void atcColourTable(const unsigned char* block, uint32_t baseAlpha, uint32_t colours[4]) {
    const uint32_t c0 = blocks::readLE16(block);
    const uint32_t c1 = blocks::readLE16(block + 2);
    const uint32_t colour0 = expandColour0(c0);
    const uint32_t colour1 = expandColour1(c1);
    const uint64_t lanes0 = blocks::spread(colour0);
    const uint64_t lanes1 = blocks::spread(colour1);
    if ((c0 & 0x8000) == 0) {
        colours[0] = colour0 | baseAlpha;
        colours[1] = blocks::blendThird(lanes0, lanes1) | baseAlpha;
        colours[2] = blocks::blendThird(lanes1, lanes0) | baseAlpha;
        colours[3] = colour1 | baseAlpha;
    } else {
        // Black (opaque unless an alpha block says otherwise: ATC RGB has
        // no transparency), c0 less a quarter of c1, c0, c1.
        colours[0] = baseAlpha;
        colours[1] = lessAQuarter(lanes0, lanes1) | baseAlpha;
        colours[2] = colour0 | baseAlpha;
        colours[3] = colour1 | baseAlpha;
    }
}

}  // namespace

bool atitcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width,
                 uint32_t height, AtitcVariant variant) {
    switch (variant) {
        case AtitcVariant::ATC_RGB:
            return blocks::walk("ATITC", in, inLength, out, width, height, 8,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t colours[4];
                                    atcColourTable(block, 0xFF000000u, colours);
                                    blocks::writeBlock(colours, blocks::readLE32(block + 4), target, pitch);
                                });
        case AtitcVariant::ATC_EXPLICIT_ALPHA:
            return blocks::walk("ATITC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t alpha[16];
                                    uint32_t colours[4];
                                    blocks::decodeExplicitAlpha(block, alpha);
                                    atcColourTable(block + 8, 0, colours);
                                    blocks::writeBlock(colours, blocks::readLE32(block + 12), alpha, target,
                                                       pitch);
                                });
        case AtitcVariant::ATC_INTERPOLATED_ALPHA:
            return blocks::walk("ATITC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t alpha[16];
                                    uint32_t colours[4];
                                    blocks::decodeInterpolatedAlpha(block, alpha);
                                    atcColourTable(block + 8, 0, colours);
                                    blocks::writeBlock(colours, blocks::readLE32(block + 12), alpha, target,
                                                       pitch);
                                });
    }
    log("ATITC: unknown variant %d", static_cast<int>(variant));
    return false;
}

}  // namespace lark

/*
 * Decodes S3TC images by giving blocks::walk the block size of the variant and a function that
 * decodes one block. That function builds a table of four colours from the block's two RGB565
 * endpoints, then passes it with the 32 bits of pixel indices to blocks::writeBlock. DXT3 and DXT5
 * first fill a table of 16 alpha values from the 8 bytes ahead of the colour data.
 */
#include "lark/platform/S3tcDecoder.h"

#include "lark/platform/BlockCompression.h"

namespace lark {
namespace {

// RGB565 widened to packed red, green, blue bytes (byte 0 red).
inline uint32_t expand565(uint32_t c) {
    return blocks::pack(blocks::widen5((c >> 11) & 0x1F), blocks::widen6((c >> 5) & 0x3F),
                        blocks::widen5(c & 0x1F));
}

// The four colours of an 8-byte colour block. DXT1 blocks are opaque and
// switch to three colours and transparent black when c0 <= c1; the colour
// blocks of DXT3 and DXT5 always have four colours and take their alpha
// from the alpha block.
template <bool kDxt1>
void colourTable(const unsigned char* block, uint32_t colours[4]) {
    const uint32_t c0 = blocks::readLE16(block);
    const uint32_t c1 = blocks::readLE16(block + 2);
    // For DXT3 and DXT5 the top byte stays zero, leaving room for the alpha that is decoded
    // separately.
    const uint32_t baseAlpha = kDxt1 ? 0xFF000000u : 0u;
    const uint32_t colour0 = expand565(c0);
    const uint32_t colour1 = expand565(c1);
    const uint64_t lanes0 = blocks::spread(colour0);
    const uint64_t lanes1 = blocks::spread(colour1);
    colours[0] = colour0 | baseAlpha;
    colours[1] = colour1 | baseAlpha;
    // The order of the raw 16-bit endpoints selects the DXT1 mode, so c0 and c1 must be compared
    // before widening: 0xF800 and 0x001F give four colours, the reverse order or equal values give
    // three.
    if (!kDxt1 || c0 > c1) {
        colours[2] = blocks::blendThird(lanes0, lanes1) | baseAlpha;
        // The same blend with its arguments swapped gives the point nearer to the other endpoint.
        colours[3] = blocks::blendThird(lanes1, lanes0) | baseAlpha;
    } else {
        colours[2] = blocks::blendHalf(lanes0, lanes1) | baseAlpha;
        // Leaves out baseAlpha on purpose: index 3 must have alpha 0 here.
        colours[3] = 0;
    }
}

}  // namespace

bool s3tcDecode(const unsigned char* in, size_t inLength, unsigned char* out, uint32_t width, uint32_t height,
                S3tcVariant variant) {
    switch (variant) {
        case S3tcVariant::DXT1:
            return blocks::walk("S3TC", in, inLength, out, width, height, 8,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t colours[4];
                                    colourTable<true>(block, colours);
                                    // Bytes 0 to 3 hold the endpoints, bytes 4 to 7 the indices, 2
                                    // bits for each of 16 pixels.
                                    blocks::writeBlock(colours, blocks::readLE32(block + 4), target, pitch);
                                });
        case S3tcVariant::DXT3:
            return blocks::walk("S3TC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t alpha[16];
                                    uint32_t colours[4];
                                    blocks::decodeExplicitAlpha(block, alpha);
                                    // Alpha takes bytes 0 to 7, so the endpoints start at byte 8
                                    // and the indices at byte 12.
                                    colourTable<false>(block + 8, colours);
                                    blocks::writeBlock(colours, blocks::readLE32(block + 12), alpha, target,
                                                       pitch);
                                });
        case S3tcVariant::DXT5:
            return blocks::walk("S3TC", in, inLength, out, width, height, 16,
                                [](const unsigned char* block, unsigned char* target, size_t pitch) {
                                    uint32_t alpha[16];
                                    uint32_t colours[4];
                                    blocks::decodeInterpolatedAlpha(block, alpha);
                                    colourTable<false>(block + 8, colours);
                                    blocks::writeBlock(colours, blocks::readLE32(block + 12), alpha, target,
                                                       pitch);
                                });
    }
    // Reached only when variant holds a value outside the enumeration.
    log("S3TC: unknown variant %d", static_cast<int>(variant));
    return false;
}

}  // namespace lark

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/PvrtcDecoder.h"
#include "lark/platform/S3tcDecoder.h"
#include "tests/platform/ExactCopy.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::Bytes;
using lark::test::LogCapture;
using lark::test::readFixture;
using Pixel = std::array<int, 4>;

constexpr unsigned char kUntouched = 0xCD;
constexpr size_t kDdsHeaderSize = 128;

Bytes dropAlpha(const Bytes& rgba) {
    Bytes rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return rgb;
}

Pixel pixelAt(const Bytes& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void append16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void append32(Bytes& out, uint32_t v) {
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}

void append64(Bytes& out, uint64_t v) {
    append32(out, uint32_t(v));
    append32(out, uint32_t(v >> 32));
}

// 2-bit indices, pixel i (row by row) in bits 2i.
uint32_t colourIndices(int (*indexOf)(int)) {
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) word |= uint32_t(indexOf(i) & 3) << (2 * i);
    return word;
}

Bytes colourBlock(uint32_t c0, uint32_t c1, uint32_t indices) {
    Bytes block;
    append16(block, c0);
    append16(block, c1);
    append32(block, indices);
    return block;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ===================================================================== ETC1

Bytes etc1Block(uint32_t high, uint32_t low) {
    Bytes block;
    for (uint32_t word : {high, low}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            block.push_back(static_cast<unsigned char>(word >> shift));
        }
    }
    return block;
}

Bytes pkmHeader(const char* magic, uint16_t format, uint16_t encodedWidth, uint16_t encodedHeight,
                uint16_t width, uint16_t height) {
    Bytes header(magic, magic + 6);
    for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
        header.push_back(static_cast<unsigned char>(v >> 8));
        header.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    return header;
}

Bytes decodeEtc1(const Bytes& blocks, uint32_t width, uint32_t height, uint32_t pixelSize = 3) {
    Bytes out(size_t(width) * height * pixelSize, kUntouched);
    EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), blocks.size(), out.data(), width, height, pixelSize,
                                    width * pixelSize),
              0);
    return out;
}

std::array<int, 3> rgbAt(const Bytes& rgb, uint32_t width, uint32_t x, uint32_t y) {
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST(TextureDecoderEtc1Test, PkmHeaderRules) {
    struct Case {
        Bytes header;
        bool valid;
    };
    const Case cases[] = {
        {pkmHeader("PKM 10", 0, 12, 8, 9, 8), true},
        {pkmHeader("PKM 10", 0, 12, 8, 8, 8), false},   // encoded width 4 more than width
        {pkmHeader("PKM 10", 0, 12, 8, 12, 5), true},   // encoded height 3 more
        {pkmHeader("PKM 10", 0, 12, 8, 12, 4), false},  // encoded height 4 more
        {pkmHeader("PKM 10", 0, 8, 8, 9, 8), false},    // encoded width below width
        {pkmHeader("PKM 10", 0, 8, 4, 8, 5), false},    // encoded height below height
        {pkmHeader("PKM 10", 1, 12, 8, 9, 8), false},   // non-zero format
        {pkmHeader("PKM 10", 0x100, 12, 8, 9, 8), false},
        {pkmHeader("PKM 20", 0, 12, 8, 9, 8), false},
        {pkmHeader("pkm 10", 0, 12, 8, 9, 8), false},
        {pkmHeader("PKM 10", 0, 0, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lark::etc1PkmIsValid(c.header.data()), c.valid);
    }
    const Bytes header = pkmHeader("PKM 10", 0, 0x0104, 0x0208, 0x0102, 0x0205);
    EXPECT_EQ(lark::etc1PkmGetWidth(header.data()), 0x0102u);
    EXPECT_EQ(lark::etc1PkmGetHeight(header.data()), 0x0205u);
}

TEST(TextureDecoderEtc1Test, IndividualModeSideBySide) {
    // Colours 4-bit: (8, 4, 2) and (15, 0, 15); tables 0 and 7; no flip.
    const uint32_t high = 0x8F402F00u | (0u << 5) | (7u << 2);
    // Indices: (1,0)=1, (0,1)=2, (1,1)=3, (3,3)=3, the rest 0.
    const uint32_t low = (1u << 4) | (1u << 17) | (1u << 5) | (1u << 21) | (1u << 15) | (1u << 31);
    const Bytes out = decodeEtc1(etc1Block(high, low), 4, 4);
    using RGB = std::array<int, 3>;
    EXPECT_EQ(rgbAt(out, 4, 0, 0), (RGB{138, 70, 36}));  // 136,68,34 + 2
    EXPECT_EQ(rgbAt(out, 4, 1, 0), (RGB{144, 76, 42}));  // + 8
    EXPECT_EQ(rgbAt(out, 4, 0, 1), (RGB{134, 66, 32}));  // - 2
    EXPECT_EQ(rgbAt(out, 4, 1, 1), (RGB{128, 60, 26}));  // - 8
    EXPECT_EQ(rgbAt(out, 4, 0, 3), (RGB{138, 70, 36}));
    EXPECT_EQ(rgbAt(out, 4, 2, 0), (RGB{255, 47, 255}));  // 255,0,255 + 47, clamped
    EXPECT_EQ(rgbAt(out, 4, 2, 3), (RGB{255, 47, 255}));
    EXPECT_EQ(rgbAt(out, 4, 3, 3), (RGB{72, 0, 72}));  // - 183, clamped at 0
}

TEST(TextureDecoderEtc1Test, DifferentialModeFlippedWithSignedDeltas) {
    // Base (31, 0, 1), deltas -4, +3, -1; tables 1 and 2; flip: top and bottom.
    const uint32_t high = 0xFC030F00u | (1u << 5) | (2u << 2) | 2u | 1u;
    const Bytes out = decodeEtc1(etc1Block(high, 0), 4, 4);
    using RGB = std::array<int, 3>;
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(rgbAt(out, 4, x, 0), (RGB{255, 5, 13}));  // 255,0,8 + 5
        EXPECT_EQ(rgbAt(out, 4, x, 1), (RGB{255, 5, 13}));
        EXPECT_EQ(rgbAt(out, 4, x, 2), (RGB{231, 33, 9}));  // 222,24,0 + 9
        EXPECT_EQ(rgbAt(out, 4, x, 3), (RGB{231, 33, 9}));
    }
}

TEST(TextureDecoderEtc1Test, DifferentialSecondColourWrapsModulo32) {
    // Red 0 with delta -1 gives 31 (widened to 255); green 31 with +3 gives 2.
    const uint32_t high = 0x07FB0000u | 2u;  // red 0/-1, green 31/+3, blue 0/0
    const Bytes out = decodeEtc1(etc1Block(high, 0), 4, 4);
    using RGB = std::array<int, 3>;
    EXPECT_EQ(rgbAt(out, 4, 0, 0), (RGB{2, 255, 2}));   // (0, 255, 0) + 2
    EXPECT_EQ(rgbAt(out, 4, 3, 0), (RGB{255, 18, 2}));  // (255, 16, 0) + 2
}

TEST(TextureDecoderEtc1Test, TwoBytesPerPixelIsLittleEndianRgb565) {
    const uint32_t white = 0xFFFFFF00u;  // individual mode, all 15, table 0: 255 + 2
    const Bytes out = decodeEtc1(etc1Block(white, 0), 4, 4, 2);
    EXPECT_EQ(out, Bytes(32, 0xFF));

    // (138, 70, 36) -> (17 << 11) | (17 << 5) | 4 = 0x8A24
    const Bytes grey = decodeEtc1(etc1Block(0x88442200u, 0), 4, 4, 2);
    EXPECT_EQ(grey[0], 0x24);
    EXPECT_EQ(grey[1], 0x8A);
}

TEST(TextureDecoderEtc1Test, PartialBlocksWriteOnlyPixelsInsideTheImage) {
    // Width 5: two blocks per row, only the first column of the second.
    const Bytes blocks = etc1Block(0x11111100u, 0) + etc1Block(0xEEEEEE00u, 0);
    const uint32_t stride = 5 * 3 + 4;
    Bytes out(stride * 3, kUntouched);
    ASSERT_EQ(lark::etc1DecodeImage(blocks.data(), blocks.size(), out.data(), 5, 3, 3, stride), 0);
    for (uint32_t y = 0; y < 3; ++y) {
        const unsigned char* row = &out[y * stride];
        EXPECT_EQ(row[0], 19);  // 17 + 2
        EXPECT_EQ(row[9], 19);
        EXPECT_EQ(row[12], 240);  // 238 + 2: the second block's first column
        for (uint32_t pad = 15; pad < stride; ++pad) EXPECT_EQ(row[pad], kUntouched);
    }
}

TEST(TextureDecoderEtc1Test, RefusesBadArgumentsWithALogLine) {
    const Bytes blocks = etc1Block(0x11111100u, 0) + etc1Block(0xEEEEEE00u, 0);
    Bytes out(64, kUntouched);
    struct Case {
        size_t length;
        uint32_t width, height, pixelSize, stride;
    };
    const Case cases[] = {
        {16, 8, 4, 4, 32},                               // 4 bytes per pixel
        {16, 8, 4, 1, 8},                                // 1 byte per pixel
        {15, 8, 4, 2, 16},                               // one byte short
        {16, 8, 5, 2, 16},                               // a second block row is missing
        {16, 8, 4, 3, 23},                               // stride shorter than a row
        {16, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0xFFFFFFFFu},  // absurd size, little data
    };
    for (const Case& c : cases) {
        LogCapture logs;
        EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), c.length, out.data(), c.width, c.height, c.pixelSize,
                                        c.stride),
                  -1);
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(out, Bytes(64, kUntouched));
    }
    // A height (or width) of 0 decodes nothing and succeeds.
    EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), 0, out.data(), 8, 0, 3, 24), 0);
    EXPECT_EQ(lark::etc1DecodeImage(nullptr, 0, out.data(), 0, 4, 3, 0), 0);
    EXPECT_EQ(out, Bytes(64, kUntouched));
}

// Files from etc1tool, decoded by us and by etc1tool itself: identical.
TEST(TextureDecoderEtc1Test, MatchesEtc1toolExactly) {
    for (auto [width, height] : {std::pair<int, int>{32, 20}, {13, 7}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        // etc1tool's PKM file of an RGB picture, the picture and etc1tool's
        // decoding of the file.
        const std::string name = "decoders/etc1-" + std::to_string(width) + "x" + std::to_string(height);
        const Bytes source = readFixture(name + ".raw");
        const Bytes file = readFixture(name + ".pkm");
        ASSERT_GE(file.size(), lark::kEtc1PkmHeaderSize);
        ASSERT_TRUE(lark::etc1PkmIsValid(file.data()));
        ASSERT_EQ(lark::etc1PkmGetWidth(file.data()), uint32_t(width));
        ASSERT_EQ(lark::etc1PkmGetHeight(file.data()), uint32_t(height));

        const Bytes blocks(file.begin() + lark::kEtc1PkmHeaderSize, file.end());
        const Bytes ours = decodeEtc1(blocks, width, height);
        const Bytes theirs = dropAlpha(readFixture(name + ".reference.rgba"));
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(ours == theirs) << "decoded pixels differ from etc1tool's";

        // The RGB565 output is the packing of the RGB output.
        const Bytes packed = decodeEtc1(blocks, width, height, 2);
        for (size_t i = 0, j = 0; i < ours.size(); i += 3, j += 2) {
            const unsigned word = ((ours[i] >> 3) << 11) | ((ours[i + 1] >> 2) << 5) | (ours[i + 2] >> 3);
            ASSERT_EQ(packed[j] | (packed[j + 1] << 8), word) << "pixel " << i / 3;
        }
        // And the encoding is close to the source.
        long error = 0;
        for (size_t i = 0; i < ours.size(); ++i) error += std::abs(ours[i] - source[i]);
        EXPECT_LT(double(error) / ours.size(), 30.0);  // a sanity bound: ETC1 is lossy
    }
}

// ==================================================================== PVRTC

// A colour word: colour B in the high half, colour A (bit 0 cleared) and the
// mode bit in the low half; modulation first.
Bytes pvrtcWord(uint32_t modulation, uint16_t colourA, uint16_t colourB, bool mode) {
    Bytes word;
    append32(word, modulation);
    append32(word, (uint32_t(colourB) << 16) | (colourA & 0xFFFEu) | (mode ? 1u : 0u));
    return word;
}

Bytes repeatWord(const Bytes& word, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out = out + word;
    return out;
}

Bytes decodePvrtc(const Bytes& words, uint32_t width, uint32_t height, bool do2bit) {
    Bytes out(size_t(width) * height * 4, kUntouched);
    EXPECT_TRUE(lark::pvrtcDecompress(words.data(), words.size(), width, height, out.data(), do2bit));
    return out;
}

constexpr uint16_t kOpaqueRed = 0xFC00;   // 31, 0, 0
constexpr uint16_t kOpaqueBlue = 0x801F;  // 0, 0, 31
constexpr uint16_t kOpaqueBlack = 0x8000;
constexpr uint16_t kOpaqueWhite = 0xFFFF;

TEST(TextureDecoderPvrtcTest, UniformWordsGiveTheModulatedColour) {
    struct Case {
        uint32_t modulation;
        Pixel expected;
    };
    const Case cases[] = {
        {0x00000000, {255, 0, 0, 255}},   // weight 0: colour A
        {0x55555555, {159, 0, 95, 255}},  // weight 3
        {0xAAAAAAAA, {95, 0, 159, 255}},  // weight 5
        {0xFFFFFFFF, {0, 0, 255, 255}},   // weight 8: colour B
    };
    for (const Case& c : cases) {
        const Bytes out =
            decodePvrtc(repeatWord(pvrtcWord(c.modulation, kOpaqueRed, kOpaqueBlue, false), 4), 8, 8, false);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(pixelAt(out, 8, x, y), c.expected);
    }
}

TEST(TextureDecoderPvrtcTest, PunchThroughIndexTwoIsTransparentWhateverTheColours) {
    struct Case {
        uint32_t modulation;
        Pixel expected;
    };
    const Case cases[] = {
        {0x55555555, {127, 0, 127, 255}},  // weight 4
        {0xAAAAAAAA, {127, 0, 127, 0}},    // weight 4, transparent
        {0xFFFFFFFF, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        const Bytes out =
            decodePvrtc(repeatWord(pvrtcWord(c.modulation, kOpaqueRed, kOpaqueBlue, true), 4), 8, 8, false);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(pixelAt(out, 8, x, y), c.expected);
    }
    const Bytes white =
        decodePvrtc(repeatWord(pvrtcWord(0xAAAAAAAA, kOpaqueWhite, kOpaqueWhite, true), 4), 8, 8, false);
    EXPECT_EQ(pixelAt(white, 8, 3, 5)[3], 0);
}

TEST(TextureDecoderPvrtcTest, TranslucentColoursWiden) {
    // 0x7F00: alpha 14 (-> 238), red 30 | 1 (-> 255). 0x000E as colour A: blue 28 | 3
    // (-> 255); as colour B: blue 28 | 1 = 29 (-> 239); both with alpha 0.
    EXPECT_EQ(pixelAt(decodePvrtc(repeatWord(pvrtcWord(0, 0x7F00, 0, false), 4), 8, 8, false), 8, 2, 2),
              (Pixel{255, 0, 0, 238}));
    EXPECT_EQ(pixelAt(decodePvrtc(repeatWord(pvrtcWord(0, 0x000E, 0x000E, false), 4), 8, 8, false), 8, 2, 2),
              (Pixel{0, 0, 255, 0}));
    EXPECT_EQ(pixelAt(decodePvrtc(repeatWord(pvrtcWord(0xFFFFFFFF, 0x000E, 0x000E, false), 4), 8, 8, false),
                      8, 2, 2),
              (Pixel{0, 0, 239, 0}));
}

// Words with red = their stored index; the centre pixel of word (wx, wy) is
// that word's colour alone, so it shows where the word was read from.
void expectWordOrder(uint32_t width, uint32_t height, uint32_t across, uint32_t down,
                     const std::vector<std::array<uint32_t, 3>>& expected) {
    Bytes words;
    for (uint32_t i = 0; i < across * down; ++i) {
        words = words + pvrtcWord(0, static_cast<uint16_t>(0x8000 | (i << 10)), 0, false);
    }
    const Bytes out = decodePvrtc(words, width, height, false);
    for (const auto& [wx, wy, index] : expected) {
        SCOPED_TRACE(testing::Message() << "word " << wx << "," << wy);
        EXPECT_EQ(pixelAt(out, width, wx * 4 + 2, wy * 4 + 2)[0], int(index * 8 + (index >> 2)));
    }
}

TEST(TextureDecoderPvrtcTest, WordsAreStoredInTwiddledOrder) {
    // Square: y bits in the even index bits, x bits in the odd ones.
    expectWordOrder(
        16, 16, 4, 4,
        {{0, 0, 0}, {1, 0, 2}, {0, 1, 1}, {2, 0, 8}, {0, 2, 4}, {2, 1, 9}, {3, 3, 15}, {1, 2, 6}});
    // Wider than high: the high x bits go above the interleaved ones.
    expectWordOrder(32, 8, 8, 2, {{5, 1, 11}, {7, 0, 14}, {1, 1, 3}, {4, 0, 8}});
    // Higher than wide: the high y bits go above.
    expectWordOrder(8, 32, 2, 8, {{1, 5, 11}, {0, 7, 13}, {1, 1, 3}});
}

TEST(TextureDecoderPvrtcTest, InterpolationWrapsAroundTheEdges) {
    // 8 x 8, 4-bit: only word (1, 1) is red. Pixel (0, 0) blends words at
    // columns 1 and 0 and rows 1 and 0 equally: a quarter of full red.
    Bytes words(32, 0);
    for (int i = 0; i < 4; ++i) {
        const uint16_t a = i == 3 ? kOpaqueRed : kOpaqueBlack;  // index 3 is word (1, 1)
        const Bytes word = pvrtcWord(0, a, 0, false);
        std::copy(word.begin(), word.end(), words.begin() + i * 8);
    }
    const Bytes square = decodePvrtc(words, 8, 8, false);
    EXPECT_EQ(pixelAt(square, 8, 0, 0), (Pixel{63, 0, 0, 255}));
    EXPECT_EQ(pixelAt(square, 8, 6, 6), (Pixel{255, 0, 0, 255}));

    // 16 x 8: word (3, 0) (stored at 6) is red; row 2 shows the horizontal wrap.
    Bytes wide;
    for (int i = 0; i < 8; ++i) {
        wide = wide + pvrtcWord(0, i == 6 ? kOpaqueRed : kOpaqueBlack, 0, false);
    }
    const Bytes out = decodePvrtc(wide, 16, 8, false);
    EXPECT_EQ(pixelAt(out, 16, 0, 2)[0], 127);   // half word 3, half word 0
    EXPECT_EQ(pixelAt(out, 16, 15, 2)[0], 191);  // three quarters word 3
    EXPECT_EQ(pixelAt(out, 16, 14, 2)[0], 255);
    EXPECT_EQ(pixelAt(out, 16, 8, 2)[0], 0);
}

TEST(TextureDecoderPvrtcTest, TwoBitModeDirectModulation) {
    const Bytes blue =
        decodePvrtc(repeatWord(pvrtcWord(0xFFFFFFFF, kOpaqueRed, kOpaqueBlue, false), 4), 16, 8, true);
    const Bytes red = decodePvrtc(repeatWord(pvrtcWord(0, kOpaqueRed, kOpaqueBlue, false), 4), 16, 8, true);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(pixelAt(blue, 16, x, y), (Pixel{0, 0, 255, 255}));
            ASSERT_EQ(pixelAt(red, 16, x, y), (Pixel{255, 0, 0, 255}));
        }
    }
}

TEST(TextureDecoderPvrtcTest, TwoBitModeInterpolatesUnstoredPositions) {
    // Stored values (positions with row + column even, in row order): #6 at
    // (1, 5) = 3, #10 at (2, 4) = 2, #11 at (2, 6) = 1, #14 at (3, 5) = 0.
    const uint32_t modulation = (3u << 12) | (2u << 20) | (1u << 22);
    const Bytes out =
        decodePvrtc(repeatWord(pvrtcWord(modulation, kOpaqueBlack, kOpaqueWhite, true), 4), 16, 8, true);
    // Pixel (4, 2) is stored: weight 5. Pixel (5, 2) is not: (8 + 0 + 5 + 3 + 2) / 4 = 4.
    EXPECT_EQ(pixelAt(out, 16, 4, 2), (Pixel{159, 159, 159, 255}));
    EXPECT_EQ(pixelAt(out, 16, 5, 2), (Pixel{127, 127, 127, 255}));
}

TEST(TextureDecoderPvrtcTest, RefusesBadSizesAndShortInputWithALogLine) {
    const Bytes words = repeatWord(pvrtcWord(0, kOpaqueRed, kOpaqueBlue, false), 8);
    Bytes out(16 * 16 * 4, kUntouched);
    struct Case {
        size_t length;
        uint32_t width, height;
        bool do2bit;
    };
    const Case cases[] = {
        {32, 12, 8, false},  // not a power of two
        {32, 8, 0, false},   // zero
        {0, 0, 0, true},
        {31, 8, 8, false},                      // one byte short of 2 x 2 words
        {31, 4, 4, false},                      // small textures still take 2 x 2 words
        {63, 32, 8, true},                      // 4 x 2 words in 2-bit mode
        {64, 0x80000000u, 0x80000000u, false},  // huge
    };
    for (const Case& c : cases) {
        LogCapture logs;
        EXPECT_FALSE(lark::pvrtcDecompress(words.data(), c.length, c.width, c.height, out.data(), c.do2bit));
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
    // The smallest sizes decode from 2 x 2 words.
    Bytes tiny(4, kUntouched);
    EXPECT_TRUE(lark::pvrtcDecompress(words.data(), 32, 1, 1, tiny.data(), false));
    EXPECT_EQ(tiny, (Bytes{255, 0, 0, 255}));
}

// ===================================================================== S3TC

Bytes decodeS3tc(const Bytes& blocks, uint32_t width, uint32_t height, lark::S3tcVariant variant) {
    Bytes out(size_t(width) * height * 4, kUntouched);
    EXPECT_TRUE(lark::s3tcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant));
    return out;
}

int indexIsPixelMod4(int i) {
    return i % 4;
}

TEST(TextureDecoderS3tcTest, Dxt1FourColourForm) {
    const Bytes out = decodeS3tc(colourBlock(0xF800, 0x001F, colourIndices(indexIsPixelMod4)), 4, 4,
                                 lark::S3tcVariant::DXT1);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));  // (2 c0 + c1) * 21 >> 6
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{81, 0, 162, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 3), (Pixel{81, 0, 162, 255}));
}

TEST(TextureDecoderS3tcTest, Dxt1ThreeColourFormWhenC0IsNotAboveC1) {
    const Bytes below = decodeS3tc(colourBlock(0x001F, 0xF800, colourIndices(indexIsPixelMod4)), 4, 4,
                                   lark::S3tcVariant::DXT1);
    EXPECT_EQ(pixelAt(below, 4, 0, 0), (Pixel{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(below, 4, 1, 0), (Pixel{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(below, 4, 2, 0), (Pixel{124, 0, 124, 255}));  // midpoint
    EXPECT_EQ(pixelAt(below, 4, 3, 0), (Pixel{0, 0, 0, 0}));        // transparent black

    const Bytes equal = decodeS3tc(colourBlock(0x07E0, 0x07E0, colourIndices(indexIsPixelMod4)), 4, 4,
                                   lark::S3tcVariant::DXT1);
    EXPECT_EQ(pixelAt(equal, 4, 0, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(equal, 4, 2, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(equal, 4, 3, 1), (Pixel{0, 0, 0, 0}));
}

TEST(TextureDecoderS3tcTest, GreenWidensWithItsTopBits) {
    const Bytes out = decodeS3tc(colourBlock(0x0400, 0x0000, 0), 4, 4, lark::S3tcVariant::DXT1);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 130, 0, 255}));  // 32 << 2 | 32 >> 4
}

TEST(TextureDecoderS3tcTest, Dxt3ExplicitAlphaAlwaysFourColours) {
    uint64_t alpha = 0;
    for (int i = 0; i < 16; ++i) alpha |= uint64_t(i) << (4 * i);
    Bytes block;
    append64(block, alpha);
    // Equal colours still use the four-colour form: colour 2 = 744 * 21 >> 6.
    block = block + colourBlock(0xFFFF, 0xFFFF, colourIndices([](int i) { return i < 8 ? 0 : 2; }));
    const Bytes out = decodeS3tc(block, 4, 4, lark::S3tcVariant::DXT3);
    for (int i = 0; i < 16; ++i) {
        const Pixel expected = i < 8 ? Pixel{248, 255, 248, 17 * i} : Pixel{244, 251, 244, 17 * i};
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected) << "pixel " << i;
    }
}

Bytes dxt5AlphaBlock(int a0, int a1) {
    uint64_t bits = uint64_t(a0) | (uint64_t(a1) << 8);
    for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (16 + 3 * i);
    Bytes block;
    append64(block, bits);
    return block + colourBlock(0, 0, 0);
}

TEST(TextureDecoderS3tcTest, Dxt5AlphaTables) {
    struct Case {
        int a0, a1;
        std::array<int, 8> table;
    };
    const Case cases[] = {
        {200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
        {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
        {100, 100, {100, 100, 100, 100, 100, 100, 100, 100}},  // equal: eight values
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << "," << c.a1);
        const Bytes out = decodeS3tc(dxt5AlphaBlock(c.a0, c.a1), 4, 4, lark::S3tcVariant::DXT5);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 0, c.table[i % 8]})) << "pixel " << i;
        }
    }
}

TEST(TextureDecoderS3tcTest, SmallLevelsWriteNothing) {
    const Bytes block = colourBlock(0xF800, 0x001F, 0);
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{2, 2}, {1, 1}, {3, 8}, {8, 3}, {0, 0}}) {
        Bytes out(size_t(w) * h * 4 + 1, kUntouched);
        EXPECT_TRUE(lark::s3tcDecode(block.data(), block.size(), out.data(), w, h, lark::S3tcVariant::DXT1));
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
}

// Rows of blocks are stored (width + 3) / 4 blocks long; the partial block
// at the end of a row is skipped, so the next row starts in the right place.
TEST(TextureDecoderS3tcTest, PartialBlocksAreSkippedNotMisread) {
    Bytes blocks;
    for (uint32_t k = 0; k < 6; ++k) blocks = blocks + colourBlock(k << 11, 0, 0);
    const uint32_t width = 10;
    const uint32_t height = 8;
    const Bytes out =
        decodeS3tc(Bytes(blocks.begin(), blocks.begin() + 40), width, height, lark::S3tcVariant::DXT1);
    EXPECT_EQ(pixelAt(out, width, 0, 0)[0], 0);
    EXPECT_EQ(pixelAt(out, width, 4, 0)[0], 8);
    EXPECT_EQ(pixelAt(out, width, 0, 4)[0], 24);  // stored block 3
    EXPECT_EQ(pixelAt(out, width, 7, 7)[0], 32);  // stored block 4
    for (uint32_t y = 0; y < height; ++y) {
        EXPECT_EQ(out[(y * width + 8) * 4], kUntouched);
        EXPECT_EQ(out[(y * width + 9) * 4 + 3], kUntouched);
    }
}

TEST(TextureDecoderS3tcTest, RefusesShortInputWithALogLine) {
    const Bytes blocks(16 * 6, 0x5A);
    struct Case {
        size_t length;
        uint32_t width, height;
        lark::S3tcVariant variant;
    };
    const Case cases[] = {
        {7, 4, 4, lark::S3tcVariant::DXT1},
        {15, 4, 4, lark::S3tcVariant::DXT3},
        {15, 4, 4, lark::S3tcVariant::DXT5},
        {39, 10, 8, lark::S3tcVariant::DXT1},
        {79, 10, 8, lark::S3tcVariant::DXT5},
        {96, 0xFFFFFFFFu, 0xFFFFFFFFu, lark::S3tcVariant::DXT3},
        {96, 0xFFFFFFFCu, 4, lark::S3tcVariant::DXT1},
    };
    for (const Case& c : cases) {
        Bytes out(64 * 4, kUntouched);
        LogCapture logs;
        EXPECT_FALSE(lark::s3tcDecode(blocks.data(), c.length, out.data(), c.width, c.height, c.variant));
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
}

struct DdsCase {
    const char* compression;
    lark::S3tcVariant variant;
    size_t blockSize;
    int width, height;
};

// Reference decoders widen 5- and 6-bit colours with their top bits (ours
// leaves red and blue's low bits 0: up to 7 less) and interpolate with an
// exact third (ours with 21/64: up to 4 less), so our channels are never
// above theirs and at most 11 below.
constexpr int kMaxShortfall = 11;

// ImageMagick encodes; its own decode of the same file and the source are
// the references.
TEST(TextureDecoderS3tcTest, MatchesImageMagickDds) {
    const DdsCase cases[] = {
        {"dxt1", lark::S3tcVariant::DXT1, 8, 64, 48},
        {"dxt5", lark::S3tcVariant::DXT5, 16, 64, 48},
        {"dxt1", lark::S3tcVariant::DXT1, 8, 30, 18},
        {"dxt5", lark::S3tcVariant::DXT5, 16, 30, 18},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compression << " " << c.width << "x" << c.height);
        // ImageMagick's DDS file of an RGBA picture (opaque for DXT1), the
        // picture and ImageMagick's decoding of the file.
        const std::string name = std::string("decoders/") + c.compression + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height);
        const Bytes source = readFixture(name + ".raw");
        const Bytes file = readFixture(name + ".dds");
        ASSERT_GT(file.size(), kDdsHeaderSize);
        const Bytes blocks(file.begin() + kDdsHeaderSize, file.end());
        ASSERT_GE(blocks.size(), size_t((c.width + 3) / 4) * ((c.height + 3) / 4) * c.blockSize);
        const Bytes ours = decodeS3tc(blocks, c.width, c.height, c.variant);
        const Bytes theirs = readFixture(name + ".reference.rgba");
        ASSERT_EQ(theirs.size(), ours.size());

        int lowest = 0;
        int highest = 0;
        int worstAlpha = 0;
        long sourceError = 0;
        for (int y = 0; y < c.height / 4 * 4; ++y) {
            for (int x = 0; x < c.width / 4 * 4; ++x) {
                const Pixel a = pixelAt(ours, c.width, x, y);
                const Pixel b = pixelAt(theirs, c.width, x, y);
                const Pixel s = pixelAt(source, c.width, x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    lowest = std::min(lowest, a[ch] - b[ch]);
                    highest = std::max(highest, a[ch] - b[ch]);
                    sourceError += std::abs(a[ch] - s[ch]);
                }
                worstAlpha = std::max(worstAlpha, std::abs(a[3] - b[3]));
            }
        }
        EXPECT_GE(lowest, -kMaxShortfall);
        EXPECT_LE(highest, 0);
        EXPECT_LE(worstAlpha, 1);
        EXPECT_LT(double(sourceError) / (c.width / 4 * 4 * (c.height / 4 * 4) * 3), 16.0);
        // Pixels of partial blocks are left as they were.
        if (c.width % 4 != 0) {
            EXPECT_EQ(ours[(c.width - 1) * 4], kUntouched);
        }
    }
}

// libsquish encodes (at build time, through Python's ctypes, so the test
// binary need not link it) and decodes; the same bound as for ImageMagick
// applies.
TEST(TextureDecoderS3tcTest, MatchesLibsquish) {
    struct Case {
        int flags;
        lark::S3tcVariant variant;
    };
    const int width = 48;
    const int height = 32;
    for (const Case& c : {Case{1, lark::S3tcVariant::DXT1}, Case{2, lark::S3tcVariant::DXT3},
                          Case{4, lark::S3tcVariant::DXT5}}) {
        SCOPED_TRACE(testing::Message() << "squish flags " << c.flags);
        // libsquish's blocks of a 48 x 32 RGBA picture and its decoding of them.
        const std::string name = "decoders/squish-" + std::to_string(c.flags);
        const Bytes blocks = readFixture(name + ".blocks");
        const Bytes theirs = readFixture(name + ".reference.rgba");
        const Bytes ours = decodeS3tc(blocks, width, height, c.variant);
        ASSERT_EQ(theirs.size(), ours.size());

        int lowest = 0;
        int highest = 0;
        int worstAlpha = 0;
        int transparent = 0;
        for (size_t i = 0; i < ours.size(); i += 4) {
            const bool clear = c.variant == lark::S3tcVariant::DXT1 && theirs[i + 3] == 0;
            for (int ch = 0; ch < 3 && !clear; ++ch) {
                lowest = std::min(lowest, ours[i + ch] - theirs[i + ch]);
                highest = std::max(highest, ours[i + ch] - theirs[i + ch]);
            }
            worstAlpha = std::max(worstAlpha, std::abs(ours[i + 3] - theirs[i + 3]));
            transparent += clear;
        }
        EXPECT_GE(lowest, -kMaxShortfall);
        EXPECT_LE(highest, 0);
        if (c.variant == lark::S3tcVariant::DXT5) {
            EXPECT_LE(worstAlpha, 1);
        } else {
            EXPECT_EQ(worstAlpha, 0);  // DXT1 punch-through and DXT3 nibbles are exact
        }
        if (c.variant == lark::S3tcVariant::DXT1) {
            EXPECT_GT(transparent, 0) << "no three-colour block with transparency";
        }
    }
}

// ==================================================================== ATITC

Bytes decodeAtitc(const Bytes& blocks, lark::AtitcVariant variant) {
    Bytes out(4 * 4 * 4, kUntouched);
    EXPECT_TRUE(lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 4, 4, variant));
    return out;
}

TEST(TextureDecoderAtitcTest, ModeZeroInterpolatesBetweenTheColours) {
    const Bytes out = decodeAtitc(colourBlock(0x7C00, 0x001F, colourIndices(indexIsPixelMod4)),
                                  lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 248, 255}));  // c0: high field in byte 2
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{81, 0, 162, 255}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{162, 0, 81, 255}));
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{248, 0, 0, 255}));  // c1: low field in byte 0

    // The middle field of c0 takes bits 4-9 and then bits 8-9; c1's is 6 bits.
    const Bytes green = decodeAtitc(colourBlock(0x03E0, 0x07E0, colourIndices(indexIsPixelMod4)),
                                    lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(green, 4, 0, 0), (Pixel{0, 251, 0, 255}));
    EXPECT_EQ(pixelAt(green, 4, 3, 0), (Pixel{0, 255, 0, 255}));
}

TEST(TextureDecoderAtitcTest, ModeOneSubtractsAQuarter) {
    const Bytes out = decodeAtitc(colourBlock(0xC008, 0x4010, colourIndices(indexIsPixelMod4)),
                                  lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Pixel{32, 0, 112, 255}));  // c0 - c1 / 4
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Pixel{64, 0, 128, 255}));  // c0
    EXPECT_EQ(pixelAt(out, 4, 3, 0), (Pixel{128, 0, 64, 255}));  // c1

    // On the packed forms a byte that goes below zero borrows from the next.
    const Bytes borrow = decodeAtitc(colourBlock(0xC000, 0x001F, 1u << 0), lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(borrow, 4, 0, 0), (Pixel{194, 0, 127, 255}));
    const Bytes green = decodeAtitc(colourBlock(0x8200, 0x07E0, 1u << 0), lark::AtitcVariant::ATC_RGB);
    EXPECT_EQ(pixelAt(green, 4, 0, 0), (Pixel{0, 66, 0, 255}));  // 130 - 255 / 4
}

TEST(TextureDecoderAtitcTest, AlphaVariants) {
    uint64_t nibbles = 0;
    for (int i = 0; i < 16; ++i) nibbles |= uint64_t(15 - i) << (4 * i);
    Bytes explicitBlock;
    append64(explicitBlock, nibbles);
    explicitBlock = explicitBlock + colourBlock(0x7C00, 0x001F, 0);
    const Bytes out = decodeAtitc(explicitBlock, lark::AtitcVariant::ATC_EXPLICIT_ALPHA);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 248, 17 * (15 - i)}));
    }

    Bytes interpolated = dxt5AlphaBlock(200, 10);
    const Bytes colour = colourBlock(0x7C00, 0x001F, 0);
    std::copy(colour.begin(), colour.end(), interpolated.begin() + 8);
    const Bytes alpha = decodeAtitc(interpolated, lark::AtitcVariant::ATC_INTERPOLATED_ALPHA);
    const int table[8] = {200, 10, 172, 145, 118, 91, 64, 37};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixelAt(alpha, 4, i % 4, i / 4), (Pixel{0, 0, 248, table[i % 8]}));
    }
}

TEST(TextureDecoderAtitcTest, SmallLevelsAndShortInput) {
    const Bytes blocks(16 * 4, 0x3C);
    Bytes out(16 * 4, kUntouched);
    EXPECT_TRUE(
        lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 2, 2, lark::AtitcVariant::ATC_RGB));
    EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    for (auto variant : {lark::AtitcVariant::ATC_RGB, lark::AtitcVariant::ATC_EXPLICIT_ALPHA,
                         lark::AtitcVariant::ATC_INTERPOLATED_ALPHA}) {
        LogCapture logs;
        const size_t needed = variant == lark::AtitcVariant::ATC_RGB ? 8 : 16;
        EXPECT_FALSE(lark::atitcDecode(blocks.data(), needed - 1, out.data(), 4, 4, variant));
        EXPECT_FALSE(
            lark::atitcDecode(blocks.data(), blocks.size(), out.data(), 0x7FFFFFFF, 0x7FFFFFFF, variant));
        EXPECT_EQ(logs.count(), 2u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
}

// ================================================================ mutations

struct EncodedFiles {
    Bytes pkm;
    Bytes dxt1;
    Bytes dxt5;
};

// etc1tool's and ImageMagick's files of one 24 x 16 picture.
const EncodedFiles* encodedFiles() {
    static const EncodedFiles files{readFixture("decoders/mutation.pkm"),
                                    readFixture("decoders/mutation-dxt1.dds"),
                                    readFixture("decoders/mutation-dxt5.dds")};
    return &files;
}

// Flips a few bytes and sometimes cuts the end off.
Bytes mutate(const Bytes& original, std::mt19937& random) {
    Bytes bytes = original;
    if (bytes.empty()) return bytes;
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
        bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1 + random() % 255);
    }
    if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    return bytes;
}

// Tallies of a mutation run: both outcomes must have occurred.
struct Outcomes {
    int decoded = 0;
    int refused = 0;
    ~Outcomes() {
        EXPECT_GT(decoded, 0);
        EXPECT_GT(refused, 0);
    }
};

// Runs a decoder on an exact-size copy of the input with an exact-size
// output; a refusal must leave the output untouched.
template <typename Decode>
void decodeMutated(const Bytes& input, size_t outputSize, Outcomes& outcomes, Decode decode) {
    auto in = lark::test::exactCopy(input.data(), input.size());
    std::unique_ptr<unsigned char[]> out(new unsigned char[outputSize > 0 ? outputSize : 1]);
    std::memset(out.get(), kUntouched, outputSize > 0 ? outputSize : 1);
    if (decode(in.get(), input.size(), out.get())) {
        ++outcomes.decoded;
        return;
    }
    ++outcomes.refused;
    for (size_t i = 0; i < outputSize; ++i) ASSERT_EQ(out[i], kUntouched);
}

constexpr int kMutationRounds = 2000;

TEST(TextureDecoderMutationTest, Etc1) {
    const EncodedFiles* files = encodedFiles();
    ASSERT_GT(files->pkm.size(), lark::kEtc1PkmHeaderSize) << "no encoder output";
    std::mt19937 random(1234);
    Outcomes outcomes;
    for (int round = 0; round < kMutationRounds; ++round) {
        Bytes file = mutate(files->pkm, random);
        if (file.size() < lark::kEtc1PkmHeaderSize) file.resize(lark::kEtc1PkmHeaderSize, 0);
        auto header = lark::test::exactCopy(file.data(), lark::kEtc1PkmHeaderSize);
        const bool valid = lark::etc1PkmIsValid(header.get());
        uint32_t width = lark::etc1PkmGetWidth(header.get());
        uint32_t height = lark::etc1PkmGetHeight(header.get());
        if (!valid || random() % 2 == 0) {  // also try sizes the header does not state
            width = random() % 40;
            height = random() % 40;
        }
        const uint32_t pixelSize = 1 + random() % 4;
        uint32_t stride = width * pixelSize;
        if (random() % 4 == 0 && stride >= 2) stride = stride - 2 + uint32_t(random() % 6);
        const Bytes blocks(file.begin() + lark::kEtc1PkmHeaderSize, file.end());
        const uint64_t outputSize = uint64_t(stride) * height;
        if (outputSize > (64u << 20)) {
            // A header size far beyond what the blocks hold: refused before writing.
            const uint64_t needed = uint64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
            ASSERT_GT(needed, blocks.size());
            unsigned char sink[1] = {kUntouched};
            EXPECT_EQ(
                lark::etc1DecodeImage(blocks.data(), blocks.size(), sink, width, height, pixelSize, stride),
                -1);
            continue;
        }
        decodeMutated(blocks, size_t(outputSize), outcomes,
                      [&](const unsigned char* in, size_t length, unsigned char* out) {
                          return lark::etc1DecodeImage(in, length, out, width, height, pixelSize, stride) ==
                                 0;
                      });
    }
}

TEST(TextureDecoderMutationTest, BlockDecoders) {
    const EncodedFiles* files = encodedFiles();
    ASSERT_GT(files->dxt1.size(), kDdsHeaderSize) << "no encoder output";
    ASSERT_GT(files->dxt5.size(), kDdsHeaderSize) << "no encoder output";
    std::mt19937 random(5678);
    Outcomes outcomes;
    for (int round = 0; round < kMutationRounds; ++round) {
        const Bytes& file = random() % 2 ? files->dxt1 : files->dxt5;
        const Bytes mutated = mutate(file, random);
        const Bytes blocks(mutated.begin() + std::min(mutated.size(), kDdsHeaderSize), mutated.end());
        const uint32_t width = random() % 70;
        const uint32_t height = random() % 70;
        const size_t outputSize = size_t(width) * height * 4;
        const int kind = int(random() % 6);
        decodeMutated(
            blocks, outputSize, outcomes, [&](const unsigned char* in, size_t length, unsigned char* out) {
                switch (kind) {
                    case 0:
                        return lark::s3tcDecode(in, length, out, width, height, lark::S3tcVariant::DXT1);
                    case 1:
                        return lark::s3tcDecode(in, length, out, width, height, lark::S3tcVariant::DXT3);
                    case 2:
                        return lark::s3tcDecode(in, length, out, width, height, lark::S3tcVariant::DXT5);
                    case 3:
                        return lark::atitcDecode(in, length, out, width, height, lark::AtitcVariant::ATC_RGB);
                    case 4:
                        return lark::atitcDecode(in, length, out, width, height,
                                                 lark::AtitcVariant::ATC_EXPLICIT_ALPHA);
                    default:
                        return lark::atitcDecode(in, length, out, width, height,
                                                 lark::AtitcVariant::ATC_INTERPOLATED_ALPHA);
                }
            });
    }
}

TEST(TextureDecoderMutationTest, Pvrtc) {
    const EncodedFiles* files = encodedFiles();
    ASSERT_GT(files->dxt5.size(), kDdsHeaderSize) << "no encoder output";
    std::mt19937 random(91011);
    Outcomes outcomes;
    for (int round = 0; round < kMutationRounds; ++round) {
        // Encoder-made bytes serve as words: every bit pattern must decode.
        const Bytes words = mutate(random() % 2 ? files->dxt5 : files->pkm, random);
        const uint32_t width = random() % 5 == 0 ? random() % 70 : 1u << (random() % 7);
        const uint32_t height = random() % 5 == 0 ? random() % 70 : 1u << (random() % 7);
        const bool do2bit = random() % 2;
        decodeMutated(words, size_t(width) * height * 4, outcomes,
                      [&](const unsigned char* in, size_t length, unsigned char* out) {
                          return lark::pvrtcDecompress(in, length, width, height, out, do2bit);
                      });
    }
}

}  // namespace

// The PVRTC decoder: modulation, punch-through, translucent colours, the
// twiddled word order, wrap-around interpolation, the 2-bit mode, textures
// smaller than the words cover and refusals; mutated words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "lark/platform/PvrtcDecoder.h"
#include "tests/platform/DecoderMutations.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace lark::test;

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

// The words always cover at least 8 x 8 pixels (16 x 8 in 2-bit mode),
// wrapping around at that size: a smaller texture, or one narrower or lower
// than that, is the top-left corner of the texture of the covered size.
TEST(TextureDecoderPvrtcTest, SmallTexturesAreTheCornerOfTheCoveredSize) {
    struct Case {
        uint32_t width, height;
        bool do2bit;
    };
    const Case cases[] = {
        {1, 1, false}, {2, 2, false}, {4, 4, false}, {4, 16, false}, {32, 2, false},
        {1, 8, false}, {8, 8, false}, {1, 1, true},  {4, 4, true},   {8, 8, true},
        {16, 4, true}, {2, 32, true}, {64, 1, true}, {16, 8, true},
    };
    std::mt19937 random(8642);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.do2bit ? " 2-bit" : " 4-bit"));
        const uint32_t fullWidth = std::max(c.width, c.do2bit ? 16u : 8u);
        const uint32_t fullHeight = std::max(c.height, 8u);
        Bytes words(size_t(fullWidth) * fullHeight * (c.do2bit ? 2 : 4) / 8);
        for (auto& b : words) b = static_cast<unsigned char>(random());
        const Bytes full = decodePvrtc(words, fullWidth, fullHeight, c.do2bit);
        EXPECT_EQ(decodePvrtc(words, c.width, c.height, c.do2bit),
                  topLeft(full, fullWidth, c.width, c.height));
    }

    // 4 x 4, 4-bit, only word (1, 1) red: pixel (1, 1) weighs word (1, 1) at
    // 1/16 (it is the far word of the wrap), not 9/16.
    Bytes words;
    for (int i = 0; i < 4; ++i) words = words + pvrtcWord(0, i == 3 ? kOpaqueRed : kOpaqueBlack, 0, false);
    EXPECT_EQ(pixelAt(decodePvrtc(words, 4, 4, false), 4, 1, 1), (Pixel{15, 0, 0, 255}));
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

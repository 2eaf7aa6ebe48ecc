// The S3TC decoder: DXT1's two forms, DXT3 and DXT5 alpha, the widening of
// colour fields, blocks at the image's edges and refusals; ImageMagick's and
// libsquish's blocks and random blocks against libsquish's decoding; mutated
// blocks through the S3TC and ATITC decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/S3tcDecoder.h"
#include "tests/platform/DecoderMutations.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace lark::test;

constexpr lark::S3tcVariant kVariants[] = {lark::S3tcVariant::DXT1, lark::S3tcVariant::DXT3,
                                           lark::S3tcVariant::DXT5};

size_t blockSize(lark::S3tcVariant variant) {
    return variant == lark::S3tcVariant::DXT1 ? 8 : 16;
}

// libsquish's flags for the variant, as the fixture names use them.
int squishFlags(lark::S3tcVariant variant) {
    return variant == lark::S3tcVariant::DXT1 ? 1 : variant == lark::S3tcVariant::DXT3 ? 2 : 4;
}

// Decodes into an output of exactly width x height pixels, so that a write
// past the image is caught by AddressSanitizer.
Bytes decodeS3tc(const Bytes& blocks, uint32_t width, uint32_t height, lark::S3tcVariant variant) {
    Bytes out(size_t(width) * height * 4, kUntouched);
    EXPECT_TRUE(lark::s3tcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant));
    return out;
}

// The largest difference of any channel, with where it is.
struct Worst {
    int difference = 0;
    size_t pixel = 0;
};

Worst worstDifference(const Bytes& ours, const Bytes& theirs) {
    EXPECT_EQ(ours.size(), theirs.size());
    Worst worst;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        const int difference = std::abs(int(ours[i]) - int(theirs[i]));
        if (difference > worst.difference) {
            worst = {difference, i / 4};
        }
    }
    return worst;
}

TEST(TextureDecoderS3tcTest, Dxt1FourColourFormWhenC0IsAboveC1) {
    struct Case {
        uint32_t c0, c1;
        std::array<Pixel, 4> colours;  // c0, c1, (2 c0 + c1) / 3, (c0 + 2 c1) / 3
    };
    const Case cases[] = {
        {0xF800, 0x001F, {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}}},
        {0xFFFF, 0x0000, {{{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}}}},
        // 8, 4, 8 and 0: thirds 5.33 and 2.67 round to 5 and 3.
        {0x0821, 0x0000, {{{8, 4, 8, 255}, {0, 0, 0, 255}, {5, 3, 5, 255}, {3, 1, 3, 255}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.c0 << " " << c.c1);
        const Bytes out = decodeS3tc(colourBlock(c.c0, c.c1, colourIndices(indexIsPixelMod4)), 4, 4,
                                     lark::S3tcVariant::DXT1);
        EXPECT_EQ(firstRow(out), c.colours);
        EXPECT_EQ(pixelAt(out, 4, 3, 3), c.colours[3]);
    }
}

TEST(TextureDecoderS3tcTest, Dxt1ThreeColourFormWhenC0IsNotAboveC1) {
    struct Case {
        uint32_t c0, c1;
        std::array<Pixel, 4> colours;  // c0, c1, (c0 + c1) / 2, transparent black
    };
    const Case cases[] = {
        {0x001F, 0xF800, {{{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}}}},
        {0x07E0, 0x07E0, {{{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}}},
        {0x0000, 0x0821, {{{0, 0, 0, 255}, {8, 4, 8, 255}, {4, 2, 4, 255}, {0, 0, 0, 0}}}},
        {0xFFFF, 0xFFFF, {{{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.c0 << " " << c.c1);
        const Bytes out = decodeS3tc(colourBlock(c.c0, c.c1, colourIndices(indexIsPixelMod4)), 4, 4,
                                     lark::S3tcVariant::DXT1);
        EXPECT_EQ(firstRow(out), c.colours);
    }
}

// 5- and 6-bit fields repeat their top bits below themselves: 31 and 63
// become 255, not 248 and 252.
TEST(TextureDecoderS3tcTest, FieldsWidenByRepeatingTheirTopBits) {
    struct Case {
        uint32_t colour;
        Pixel expected;
    };
    const Case cases[] = {
        {0xF800, {255, 0, 0, 255}}, {0x07E0, {0, 255, 0, 255}},     {0x001F, {0, 0, 255, 255}},
        {0x8000, {132, 0, 0, 255}}, {0x0400, {0, 130, 0, 255}},     {0x0010, {0, 0, 132, 255}},
        {0x0821, {8, 4, 8, 255}},   {0x7BEF, {123, 125, 123, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        EXPECT_EQ(pixelAt(decodeS3tc(colourBlock(c.colour, 0, 0), 4, 4, lark::S3tcVariant::DXT1), 4, 0, 0),
                  c.expected);
    }
}

TEST(TextureDecoderS3tcTest, Dxt3ExplicitAlphaAlwaysFourColours) {
    uint64_t alpha = 0;
    for (int i = 0; i < 16; ++i) alpha |= uint64_t(i) << (4 * i);
    Bytes block;
    append64(block, alpha);
    // c0 below c1 still gives the four-colour form: no transparent black.
    block = block + colourBlock(0x001F, 0xF800, colourIndices(indexIsPixelMod4));
    const Bytes out = decodeS3tc(block, 4, 4, lark::S3tcVariant::DXT3);
    const std::array<int, 3> colours[4] = {{0, 0, 255}, {255, 0, 0}, {85, 0, 170}, {170, 0, 85}};
    for (int i = 0; i < 16; ++i) {
        const auto& rgb = colours[i % 4];
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{rgb[0], rgb[1], rgb[2], 17 * i})) << "pixel " << i;
    }
}

// Eight values when a0 > a1; otherwise six, then 0 and 255. Steps are
// rounded sevenths and fifths.
TEST(TextureDecoderS3tcTest, Dxt5AlphaTables) {
    struct Case {
        int a0, a1;
        std::array<int, 8> table;
    };
    const Case cases[] = {
        {200, 10, {200, 10, 173, 146, 119, 91, 64, 37}},
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},  // equal: six values
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << "," << c.a1);
        const Bytes out = decodeS3tc(dxt5AlphaBlock(c.a0, c.a1), 4, 4, lark::S3tcVariant::DXT5);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), (Pixel{0, 0, 0, c.table[i % 8]})) << "pixel " << i;
        }
    }
}

// A block at the right or bottom edge gives the pixels inside the image:
// each size decodes to the top-left corner of the same blocks decoded at
// the size rounded up to whole blocks (and writes nothing past the image).
TEST(TextureDecoderS3tcTest, EdgeBlocksGiveEveryPixelInsideTheImage) {
    std::mt19937 random(2468);
    for (const lark::S3tcVariant variant : kVariants) {
        for (const EdgeSize size : kEdgeSizes) {
            SCOPED_TRACE(testing::Message()
                         << "variant " << int(variant) << ", " << size.width << "x" << size.height);
            const uint32_t fullWidth = (size.width + 3) / 4 * 4;
            const uint32_t fullHeight = (size.height + 3) / 4 * 4;
            Bytes blocks(size_t(fullWidth / 4) * (fullHeight / 4) * blockSize(variant));
            for (auto& b : blocks) b = static_cast<unsigned char>(random());
            const Bytes full = decodeS3tc(blocks, fullWidth, fullHeight, variant);
            const Bytes out = decodeS3tc(blocks, size.width, size.height, variant);
            EXPECT_EQ(out, topLeft(full, fullWidth, size.width, size.height));
        }
    }
}

// Rows of blocks are stored (width + 3) / 4 blocks long: each pixel comes
// from the block that covers it.
TEST(TextureDecoderS3tcTest, PartialBlocksAreReadInStoredOrder) {
    const uint32_t width = 10;
    const uint32_t height = 6;
    Bytes blocks;
    for (uint32_t k = 0; k < 6; ++k) blocks = blocks + colourBlock(k << 11, 0, 0);  // red k
    const Bytes out = decodeS3tc(blocks, width, height, lark::S3tcVariant::DXT1);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const int k = int(y / 4 * 3 + x / 4);
            EXPECT_EQ(pixelAt(out, width, x, y), (Pixel{k * 8 + k / 4, 0, 0, 255})) << x << "," << y;
        }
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
        {7, 1, 1, lark::S3tcVariant::DXT1},  // a partial block is still a whole block of input
        {15, 2, 2, lark::S3tcVariant::DXT5},
        {39, 10, 8, lark::S3tcVariant::DXT1},
        {47, 10, 8, lark::S3tcVariant::DXT1},
        {79, 10, 8, lark::S3tcVariant::DXT5},
        {95, 10, 8, lark::S3tcVariant::DXT5},
        {96, 0xFFFFFFFFu, 0xFFFFFFFFu, lark::S3tcVariant::DXT3},
        {96, 0xFFFFFFFCu, 4, lark::S3tcVariant::DXT1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, " << c.width << "x" << c.height);
        Bytes out(10 * 8 * 4, kUntouched);  // room for the largest image that fits
        LogCapture logs;
        EXPECT_FALSE(lark::s3tcDecode(blocks.data(), c.length, out.data(), c.width, c.height, c.variant));
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(out, Bytes(out.size(), kUntouched));
    }
    // No pixel, nothing to read.
    EXPECT_TRUE(lark::s3tcDecode(nullptr, 0, nullptr, 0, 4, lark::S3tcVariant::DXT1));
    EXPECT_TRUE(lark::s3tcDecode(nullptr, 0, nullptr, 4, 0, lark::S3tcVariant::DXT5));
}

// ImageMagick encodes; its own decoding of the same file (which widens and
// interpolates exactly too, truncating where we round) and the source are
// the references. Every pixel counts, those of partial blocks too.
TEST(TextureDecoderS3tcTest, MatchesImageMagickDds) {
    struct Case {
        const char* compression;
        lark::S3tcVariant variant;
        int width, height;
    };
    const Case cases[] = {
        {"dxt1", lark::S3tcVariant::DXT1, 64, 48}, {"dxt5", lark::S3tcVariant::DXT5, 64, 48},
        {"dxt1", lark::S3tcVariant::DXT1, 30, 18}, {"dxt5", lark::S3tcVariant::DXT5, 30, 18},
        {"dxt1", lark::S3tcVariant::DXT1, 37, 21}, {"dxt5", lark::S3tcVariant::DXT5, 37, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compression << " " << c.width << "x" << c.height);
        // ImageMagick's DDS file of an RGBA picture (opaque for DXT1), the
        // picture and ImageMagick's decoding of the file.
        const std::string name = std::string("decoders/") + c.compression + "-" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height);
        const Bytes source = readFixture(name + ".raw");
        const Bytes file = readFixture(name + ".dds");
        ASSERT_GT(file.size(), kDdsHeaderSize);
        const Bytes blocks(file.begin() + kDdsHeaderSize, file.end());
        ASSERT_GE(blocks.size(), size_t((c.width + 3) / 4) * ((c.height + 3) / 4) * blockSize(c.variant));
        const Bytes ours = decodeS3tc(blocks, c.width, c.height, c.variant);
        const Worst worst = worstDifference(ours, readFixture(name + ".reference.rgba"));
        EXPECT_LE(worst.difference, 1) << "at pixel " << worst.pixel;

        long sourceError = 0;
        for (size_t i = 0; i < ours.size() && i < source.size(); ++i) {
            if (i % 4 != 3) sourceError += std::abs(ours[i] - source[i]);
        }
        EXPECT_LT(double(sourceError) / (c.width * c.height * 3), 16.0);  // a sanity bound: S3TC is lossy
    }
}

// libsquish's blocks (made and decoded at build time, through Python's
// ctypes, so the test binary need not link it): pictures of 48 x 32 and of
// sizes that end inside a block, and 4096 random blocks of each variant,
// which bring every form (three-colour DXT1 blocks, equal end points,
// six-value DXT5 alpha tables) many times. Each pixel is within 1 of
// libsquish's, which truncates where we round.
TEST(TextureDecoderS3tcTest, MatchesLibsquishOnEveryPixel) {
    struct Case {
        std::string name;
        uint32_t width, height;
    };
    for (const lark::S3tcVariant variant : kVariants) {
        const std::string flags = std::to_string(squishFlags(variant));
        std::vector<Case> cases = {{"squish-" + flags, 48, 32}, {"squish-random-" + flags, 256, 256}};
        for (const EdgeSize size : kEdgeSizes) {
            cases.push_back(
                {"squish-" + flags + "-" + std::to_string(size.width) + "x" + std::to_string(size.height),
                 size.width, size.height});
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Bytes blocks = readFixture("decoders/" + c.name + ".blocks");
            const Bytes theirs = readFixture("decoders/" + c.name + ".reference.rgba");
            ASSERT_EQ(theirs.size(), size_t(c.width) * c.height * 4);
            const Worst worst = worstDifference(decodeS3tc(blocks, c.width, c.height, variant), theirs);
            EXPECT_LE(worst.difference, 1) << "at pixel " << worst.pixel;
        }
    }
}

// The random blocks hold the rarer forms often enough to be tested.
TEST(TextureDecoderS3tcTest, RandomBlocksHoldEveryForm) {
    const Bytes dxt1 = readFixture("decoders/squish-random-1.blocks");
    const Bytes dxt5 = readFixture("decoders/squish-random-4.blocks");
    ASSERT_EQ(dxt1.size(), 4096u * 8);
    ASSERT_EQ(dxt5.size(), 4096u * 16);
    int threeColour = 0;
    int equalColours = 0;
    int sixAlphas = 0;
    int equalAlphas = 0;
    for (size_t i = 0; i < 4096; ++i) {
        const unsigned c0 = dxt1[i * 8] | (dxt1[i * 8 + 1] << 8);
        const unsigned c1 = dxt1[i * 8 + 2] | (dxt1[i * 8 + 3] << 8);
        threeColour += c0 <= c1;
        equalColours += c0 == c1;
        sixAlphas += dxt5[i * 16] <= dxt5[i * 16 + 1];
        equalAlphas += dxt5[i * 16] == dxt5[i * 16 + 1];
    }
    EXPECT_GT(threeColour, 1000);
    EXPECT_GT(equalColours, 300);
    EXPECT_GT(sixAlphas, 1000);
    EXPECT_GT(equalAlphas, 300);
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

}  // namespace

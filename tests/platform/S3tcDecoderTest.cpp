// The S3TC decoder: DXT1's two forms, DXT3 and DXT5 alpha, small levels,
// partial blocks and refusals; ImageMagick's and libsquish's blocks; mutated
// blocks through the S3TC and ATITC decoders.
#include <gtest/gtest.h>

#include <algorithm>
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

Bytes decodeS3tc(const Bytes& blocks, uint32_t width, uint32_t height, lark::S3tcVariant variant) {
    Bytes out(size_t(width) * height * 4, kUntouched);
    EXPECT_TRUE(lark::s3tcDecode(blocks.data(), blocks.size(), out.data(), width, height, variant));
    return out;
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

// The ETC1 decoder: PKM header rules, both block modes, RGB565 output,
// partial blocks and refusals; etc1tool's files, of edge sizes too; mutated
// blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lark/platform/Etc1Decoder.h"
#include "tests/platform/DecoderMutations.h"
#include "tests/platform/TextureBlocks.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace lark::test;

// Copies the first three bytes of each four-byte pixel. The bound i + 3 < size skips a trailing
// incomplete pixel, so 10 input bytes give 2 pixels, or 6 bytes, and empty input gives an empty
// result.
Bytes dropAlpha(const Bytes& rgba) {
    Bytes rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return rgb;
}

// Lays the two 32-bit words out most significant byte first, high word before low, which is the
// byte order of an ETC1 block. The result is 8 bytes; high carries colours, tables and mode bits,
// and low carries the pixel indices.
Bytes etc1Block(uint32_t high, uint32_t low) {
    Bytes block;
    for (uint32_t word : {high, low}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            block.push_back(static_cast<unsigned char>(word >> shift));
        }
    }
    return block;
}

// Builds the 16-byte header from 6 magic bytes followed by five big-endian 16-bit fields. The
// magic must have at least 6 characters, and its terminating zero is not copied. Nothing is
// checked here, so tests can build invalid headers on purpose.
Bytes pkmHeader(const char* magic, uint16_t format, uint16_t encodedWidth, uint16_t encodedHeight,
                uint16_t width, uint16_t height) {
    Bytes header(magic, magic + 6);
    for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
        header.push_back(static_cast<unsigned char>(v >> 8));
        header.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    return header;
}

// Decodes into a tightly packed buffer, with stride equal to width * pixelSize, that starts out
// filled with kUntouched. The status is checked with EXPECT because ASSERT cannot be used in a
// function that returns a value, so the buffer comes back even after a failed decode.
Bytes decodeEtc1(const Bytes& blocks, uint32_t width, uint32_t height, uint32_t pixelSize = 3) {
    Bytes out(size_t(width) * height * pixelSize, kUntouched);
    EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), blocks.size(), out.data(), width, height, pixelSize,
                                    width * pixelSize),
              0);
    return out;
}

// Reads a pixel from tightly packed RGB only; the factor 3 is wrong for RGB565 output or for rows
// with padding. Values are widened to int so that failures print as numbers.
std::array<int, 3> rgbAt(const Bytes& rgb, uint32_t width, uint32_t x, uint32_t y) {
    const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST(TextureDecoderEtc1Test, PkmHeaderRules) {
    struct Case {
        Bytes header;
        bool valid;
    };
    // The encoded size has to be at least the real size and less than 4 above it, as when rounding
    // up to whole blocks. Width 9 in 12 differs by 3 and passes, while 8 in 12 differs by 4 and
    // fails. The format 0x100 case has a zero low byte, so it catches a check that reads just that
    // byte.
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
    // Each field has different high and low bytes and the encoded sizes differ from the real ones.
    // Swapped bytes, or the encoded width 0x0104 returned in place of 0x0102, would therefore show
    // up.
    const Bytes header = pkmHeader("PKM 10", 0, 0x0104, 0x0208, 0x0102, 0x0205);
    EXPECT_EQ(lark::etc1PkmGetWidth(header.data()), 0x0102u);
    EXPECT_EQ(lark::etc1PkmGetHeight(header.data()), 0x0205u);
}

TEST(TextureDecoderEtc1Test, IndividualModeSideBySide) {
    // Colours 4-bit: (8, 4, 2) and (15, 0, 15); tables 0 and 7; no flip.
    const uint32_t high = 0x8F402F00u | (0u << 5) | (7u << 2);
    // Indices: (1,0)=1, (0,1)=2, (1,1)=3, (3,3)=3, the rest 0.
    const uint32_t low = (1u << 4) | (1u << 17) | (1u << 5) | (1u << 21) | (1u << 15) | (1u << 31);
    // Pixels are numbered down the columns as x * 4 + y. The low bit of a pixel's index sits at
    // that position in the low word and the high bit 16 places above. Pixel (1,1) is number 5, so
    // bits 5 and 21 together give index 3. Each 4-bit colour widens by a factor of 17, so 8
    // becomes 136.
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

// Each colour byte holds a 5-bit base and a 3-bit two's complement delta. Red 0xFC is 31 and -4,
// giving 27, which widens to (27 << 3) | (27 >> 2) = 222. The last two terms of the word set the
// differential bit and the flip bit.
TEST(TextureDecoderEtc1Test, DifferentialModeFlippedWithSignedDeltas) {
    // Base (31, 0, 1), deltas -4, +3, -1; tables 1 and 2; flip: top and bottom.
    const uint32_t high = 0xFC030F00u | (1u << 5) | (2u << 2) | 2u | 1u;
    // A low word of 0 gives every pixel index 0, the small positive modifier of its table, so each
    // half of the block has one flat colour and only the split between the halves is under test.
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
    // The flip bit is clear here, so the halves lie side by side: x = 0 shows the base colour and
    // x = 3 the wrapped one. Green 31 + 3 = 34 leaves 2 modulo 32, which widens to 16.
    const Bytes out = decodeEtc1(etc1Block(high, 0), 4, 4);
    using RGB = std::array<int, 3>;
    EXPECT_EQ(rgbAt(out, 4, 0, 0), (RGB{2, 255, 2}));   // (0, 255, 0) + 2
    EXPECT_EQ(rgbAt(out, 4, 3, 0), (RGB{255, 18, 2}));  // (255, 16, 0) + 2
}

TEST(TextureDecoderEtc1Test, TwoBytesPerPixelIsLittleEndianRgb565) {
    const uint32_t white = 0xFFFFFF00u;  // individual mode, all 15, table 0: 255 + 2
    // The modifier takes each channel to 257, which has to clamp to 255 before packing. Without
    // the clamp the value would wrap to 1 and the packed pixel would come out nearly black.
    const Bytes out = decodeEtc1(etc1Block(white, 0), 4, 4, 2);
    EXPECT_EQ(out, Bytes(32, 0xFF));

    // (138, 70, 36) -> (17 << 11) | (17 << 5) | 4 = 0x8A24
    const Bytes grey = decodeEtc1(etc1Block(0x88442200u, 0), 4, 4, 2);
    // The low byte comes first. The packing drops low bits without rounding: 138 >> 3 is 17, 70 >>
    // 2 is 17 and 36 >> 3 is 4.
    EXPECT_EQ(grey[0], 0x24);
    EXPECT_EQ(grey[1], 0x8A);
}

TEST(TextureDecoderEtc1Test, PartialBlocksWriteOnlyPixelsInsideTheImage) {
    // Width 5: two blocks per row, only the first column of the second.
    const Bytes blocks = etc1Block(0x11111100u, 0) + etc1Block(0xEEEEEE00u, 0);
    // Each row has 15 bytes of pixels and 4 of padding. The buffer holds exactly 3 such rows, so
    // writing the block's fourth row would run past its end.
    const uint32_t stride = 5 * 3 + 4;
    Bytes out(stride * 3, kUntouched);
    ASSERT_EQ(lark::etc1DecodeImage(blocks.data(), blocks.size(), out.data(), 5, 3, 3, stride), 0);
    for (uint32_t y = 0; y < 3; ++y) {
        const unsigned char* row = &out[y * stride];
        EXPECT_EQ(row[0], 19);  // 17 + 2
        EXPECT_EQ(row[9], 19);
        EXPECT_EQ(row[12], 240);  // 238 + 2: the second block's first column
        // The second block covers x = 4 to 7, but only x = 4 lies inside the image. Writing x = 5
        // would land in this padding, so the padding has to keep its fill value.
        for (uint32_t pad = 15; pad < stride; ++pad) EXPECT_EQ(row[pad], kUntouched);
    }
}

TEST(TextureDecoderEtc1Test, RefusesBadArgumentsWithALogLine) {
    const Bytes blocks = etc1Block(0x11111100u, 0) + etc1Block(0xEEEEEE00u, 0);
    // The 64 bytes are what an 8 by 4 image takes at 2 bytes per pixel, and the 16 bytes of blocks
    // are just enough for it. Each case departs from a decodable call in its size, pixel size or
    // stride.
    Bytes out(64, kUntouched);
    struct Case {
        size_t length;
        uint32_t width, height, pixelSize, stride;
    };
    // An 8 by 5 image needs 2 by 2 blocks, or 32 bytes, so 16 are too few. In the last case a
    // block count worked out in 32 bits would wrap, since 0xFFFFFFFF + 3 becomes 2 and then 0
    // blocks, making the tiny input look long enough.
    const Case cases[] = {
        {16, 8, 4, 4, 32},                               // 4 bytes per pixel
        {16, 8, 4, 1, 8},                                // 1 byte per pixel
        {15, 8, 4, 2, 16},                               // one byte short
        {16, 8, 5, 2, 16},                               // a second block row is missing
        {16, 8, 4, 3, 23},                               // stride shorter than a row
        {16, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0xFFFFFFFFu},  // absurd size, little data
    };
    for (const Case& c : cases) {
        // Created inside the loop so that the count of one line applies to a single refused call
        // and not to the cases before it.
        LogCapture logs;
        EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), c.length, out.data(), c.width, c.height, c.pixelSize,
                                        c.stride),
                  -1);
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(out, Bytes(64, kUntouched));
    }
    // A height (or width) of 0 decodes nothing and succeeds.
    EXPECT_EQ(lark::etc1DecodeImage(blocks.data(), 0, out.data(), 8, 0, 3, 24), 0);
    // With no pixels to decode, a null input pointer and a stride of 0 are accepted too.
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
        // This has to stop the test on a short file: the header readers and the iterator
        // arithmetic below would otherwise run past the end of the data.
        ASSERT_GE(file.size(), lark::kEtc1PkmHeaderSize);
        ASSERT_TRUE(lark::etc1PkmIsValid(file.data()));
        ASSERT_EQ(lark::etc1PkmGetWidth(file.data()), uint32_t(width));
        ASSERT_EQ(lark::etc1PkmGetHeight(file.data()), uint32_t(height));

        const Bytes blocks(file.begin() + lark::kEtc1PkmHeaderSize, file.end());
        const Bytes ours = decodeEtc1(blocks, width, height);
        const Bytes theirs = dropAlpha(readFixture(name + ".reference.rgba"));
        // Sizes are compared first so that a wrong size is reported as such. The pixels are then
        // compared inside EXPECT_TRUE, which keeps a mismatch from printing both whole images.
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(ours == theirs) << "decoded pixels differ from etc1tool's";

        // The RGB565 output is the packing of the RGB output.
        const Bytes packed = decodeEtc1(blocks, width, height, 2);
        for (size_t i = 0, j = 0; i < ours.size(); i += 3, j += 2) {
            // Builds the expected RGB565 word by dropping the low 3, 2 and 3 bits of the channels.
            // The two indices move in step, 3 bytes of RGB for each 2 packed bytes.
            const unsigned word = ((ours[i] >> 3) << 11) | ((ours[i + 1] >> 2) << 5) | (ours[i + 2] >> 3);
            ASSERT_EQ(packed[j] | (packed[j + 1] << 8), word) << "pixel " << i / 3;
        }
        // And the encoding is close to the source.
        long error = 0;
        // Adds up differences per channel byte, not per pixel, so the bound below applies to the
        // mean error of one channel on the 0 to 255 scale.
        for (size_t i = 0; i < ours.size(); ++i) error += std::abs(ours[i] - source[i]);
        EXPECT_LT(double(error) / ours.size(), 30.0);  // a sanity bound: ETC1 is lossy
    }
}

// etc1tool's files of sizes that end inside a block (and one that does
// not): every pixel matches etc1tool's decoding, the partial blocks' too,
// in both output forms.
TEST(TextureDecoderEtc1Test, EdgeSizesMatchEtc1tool) {
    for (const EdgeSize size : kEdgeSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const std::string name =
            "decoders/etc1-edge-" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const Bytes file = readFixture(name + ".pkm");
        ASSERT_GE(file.size(), lark::kEtc1PkmHeaderSize);
        ASSERT_TRUE(lark::etc1PkmIsValid(file.data()));
        ASSERT_EQ(lark::etc1PkmGetWidth(file.data()), size.width);
        ASSERT_EQ(lark::etc1PkmGetHeight(file.data()), size.height);
        const Bytes blocks(file.begin() + lark::kEtc1PkmHeaderSize, file.end());
        const Bytes ours = decodeEtc1(blocks, size.width, size.height);
        EXPECT_TRUE(ours == dropAlpha(readFixture(name + ".reference.rgba")))
            << "decoded pixels differ from etc1tool's";
        // Decoding the same blocks a second time at 2 bytes per pixel ties the RGB565 form to the
        // RGB pixels just compared, so no separate reference file is needed for it.
        const Bytes packed = decodeEtc1(blocks, size.width, size.height, 2);
        for (size_t i = 0, j = 0; i < ours.size(); i += 3, j += 2) {
            const unsigned word = ((ours[i] >> 3) << 11) | ((ours[i + 1] >> 2) << 5) | (ours[i + 2] >> 3);
            ASSERT_EQ(packed[j] | (packed[j + 1] << 8), word) << "pixel " << i / 3;
        }
    }
}

TEST(TextureDecoderMutationTest, Etc1) {
    const EncodedFiles* files = encodedFiles();
    ASSERT_GT(files->pkm.size(), lark::kEtc1PkmHeaderSize) << "no encoder output";
    // The fixed seed makes each run draw the same sequence, so a failing round can be repeated.
    // Adding or removing a draw anywhere in the loop changes the rounds that follow.
    std::mt19937 random(1234);
    Outcomes outcomes;
    for (int round = 0; round < kMutationRounds; ++round) {
        Bytes file = mutate(files->pkm, random);
        // A mutation may cut the file shorter than a header. Padding with zeros keeps the header
        // reads and the later begin() + kEtc1PkmHeaderSize in range; blocks is then empty.
        if (file.size() < lark::kEtc1PkmHeaderSize) file.resize(lark::kEtc1PkmHeaderSize, 0);
        auto header = lark::test::exactCopy(file.data(), lark::kEtc1PkmHeaderSize);
        const bool valid = lark::etc1PkmIsValid(header.get());
        uint32_t width = lark::etc1PkmGetWidth(header.get());
        uint32_t height = lark::etc1PkmGetHeight(header.get());
        if (!valid || random() % 2 == 0) {  // also try sizes the header does not state
            width = random() % 40;
            height = random() % 40;
        }
        // Gives 1 to 4, so unsupported pixel sizes are tried along with 2 and 3.
        const uint32_t pixelSize = 1 + random() % 4;
        uint32_t stride = width * pixelSize;
        // In about a quarter of the rounds the stride moves by -2 to +3 bytes, giving rows that
        // are too short or padded. The stride >= 2 test keeps the unsigned subtraction from
        // wrapping.
        if (random() % 4 == 0 && stride >= 2) stride = stride - 2 + uint32_t(random() % 6);
        const Bytes blocks(file.begin() + lark::kEtc1PkmHeaderSize, file.end());
        // Needs 64 bits: a header can state 65535 by 65535, which at 4 bytes per pixel is about 17
        // thousand million bytes.
        const uint64_t outputSize = uint64_t(stride) * height;
        if (outputSize > (64u << 20)) {
            // A header size far beyond what the blocks hold: refused before writing.
            const uint64_t needed = uint64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
            ASSERT_GT(needed, blocks.size());
            // A single byte stands in for the output so that no huge buffer is allocated. It is
            // enough only because the call has to be refused before anything is written.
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

}  // namespace

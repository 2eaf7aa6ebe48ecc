// PVR files, versions 2 and 3 built here from the header layout, on both
// sides of every GPU-support choice; etc1tool's ETC1 levels in a version 3
// file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/Image.h"
#include "lark/platform/PixelFormat.h"
#include "lark/platform/PvrtcDecoder.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/ContainerDecoding.h"
#include "tests/platform/RgbaPixels.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;
using Format = Image::Format;

// Builds small PVR files in memory, decodes them under simulated GPU support, and checks the
// chosen pixel format, the mipmap layout and the reason for each refusal. Scoped objects set the
// shared state a decode depends on: GpuFeatures for the reported extensions, and the class below
// for the premultiplied alpha setting. They must therefore outlive the decode they are meant to
// affect. Level data is mostly seeded noise, since these tests look at sizes, offsets and formats;
// the ETC1 test compares real pictures with reference pixels.
class PvrPremultiplied {
public:
    explicit PvrPremultiplied(bool value) { Image::setPVRImagesHavePremultipliedAlpha(value); }
    // Resets to false rather than to the earlier value, so an inner object would also end the
    // effect of an outer one.
    ~PvrPremultiplied() { Image::setPVRImagesHavePremultipliedAlpha(false); }
};

// ------------------------------------------------------------- PVR tables

struct V2Case {
    uint32_t code;
    PixelFormat withoutSupport;  // no PVRTC, no BGRA8888 (NONE: refused)
    PixelFormat withSupport;     // PVRTC and BGRA8888 reported
    uint32_t levelBytes;         // one 4 x 4 level
};

TEST(PvrContainerTest, Version2FormatTable) {
    // Plain rows hold 16 pixels, for example 16 x 24 / 8 = 48 bytes for RGB888. The PVRTC rows
    // 0x18 and 0x19 need 32 bytes even at this size, because a level takes at least 2 x 2 words of
    // 8 bytes. The last two codes are refused with or without GPU support.
    const V2Case cases[] = {
        {0x10, PixelFormat::RGBA4444, PixelFormat::RGBA4444, 32},
        {0x11, PixelFormat::RGB5A1, PixelFormat::RGB5A1, 32},
        {0x12, PixelFormat::RGBA8888, PixelFormat::RGBA8888, 64},
        {0x13, PixelFormat::RGB565, PixelFormat::RGB565, 32},
        {0x15, PixelFormat::RGB888, PixelFormat::RGB888, 48},
        {0x16, PixelFormat::I8, PixelFormat::I8, 16},
        {0x17, PixelFormat::AI88, PixelFormat::AI88, 32},
        {0x18, PixelFormat::RGBA8888, PixelFormat::PVRTC2A, 32},
        {0x19, PixelFormat::RGBA8888, PixelFormat::PVRTC4A, 32},
        {0x1A, PixelFormat::NONE, PixelFormat::BGRA8888, 64},
        {0x1B, PixelFormat::A8, PixelFormat::A8, 16},
        {0x14, PixelFormat::NONE, PixelFormat::NONE, 32},
        {0x0C, PixelFormat::NONE, PixelFormat::NONE, 32},
    };
    for (bool support : {false, true}) {
        // Recreated on each pass, so the whole table runs once without the two extensions and once
        // with both, joined by a space.
        GpuFeatures gpu(support ? std::string(kPvrtcExtension) + " " + kBgraExtension : "");
        for (const V2Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << " support " << support);
            const PixelFormat expected = support ? c.withSupport : c.withoutSupport;
            // The high bytes of the flags are not the format.
            const Bytes file = pvrV2(4, 4, c.code | 0x8000, noise(c.levelBytes, c.code));
            Image image;
            ASSERT_EQ(decodes(image, file), expected != PixelFormat::NONE);
            // Checked before the refused rows are skipped: the file is recognised as PVR even when
            // its pixel format is turned down.
            EXPECT_EQ(image.getFileType(), Format::PVR);
            if (expected == PixelFormat::NONE) continue;
            EXPECT_EQ(image.getRenderFormat(), expected);
            // The version 2 file carries exactly one level of data, and its level count follows
            // from the amount of data.
            EXPECT_EQ(image.getNumberOfMipmaps(), 1);
            EXPECT_EQ(image.getWidth(), 4);
            EXPECT_EQ(image.getHeight(), 4);
        }
    }
}

struct V3Case {
    // Either a small number for a compressed kind, or a value from pvrChannels that packs the
    // channel letters with their bit widths.
    uint64_t pixelFormat;
    PixelFormat withoutSupport;
    PixelFormat withSupport;
    uint32_t levelBytes;  // one 8 x 8 level
};

TEST(PvrContainerTest, Version3FormatTable) {
    // A level is 64 pixels, so RGBA8888 takes 64 x 4 = 256 bytes. PVRTC at 2 bits would need only
    // 16 but is raised to the minimum of 32. Format 6 is ETC1, 2 x 2 blocks of 8 bytes, and
    // becomes RGB888 in both passes because neither reports ETC1 support.
    const V3Case cases[] = {
        {0, PixelFormat::RGBA8888, PixelFormat::PVRTC2, 32},
        {1, PixelFormat::RGBA8888, PixelFormat::PVRTC2A, 32},
        {2, PixelFormat::RGBA8888, PixelFormat::PVRTC4, 32},
        {3, PixelFormat::RGBA8888, PixelFormat::PVRTC4A, 32},
        {6, PixelFormat::RGB888, PixelFormat::RGB888, 32},
        {pvrChannels('b', 'g', 'r', 'a', 8, 8, 8, 8), PixelFormat::NONE, PixelFormat::BGRA8888, 256},
        {pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), PixelFormat::RGBA8888, PixelFormat::RGBA8888, 256},
        {pvrChannels('r', 'g', 'b', 'a', 4, 4, 4, 4), PixelFormat::RGBA4444, PixelFormat::RGBA4444, 128},
        {pvrChannels('r', 'g', 'b', 'a', 5, 5, 5, 1), PixelFormat::RGB5A1, PixelFormat::RGB5A1, 128},
        {pvrChannels('r', 'g', 'b', 0, 5, 6, 5, 0), PixelFormat::RGB565, PixelFormat::RGB565, 128},
        {pvrChannels('r', 'g', 'b', 0, 8, 8, 8, 0), PixelFormat::RGB888, PixelFormat::RGB888, 192},
        {pvrChannels('a', 0, 0, 0, 8, 0, 0, 0), PixelFormat::A8, PixelFormat::A8, 64},
        {pvrChannels('l', 0, 0, 0, 8, 0, 0, 0), PixelFormat::I8, PixelFormat::I8, 64},
        {pvrChannels('l', 'a', 0, 0, 8, 8, 0, 0), PixelFormat::AI88, PixelFormat::AI88, 128},
        // DXT1, DXT3, DXT5 and other compressed kinds are refused.
        {7, PixelFormat::NONE, PixelFormat::NONE, 32},
        {9, PixelFormat::NONE, PixelFormat::NONE, 64},
        {11, PixelFormat::NONE, PixelFormat::NONE, 64},
        {4, PixelFormat::NONE, PixelFormat::NONE, 32},
        {pvrChannels('r', 'g', 'b', 'a', 16, 16, 16, 16), PixelFormat::NONE, PixelFormat::NONE, 512},
    };
    for (bool support : {false, true}) {
        GpuFeatures gpu(support ? std::string(kPvrtcExtension) + " " + kBgraExtension : "");
        for (const V3Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "format 0x" << std::hex << c.pixelFormat << " support " << support);
            const PixelFormat expected = support ? c.withSupport : c.withoutSupport;
            const Bytes file = pvrV3(8, 8, c.pixelFormat, 1, noise(c.levelBytes, 3));
            Image image;
            // A mismatch ends the whole test at this row, and the trace above tells which row and
            // which pass it was.
            ASSERT_EQ(decodes(image, file), expected != PixelFormat::NONE);
            if (expected == PixelFormat::NONE) continue;
            EXPECT_EQ(image.getRenderFormat(), expected);
            EXPECT_EQ(image.getNumberOfMipmaps(), 1);
        }
    }
}

// ---------------------------------------------------- PVR levels and flags

TEST(PvrContainerTest, PvrtcLevelsAreDecodedIntoBlocksOfTheirOwnWithoutSupport) {
    // 16 x 16 PVRTC 4 bits: 128 bytes, then 8 x 8 and 4 x 4 at 32 each
    // (at least 2 x 2 words per level).
    const Bytes levels = noise(192, 11);
    // No level count is passed here. The decoder has to find three levels by using up the data:
    // 128 + 32 + 32 = 192 bytes.
    const Bytes file = pvrV2(16, 16, 0x19, levels);
    {
        GpuFeatures gpu("");
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 3);
        MipmapInfo* mipmaps = image.getMipmaps();
        EXPECT_EQ(image.getData(), mipmaps[0].address);
        // After software decoding the data length covers level 0 only, 1024 bytes. In the
        // supported case below it covers all levels together.
        EXPECT_EQ(image.getDataLen(), 16 * 16 * 4);
        const uint32_t sizes[] = {16, 8, 4};
        const size_t offsets[] = {0, 128, 160};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(mipmaps[i].len, int(sizes[i] * sizes[i] * 4));
            Bytes expected(sizes[i] * sizes[i] * 4);
            // The expected pixels come from the library's own decoder, so this checks that each
            // level is cut from the right offset with the right size, not that the decoding itself
            // is correct. The input is 32 x 4 = 128 bytes for level 0 and 32 for the others.
            ASSERT_TRUE(pvrtcDecompress(levels.data() + offsets[i], 32 * (i == 0 ? 4 : 1), sizes[i], sizes[i],
                                        expected.data(), false));
            EXPECT_EQ(levelBytes(mipmaps[i]), expected);
        }
    }
    {
        GpuFeatures gpu(kPvrtcExtension);
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::PVRTC4A);
        EXPECT_TRUE(image.isCompressed());
        EXPECT_EQ(image.getBitPerPixel(), 4);
        ASSERT_EQ(image.getNumberOfMipmaps(), 3);
        EXPECT_EQ(image.getDataLen(), 192);
        // With PVRTC support the blocks are kept unchanged in one allocation, and each mipmap
        // address points into it at its file offset.
        EXPECT_EQ(Bytes(image.getData(), image.getData() + 192), levels);
        MipmapInfo* mipmaps = image.getMipmaps();
        const int offsets[] = {0, 128, 160};
        const int lengths[] = {128, 32, 32};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mipmaps[i].address, image.getData() + offsets[i]);
            EXPECT_EQ(mipmaps[i].len, lengths[i]);
        }
    }
}

TEST(PvrContainerTest, LastUncompressedLevelIsCutToTheData) {
    GpuFeatures gpu("");
    // RGBA8888 2 x 2 then 1 x 1: the second level counts 2 x 2 pixels but
    // only 4 bytes are left.
    const Bytes file = pvrV2(2, 2, 0x12, noise(20, 5));
    // Level 0 takes 2 x 2 x 4 = 16 of the 20 bytes. Level 1 would count 16 more, but the 4 that
    // remain hold its single real pixel, so it is accepted with its length cut to 4.
    Image image;
    ASSERT_TRUE(decodes(image, file));
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(image.getMipmaps()[0].len, 16);
    EXPECT_EQ(image.getMipmaps()[1].len, 4);
    EXPECT_TRUE(inside(image, image.getMipmaps()[1].address));
}

// Every plain (uncompressed) format of both versions, as a 64 x 64 level
// followed by a 32 x 32 one.
struct PlainFormat {
    const char* name;
    uint32_t v2Code;
    uint64_t v3Format;
    // Bits per pixel, from which the test derives the level sizes.
    uint32_t bits;
};

// Each row pairs the version 2 code with the version 3 channel value for the same format, so both
// files can share the same level data.
const PlainFormat kPlainFormats[] = {
    {"RGBA4444", 0x10, pvrChannels('r', 'g', 'b', 'a', 4, 4, 4, 4), 16},
    {"RGB5A1", 0x11, pvrChannels('r', 'g', 'b', 'a', 5, 5, 5, 1), 16},
    {"RGBA8888", 0x12, pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), 32},
    {"RGB565", 0x13, pvrChannels('r', 'g', 'b', 0, 5, 6, 5, 0), 16},
    {"RGB888", 0x15, pvrChannels('r', 'g', 'b', 0, 8, 8, 8, 0), 24},
    {"I8", 0x16, pvrChannels('l', 0, 0, 0, 8, 0, 0, 0), 8},
    {"AI88", 0x17, pvrChannels('l', 'a', 0, 0, 8, 8, 0, 0), 16},
    {"BGRA8888", 0x1A, pvrChannels('b', 'g', 'r', 'a', 8, 8, 8, 8), 32},
    {"A8", 0x1B, pvrChannels('a', 0, 0, 0, 8, 0, 0, 0), 8},
};

TEST(PvrContainerTest, PlainLevelsShorterThanTheirPixelsAreRefused) {
    // Without this extension the BGRA8888 row would be refused for its format, before its level
    // sizes mattered.
    GpuFeatures gpu(kBgraExtension);
    struct Cut {
        const char* what;
        uint32_t levels;  // levels the file says it has (version 3)
        // 64 stands for the whole of level 0 and 80 for both levels, since level 1 has a quarter
        // of the pixels.
        size_t bytes;     // of level data kept, in 64ths of level 0 ...
        // A negative value replaces the formula: -4 keeps exactly 4 bytes, whatever the format.
        int less;         // ... less this many bytes
    };
    // Level 0 is 64 x 64 pixels (64 parts), level 1 32 x 32 (16 parts).
    const Cut cuts[] = {
        {"4 bytes of level 0", 1, 0, -4},  {"half of level 0", 1, 32, 0}, {"level 0 less a byte", 1, 64, 1},
        {"level 1 less a byte", 2, 80, 1}, {"half of level 1", 2, 72, 0},
    };
    for (const PlainFormat& f : kPlainFormats) {
        // For RGB888 this is 4096 x 24 / 8 = 12288 bytes, and level 1 adds a quarter of that,
        // 3072.
        const size_t level0 = size_t(64) * 64 * f.bits / 8;
        const Bytes levels = noise(level0 + level0 / 4, f.bits);
        // Whole, both versions decode with their two levels.
        Image v2Whole, v3Whole;
        // The uncut files must decode first, so that the refusals below can be put down to the
        // missing bytes.
        ASSERT_TRUE(decodes(v2Whole, pvrV2(64, 64, f.v2Code, levels))) << f.name;
        ASSERT_TRUE(decodes(v3Whole, pvrV3(64, 64, f.v3Format, 2, levels))) << f.name;
        EXPECT_EQ(v2Whole.getNumberOfMipmaps(), 2) << f.name;
        EXPECT_EQ(v3Whole.getNumberOfMipmaps(), 2) << f.name;

        for (const Cut& c : cuts) {
            // For RGB565, level 0 is 8192 bytes. "level 1 less a byte" then keeps 8192 x 80 / 64 -
            // 1 = 10239, and "half of level 1" keeps 8192 x 72 / 64 = 9216.
            const size_t kept = c.less < 0 ? size_t(-c.less) : level0 * c.bytes / 64 - size_t(c.less);
            const Bytes data(levels.begin(), levels.begin() + std::ptrdiff_t(kept));
            // Version 2 declares the bytes that are there; version 3 the levels.
            const Bytes files[] = {pvrV2(64, 64, f.v2Code, data), pvrV3(64, 64, f.v3Format, c.levels, data)};
            for (int version = 0; version < 2; ++version) {
                SCOPED_TRACE(testing::Message() << f.name << " v" << (version + 2) << ", " << c.what << " ("
                                                << kept << " bytes)");
                LogCapture logs;
                Image image;
                EXPECT_FALSE(decodes(image, files[version]));
                EXPECT_TRUE(logs.contains("PVR: level"));
                // A refusal at level 1 must also discard level 0, which was complete: the image
                // ends up with no data and no mipmaps.
                EXPECT_EQ(image.getData(), nullptr);
                EXPECT_EQ(image.getNumberOfMipmaps(), 0);
            }
        }
    }
}

TEST(PvrContainerTest, CompressedLevelsKeptForTheGpuMustBeWhole) {
    // PVRTC 4 bits, 16 x 16: 128 bytes of blocks, on a GPU that takes it.
    GpuFeatures gpu(kPvrtcExtension);
    // One byte short of the 128 needed. The blocks would go to the GPU undecoded here, so the
    // software decoder is not there to notice the gap.
    const Bytes levels = noise(127, 3);
    const std::vector<RefusedCase> cases = {
        {"v2", pvrV2(16, 16, 0x19, levels), "needs 128 bytes"},
        {"v3", pvrV3(16, 16, 3, 1, levels), "needs 128 bytes"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        // Matching the message as well as the failure shows that the file was refused for its
        // length and not for some other reason.
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST(PvrContainerTest, PremultipliedAlphaComesFromTheSettingForV2AndTheFlagForV3) {
    GpuFeatures gpu("");
    const Bytes v2 = pvrV2(4, 4, 0x12, noise(64, 1));
    const Bytes v3 = pvrV3(4, 4, pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), 1, noise(64, 1));
    // The trailing 2 is the header's flags value, the only difference from v3 above.
    const Bytes v3Flagged = pvrV3(4, 4, pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), 1, noise(64, 1), 2);
    for (bool setting : {false, true}) {
        // Must exist before the decodes, which take the setting into account. It is destroyed at
        // the end of each pass, so the setting is false again when the test ends.
        PvrPremultiplied premultiplied(setting);
        Image a, b, c;
        ASSERT_TRUE(decodes(a, v2));
        ASSERT_TRUE(decodes(b, v3));
        ASSERT_TRUE(decodes(c, v3Flagged));
        EXPECT_EQ(a.hasPremultipliedAlpha(), setting);
        // Stays false even when the setting is true: a version 3 file is judged by its own flag
        // alone.
        EXPECT_FALSE(b.hasPremultipliedAlpha());
        EXPECT_TRUE(c.hasPremultipliedAlpha());
    }
}

TEST(PvrContainerTest, Version2NeedsPowerOfTwoOnlyWithoutNpotSupport) {
    // 12 is not a power of two while 8 is, so one odd dimension is enough for a refusal. The data
    // is complete, leaving the dimensions as the only ground.
    const Bytes file = pvrV2(12, 8, 0x12, noise(12 * 8 * 4, 2));
    {
        GpuFeatures gpu("", false);  // not queried: no NPOT
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, file));
        EXPECT_TRUE(logs.contains("power of two"));
    }
    {
        GpuFeatures gpu("");
        Image image;
        EXPECT_TRUE(decodes(image, file));
    }
}

TEST(PvrContainerTest, Version3Etc1LevelsStartWhereTheBlockRuleSays) {
    GpuFeatures gpu("");
    const uint32_t sizes[] = {16, 8, 4};
    Bytes levels;
    std::vector<Bytes> references;
    for (uint32_t size : sizes) {
        // etc1tool's PKM file of a size x size picture, and its own decoding.
        const std::string name = "containers/etc-" + std::to_string(size);
        Bytes blocks = readFixture(name + ".pkm");
        // Drops the PKM header, because the PVR file supplies its own and its levels consist of
        // bare blocks.
        blocks.erase(blocks.begin(), blocks.begin() + kEtc1PkmHeaderSize);
        // Each level takes at least 2 x 2 blocks of 8 bytes.
        blocks.resize(std::max<size_t>(blocks.size(), 32), 0);
        levels = concat(levels, blocks);
        references.push_back(readFixture(name + ".reference.rgba"));
    }
    ASSERT_EQ(levels.size(), 128u + 32u + 32u);
    // The 20 bytes of metadata sit between header and levels, so the decoder must skip them to
    // find level 0. Starting too early would shift every block and spoil the comparison below.
    const Bytes file = pvrV3(16, 16, 6, 3, levels, 0, Bytes(20, 0x77));
    Image image;
    ASSERT_TRUE(decodes(image, file));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MipmapInfo& level = image.getMipmaps()[i];
        // Three bytes per pixel with no padding at row ends, so 4 x 4 gives 48 bytes. The zero
        // blocks added to that level must not show up in its length.
        ASSERT_EQ(level.len, int(sizes[i] * sizes[i] * 3));
        Bytes rgba;
        for (int p = 0; p < level.len; p += 3) {
            // Adds an opaque alpha to each RGB pixel so that it lines up with the four-byte
            // reference.
            rgba.insert(rgba.end(), {level.address[p], level.address[p + 1], level.address[p + 2], 255});
        }
        // A difference of 0 demands an exact match with the reference decoding, with no tolerance
        // for rounding.
        EXPECT_EQ(maxDifference(rgba, references[size_t(i)]), 0);
    }
}

TEST(PvrContainerTest, SizesAreBoundedByTheData) {
    GpuFeatures gpu("");
    const uint64_t rgba = pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8);
    // Each case breaks one rule and names a piece of the message that rule logs. The
    // seventeen-level files carry enough data, 17 x 4 = 68 bytes and 17 x 16 = 272, so only the
    // level count can be at fault. In "v3 level missing" the 64 bytes are used up by level 0, and
    // both truncated 16 x 16 version 3 files have 100 bytes where 128 are needed.
    const std::vector<RefusedCase> cases = {
        {"v2 data length past the file", pvrV2(4, 4, 0x12, noise(64, 1), 65), "announces"},
        {"v2 no level data", pvrV2(4, 4, 0x12, {}), "no level"},
        // A8 1 x 1 levels take 4 bytes each (2 x 2 pixels at least).
        {"v2 seventeen levels", pvrV2(1, 1, 0x1B, noise(68, 1)), "more than 16"},
        {"v2 truncated pvrtc", pvrV2(16, 16, 0x19, noise(100, 1)), "PVRTC"},
        {"v3 metadata past the file", pvrV3(4, 4, rgba, 1, noise(64, 1), 0, {}, 65), "metadata"},
        {"v3 seventeen levels", pvrV3(1, 1, rgba, 17, noise(17 * 16, 1)), "levels"},
        {"v3 zero levels", pvrV3(4, 4, rgba, 0, noise(64, 1)), "levels"},
        {"v3 level missing", pvrV3(4, 4, rgba, 2, noise(64, 1)), "ends before level 1"},
        {"v3 truncated pvrtc", pvrV3(16, 16, 3, 1, noise(100, 1)), "PVRTC"},
        {"v3 truncated etc1", pvrV3(16, 16, 6, 1, noise(100, 1)), "ETC1"},
        {"v2 larger than the limit", pvrV2(32768, 1, 0x1B, noise(64, 1)), "limit"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    }
    // Exactly sixteen levels are fine.
    Image sixteen;
    // The accepted side of the limit: 64 / 4 = 16 levels. Levels stay at 1 x 1 once they reach
    // that size, so a tiny picture can still carry this many.
    EXPECT_TRUE(decodes(sixteen, pvrV2(1, 1, 0x1B, noise(64, 1))));
    EXPECT_EQ(sixteen.getNumberOfMipmaps(), 16);
}

}  // namespace
}  // namespace lark

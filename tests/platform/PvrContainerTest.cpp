// The compressed texture containers: PVR (versions 2 and 3, built here from
// the header layout), PKM (etc1tool), DDS (ImageMagick) and KTX (built here),
// on both sides of every GPU-support choice.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lark/platform/AtitcDecoder.h"
#include "lark/platform/DdsContainer.h"
#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/Image.h"
#include "lark/platform/KtxContainer.h"
#include "lark/platform/PvrContainer.h"
#include "lark/platform/PvrtcDecoder.h"
#include "lark/platform/S3tcDecoder.h"
#include "tests/platform/ContainerBytes.h"
#include "tests/platform/RgbaPixels.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using namespace test;
using Format = Image::Format;
using PixelFormat = Texture2D::PixelFormat;

Bytes noise(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (unsigned char& b : out) b = static_cast<unsigned char>(random());
    return out;
}

bool decodes(Image& image, const Bytes& file) {
    return image.initWithImageData(file.data(), ssize_t(file.size()));
}

Bytes levelBytes(const MipmapInfo& level) {
    return Bytes(level.address, level.address + level.len);
}

// Compares with ImageMagick's S3TC decoding, which widens 5- and 6-bit
// colours by repeating their top bits and interpolates with exact thirds;
// the engine's decoder leaves the low bits 0 and uses x 21 >> 6. Red and
// blue may therefore differ by up to 7 + rounding, green by up to 3 +
// rounding; alpha must agree.
void expectCloseToImageMagickDxt(const Bytes& ours, const Bytes& reference) {
    ASSERT_EQ(ours.size(), reference.size());
    const int tolerance[4] = {12, 5, 12, 1};
    int worst[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < ours.size(); ++i) {
        worst[i % 4] = std::max(worst[i % 4], std::abs(int(ours[i]) - int(reference[i])));
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(worst[c], tolerance[c]) << "channel " << c;
    }
}

bool inside(const Image& image, const unsigned char* address) {
    return address >= image.getData() && address < image.getData() + image.getDataLen();
}

class PvrPremultiplied {
public:
    explicit PvrPremultiplied(bool value) { Image::setPVRImagesHavePremultipliedAlpha(value); }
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
        GpuFeatures gpu(support ? std::string(kPvrtcExtension) + " " + kBgraExtension : "");
        for (const V2Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << " support " << support);
            const PixelFormat expected = support ? c.withSupport : c.withoutSupport;
            // The high bytes of the flags are not the format.
            const Bytes file = pvrV2(4, 4, c.code | 0x8000, noise(c.levelBytes, c.code));
            Image image;
            ASSERT_EQ(decodes(image, file), expected != PixelFormat::NONE);
            EXPECT_EQ(image.getFileType(), Format::PVR);
            if (expected == PixelFormat::NONE) continue;
            EXPECT_EQ(image.getRenderFormat(), expected);
            EXPECT_EQ(image.getNumberOfMipmaps(), 1);
            EXPECT_EQ(image.getWidth(), 4);
            EXPECT_EQ(image.getHeight(), 4);
        }
    }
}

struct V3Case {
    uint64_t pixelFormat;
    PixelFormat withoutSupport;
    PixelFormat withSupport;
    uint32_t levelBytes;  // one 8 x 8 level
};

TEST(PvrContainerTest, Version3FormatTable) {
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
    const Bytes file = pvrV2(16, 16, 0x19, levels);
    {
        GpuFeatures gpu("");
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 3);
        MipmapInfo* mipmaps = image.getMipmaps();
        EXPECT_EQ(image.getData(), mipmaps[0].address);
        EXPECT_EQ(image.getDataLen(), 16 * 16 * 4);
        const uint32_t sizes[] = {16, 8, 4};
        const size_t offsets[] = {0, 128, 160};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(mipmaps[i].len, int(sizes[i] * sizes[i] * 4));
            Bytes expected(sizes[i] * sizes[i] * 4);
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
    Image image;
    ASSERT_TRUE(decodes(image, file));
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(image.getMipmaps()[0].len, 16);
    EXPECT_EQ(image.getMipmaps()[1].len, 4);
    EXPECT_TRUE(inside(image, image.getMipmaps()[1].address));
}

TEST(PvrContainerTest, PremultipliedAlphaComesFromTheSettingForV2AndTheFlagForV3) {
    GpuFeatures gpu("");
    const Bytes v2 = pvrV2(4, 4, 0x12, noise(64, 1));
    const Bytes v3 = pvrV3(4, 4, pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), 1, noise(64, 1));
    const Bytes v3Flagged = pvrV3(4, 4, pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8), 1, noise(64, 1), 2);
    for (bool setting : {false, true}) {
        PvrPremultiplied premultiplied(setting);
        Image a, b, c;
        ASSERT_TRUE(decodes(a, v2));
        ASSERT_TRUE(decodes(b, v3));
        ASSERT_TRUE(decodes(c, v3Flagged));
        EXPECT_EQ(a.hasPremultipliedAlpha(), setting);
        EXPECT_FALSE(b.hasPremultipliedAlpha());
        EXPECT_TRUE(c.hasPremultipliedAlpha());
    }
}

TEST(PvrContainerTest, Version2NeedsPowerOfTwoOnlyWithoutNpotSupport) {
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
        blocks.erase(blocks.begin(), blocks.begin() + kEtc1PkmHeaderSize);
        // Each level takes at least 2 x 2 blocks of 8 bytes.
        blocks.resize(std::max<size_t>(blocks.size(), 32), 0);
        levels = concat(levels, blocks);
        references.push_back(readFixture(name + ".reference.rgba"));
    }
    ASSERT_EQ(levels.size(), 128u + 32u + 32u);
    const Bytes file = pvrV3(16, 16, 6, 3, levels, 0, Bytes(20, 0x77));
    Image image;
    ASSERT_TRUE(decodes(image, file));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MipmapInfo& level = image.getMipmaps()[i];
        ASSERT_EQ(level.len, int(sizes[i] * sizes[i] * 3));
        Bytes rgba;
        for (int p = 0; p < level.len; p += 3) {
            rgba.insert(rgba.end(), {level.address[p], level.address[p + 1], level.address[p + 2], 255});
        }
        EXPECT_EQ(maxDifference(rgba, references[size_t(i)]), 0);
    }
}

struct RefusedCase {
    const char* name;
    Bytes file;
    const char* logged;
};

TEST(PvrContainerTest, SizesAreBoundedByTheData) {
    GpuFeatures gpu("");
    const uint64_t rgba = pvrChannels('r', 'g', 'b', 'a', 8, 8, 8, 8);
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
    EXPECT_TRUE(decodes(sixteen, pvrV2(1, 1, 0x1B, noise(64, 1))));
    EXPECT_EQ(sixteen.getNumberOfMipmaps(), 16);
}

// ---------------------------------------------------------------------- PKM

TEST(PkmContainerTest, MatchesEtc1toolAndChecksTheSize) {
    // etc1tool's PKM file of a 13 x 7 picture, and its own decoding.
    const Bytes file = readFixture("containers/pkm.pkm");
    Image image;
    ASSERT_TRUE(decodes(image, file));
    EXPECT_EQ(image.getFileType(), Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image.getWidth(), 13);
    EXPECT_EQ(image.getHeight(), 7);
    EXPECT_EQ(image.getDataLen(), 13 * 7 * 3);
    EXPECT_EQ(maxDifference(toRgba(image), readFixture("containers/pkm.reference.rgba")), 0);

    LogCapture logs;
    Bytes truncated(file.begin(), file.end() - 1);
    Image cut;
    EXPECT_FALSE(decodes(cut, truncated));
    EXPECT_EQ(cut.getFileType(), Format::ETC);
    EXPECT_EQ(cut.getData(), nullptr);
    EXPECT_EQ(cut.getDataLen(), 0);
    EXPECT_TRUE(logs.contains("PKM"));
}

TEST(PkmContainerTest, HeaderRules) {
    auto header = [](uint16_t encodedWidth, uint16_t encodedHeight, uint16_t width, uint16_t height,
                     uint16_t format) {
        Bytes h{'P', 'K', 'M', ' ', '1', '0'};
        for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
            h.push_back(static_cast<unsigned char>(v >> 8));
            h.push_back(static_cast<unsigned char>(v));
        }
        return concat(h, Bytes(64, 0));
    };
    struct Case {
        const char* name;
        Bytes file;
        Format kind;
        bool decodes;
    };
    const Case cases[] = {
        {"encoded 12 for 9", header(12, 8, 9, 8, 0), Format::ETC, true},
        {"encoded 12 for 8", header(12, 8, 8, 8, 0), Format::UNKNOWN, false},
        {"encoded below the width", header(8, 8, 9, 8, 0), Format::UNKNOWN, false},
        {"format 1", header(8, 8, 8, 8, 1), Format::UNKNOWN, false},
        {"zero width", header(0, 8, 0, 8, 0), Format::ETC, false},
        {"zero height", header(8, 0, 8, 0, 0), Format::ETC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        EXPECT_EQ(decodes(image, c.file), c.decodes);
        EXPECT_EQ(image.getFileType(), c.kind);
    }
}

// ---------------------------------------------------------------------- DDS

TEST(DdsContainerTest, ImageMagickDxt1AndDxt5DecodeInSoftware) {
    GpuFeatures gpu("");
    for (const char* compression : {"dxt1", "dxt5"}) {
        SCOPED_TRACE(compression);
        // ImageMagick's DDS file of a 32 x 16 picture, one level (DXT1 without
        // alpha), and its own decoding.
        const std::string file = std::string("containers/") + compression;
        const Bytes bytes = readFixture(file + ".dds");
        Image image;
        ASSERT_TRUE(decodes(image, bytes));
        EXPECT_EQ(image.getFileType(), Format::S3TC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 1);
        EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
        EXPECT_EQ(image.getMipmaps()[0].len, 32 * 16 * 4);
        expectCloseToImageMagickDxt(toRgba(image), readFixture(file + ".reference.rgba"));
    }
}

Bytes ddsHeader(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC) {
    Bytes header(128, 0);
    std::memcpy(header.data(), "DDS ", 4);
    auto put = [&header](size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(4, 124);
    put(12, height);
    put(16, width);
    put(28, mipmaps);
    std::memcpy(header.data() + 84, fourCC, 4);
    return header;
}

TEST(DdsContainerTest, MipmapCountRules) {
    GpuFeatures gpu("");
    // Zero declared: one level.
    const Bytes block = noise(16, 4);
    Image single;
    ASSERT_TRUE(decodes(single, concat(ddsHeader(4, 4, 0, "DXT5"), block)));
    EXPECT_EQ(single.getNumberOfMipmaps(), 1);
    Bytes expected(64);
    ASSERT_TRUE(s3tcDecode(block.data(), block.size(), expected.data(), 4, 4, S3tcVariant::DXT5));
    EXPECT_EQ(Bytes(single.getData(), single.getData() + single.getDataLen()), expected);

    // Five declared for 4 x 4: 4 x 4, 2 x 2 and 1 x 1 filled (the small ones
    // all zero), two empty.
    Image five;
    ASSERT_TRUE(decodes(five, concat(ddsHeader(4, 4, 5, "DXT1"), noise(24, 5))));
    ASSERT_EQ(five.getNumberOfMipmaps(), 5);
    const MipmapInfo* levels = five.getMipmaps();
    EXPECT_EQ(levels[0].len, 64);
    EXPECT_EQ(levels[1].len, 16);
    EXPECT_EQ(levels[2].len, 4);
    EXPECT_EQ(levels[1].address, levels[0].address + 64);
    EXPECT_EQ(levelBytes(levels[1]), Bytes(16, 0));
    EXPECT_EQ(levelBytes(levels[2]), Bytes(4, 0));
    EXPECT_EQ(levels[3].address, nullptr);
    EXPECT_EQ(levels[3].len, 0);
    EXPECT_EQ(levels[4].address, nullptr);
    EXPECT_EQ(five.getDataLen(), 84);
}

TEST(DdsContainerTest, ImageMagickMipmapsAreWalked) {
    GpuFeatures gpu("");
    // ImageMagick's DXT5 file of a 16 x 16 picture with two more levels.
    const Bytes bytes = readFixture("containers/mips.dds");
    Image image;
    ASSERT_TRUE(decodes(image, bytes));
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    const int lengths[] = {16 * 16 * 4, 8 * 8 * 4, 4 * 4 * 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.getMipmaps()[i].len, lengths[i]);
        EXPECT_TRUE(inside(image, image.getMipmaps()[i].address));
    }
    const Bytes reference = readFixture("containers/mips.reference.rgba");
    expectCloseToImageMagickDxt(Bytes(image.getData(), image.getData() + lengths[0]), reference);
}

TEST(DdsContainerTest, CompressedLevelsWhenTheGpuTakesS3tc) {
    TextureSupport support;
    support.s3tc = true;
    const Bytes levels = noise(64 + 16 + 16, 6);
    const Bytes file = concat(ddsHeader(8, 8, 3, "DXT3"), levels);
    ImagePixels out;
    ASSERT_TRUE(DdsContainer::decode(file.data(), file.size(), out, support));
    EXPECT_EQ(out.renderFormat, PixelFormat::S3TC_DXT3);
    ASSERT_EQ(out.numberOfMipmaps, 3);
    EXPECT_EQ(out.dataLen, ssize_t(levels.size()));
    EXPECT_EQ(out.mipmaps[0].address, out.data);
    EXPECT_EQ(out.mipmaps[1].address, out.data + 64);
    EXPECT_EQ(out.mipmaps[2].address, out.data + 80);
    EXPECT_EQ(out.mipmaps[2].len, 16);
}

TEST(DdsContainerTest, TruncatedOrUnknownFilesFail) {
    GpuFeatures gpu("");
    const std::vector<RefusedCase> cases = {
        {"short header", Bytes{'D', 'D', 'S', ' ', 0, 0}, "header"},
        {"level data cut", concat(ddsHeader(8, 8, 1, "DXT1"), noise(31, 1)), "ends inside level 0"},
        {"small level missing", concat(ddsHeader(8, 8, 2, "DXT1"), noise(32, 1)), "ends inside level 1"},
        {"seventeen levels", concat(ddsHeader(4, 4, 17, "DXT1"), noise(64, 1)), "levels"},
        {"unknown fourcc", concat(ddsHeader(4, 4, 1, "ATI2"), noise(16, 1)), "pixel format"},
        {"zero size", concat(ddsHeader(0, 4, 1, "DXT1"), noise(16, 1)), "refused"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        EXPECT_EQ(image.getFileType(), Format::S3TC);
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

// ---------------------------------------------------------------------- KTX

TEST(KtxContainerTest, AtitcLevelsDecodeInSoftwareOrStayCompressed) {
    const Bytes level0 = noise(32, 7);  // 8 x 8: 2 x 2 blocks of 8 bytes
    const Bytes level1 = noise(8, 8);   // 4 x 4: one block
    const Bytes file = ktx(0x8C92, 8, 8, {level0, level1}, Bytes(8, 0x11));
    {
        GpuFeatures gpu("");
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getFileType(), Format::ATITC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getNumberOfMipmaps(), 2);
        Bytes expected0(8 * 8 * 4), expected1(4 * 4 * 4);
        ASSERT_TRUE(atitcDecode(level0.data(), level0.size(), expected0.data(), 8, 8, AtitcVariant::ATC_RGB));
        ASSERT_TRUE(atitcDecode(level1.data(), level1.size(), expected1.data(), 4, 4, AtitcVariant::ATC_RGB));
        EXPECT_EQ(levelBytes(image.getMipmaps()[0]), expected0);
        EXPECT_EQ(levelBytes(image.getMipmaps()[1]), expected1);
        EXPECT_EQ(image.getDataLen(), 8 * 8 * 4 + 4 * 4 * 4);
    }
    {
        GpuFeatures gpu(kAtcExtension);
        Image image;
        ASSERT_TRUE(decodes(image, file));
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::ATC_RGB);
        ASSERT_EQ(image.getNumberOfMipmaps(), 2);
        // Everything from level 0's data to the end, size word included.
        EXPECT_EQ(image.getDataLen(), 32 + 4 + 8);
        EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
        EXPECT_EQ(image.getMipmaps()[0].len, 32);
        EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 36);
        EXPECT_EQ(levelBytes(image.getMipmaps()[1]), level1);
    }
}

TEST(KtxContainerTest, InternalFormatsMapToAtcKinds) {
    struct Case {
        uint32_t internalFormat;
        PixelFormat compressed;
        size_t blockBytes;
    };
    const Case cases[] = {
        {0x8C92, PixelFormat::ATC_RGB, 8},
        {0x8C93, PixelFormat::ATC_EXPLICIT_ALPHA, 16},
        {0x87EE, PixelFormat::ATC_INTERPOLATED_ALPHA, 16},
        {0x1234, PixelFormat::NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internalFormat);
        const Bytes file = ktx(c.internalFormat, 4, 4, {noise(c.blockBytes, 9)});
        {
            GpuFeatures gpu(kAtcExtension);
            Image image;
            ASSERT_TRUE(decodes(image, file));
            EXPECT_EQ(image.getRenderFormat(), c.compressed);
            EXPECT_EQ(image.getMipmaps()[0].len, int(c.blockBytes));
        }
        {
            GpuFeatures gpu("");
            Image image;
            ASSERT_TRUE(decodes(image, file));
            EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
            if (c.blockBytes == 0) {
                EXPECT_EQ(levelBytes(image.getMipmaps()[0]), Bytes(64, 0));
            }
        }
    }
}

TEST(KtxContainerTest, SizesAreBoundedByTheData) {
    GpuFeatures gpu("");
    Bytes cut = ktx(0x8C92, 8, 8, {noise(32, 1)});
    cut.resize(cut.size() - 1);
    Bytes keyValuesPast = ktx(0x8C92, 4, 4, {noise(8, 1)});
    keyValuesPast[60] = 0xFF;
    keyValuesPast[61] = 0xFF;
    const std::vector<RefusedCase> cases = {
        {"short header", Bytes{0xAB, 'K', 'T', 'X', ' '}, "header"},
        {"level data cut", cut, "ends inside level 0"},
        {"second level missing", ktx(0x8C92, 8, 8, {noise(32, 1)}, {}, 2), "ends inside level 1"},
        {"key/value data past the file", keyValuesPast, "before the first level"},
        {"seventeen levels", ktx(0x8C92, 4, 4, {noise(8, 1)}, {}, 17), "levels"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        Image image;
        EXPECT_FALSE(decodes(image, c.file));
        EXPECT_EQ(image.getFileType(), Format::ATITC);
        EXPECT_TRUE(logs.contains(c.logged));
    }
    // Zero levels declared reads one.
    Image zero;
    ASSERT_TRUE(decodes(zero, ktx(0x8C92, 4, 4, {noise(8, 1)}, {}, 0)));
    EXPECT_EQ(zero.getNumberOfMipmaps(), 1);
}

}  // namespace
}  // namespace lark

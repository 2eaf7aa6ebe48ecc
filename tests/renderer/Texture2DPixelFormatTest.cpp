#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lark/core/Log.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::test::LogCapture;
using lark::Texture2D;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;

// A texture whose format the test chooses (the initialisers come later).
class FormattedTexture : public Texture2D {
public:
    explicit FormattedTexture(PF format) { _pixelFormat = format; }
};

struct Conversion {
    PF result;
    Bytes bytes;
    bool sameBuffer;
};

Conversion convert(Bytes input, PF from, PF to) {
    unsigned char* out = nullptr;
    ssize_t outLen = -1;
    Conversion c;
    c.result = Texture2D::convertPixelData(input.data(), static_cast<ssize_t>(input.size()), from, to, &out,
                                           &outLen);
    c.sameBuffer = out == input.data();
    EXPECT_GE(outLen, 0);
    c.bytes.assign(out, out + outLen);
    if (!c.sameBuffer) {
        std::free(out);
    }
    return c;
}

Bytes le16(uint16_t word) {
    return {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
}

// ---- enumeration, table, names ----

TEST(PixelFormatTest, EnumerationValues) {
    const std::pair<PF, int> values[] = {
        {PF::NONE, -1},
        {PF::AUTO, 0},
        {PF::BGRA8888, 1},
        {PF::RGBA8888, 2},
        {PF::RGB888, 3},
        {PF::RGB565, 4},
        {PF::A8, 5},
        {PF::I8, 6},
        {PF::AI88, 7},
        {PF::RGBA4444, 8},
        {PF::RGB5A1, 9},
        {PF::PVRTC4, 10},
        {PF::PVRTC4A, 11},
        {PF::PVRTC2, 12},
        {PF::PVRTC2A, 13},
        {PF::ETC, 14},
        {PF::S3TC_DXT1, 15},
        {PF::S3TC_DXT3, 16},
        {PF::S3TC_DXT5, 17},
        {PF::ATC_RGB, 18},
        {PF::ATC_EXPLICIT_ALPHA, 19},
        {PF::ATC_INTERPOLATED_ALPHA, 20},
    };
    for (const auto& [format, value] : values) {
        EXPECT_EQ(static_cast<int32_t>(format), value);
    }
    static_assert(sizeof(PF) == 4, "signed 32-bit");
}

TEST(PixelFormatTest, InfoTableHasExactlyTheUploadableFormats) {
    struct Row {
        PF format;
        GLenum internalFormat, format_, type;
        int bpp;
        bool compressed, alpha;
    };
    const GLenum unused = 0xFFFFFFFFu;
    const Row rows[] = {
        {PF::BGRA8888, 0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, unused, unused, 2, true, false},
        {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, unused, unused, 2, true, true},
        {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, unused, unused, 4, true, false},
        {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, unused, unused, 4, true, true},
    };
    const auto& table = Texture2D::getPixelFormatInfoMap();
    ASSERT_EQ(table.size(), 13u);
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.format));
        auto found = table.find(row.format);
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->second.internalFormat, row.internalFormat);
        EXPECT_EQ(found->second.format, row.format_);
        EXPECT_EQ(found->second.type, row.type);
        EXPECT_EQ(found->second.bpp, row.bpp);
        EXPECT_EQ(found->second.compressed, row.compressed);
        EXPECT_EQ(found->second.alpha, row.alpha);
    }
    EXPECT_EQ(&table, &Texture2D::getPixelFormatInfoMap());  // built once
}

TEST(PixelFormatTest, BitsPerPixelFromTheTableAndZeroWithoutAnEntry) {
    const std::pair<PF, int> cases[] = {
        {PF::NONE, 0},
        {PF::AUTO, 0},
        {PF::BGRA8888, 32},
        {PF::RGBA8888, 32},
        {PF::RGB888, 24},
        {PF::RGB565, 16},
        {PF::A8, 8},
        {PF::I8, 8},
        {PF::AI88, 16},
        {PF::RGBA4444, 16},
        {PF::RGB5A1, 16},
        {PF::PVRTC4, 4},
        {PF::PVRTC4A, 4},
        {PF::PVRTC2, 2},
        {PF::PVRTC2A, 2},
        {PF::ETC, 0},
        {PF::S3TC_DXT1, 0},
        {PF::S3TC_DXT3, 0},
        {PF::S3TC_DXT5, 0},
        {PF::ATC_RGB, 0},
        {PF::ATC_EXPLICIT_ALPHA, 0},
        {PF::ATC_INTERPOLATED_ALPHA, 0},
    };
    for (const auto& [format, bits] : cases) {
        SCOPED_TRACE(static_cast<int>(format));
        EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(format), bits);
        FormattedTexture texture(format);
        EXPECT_EQ(texture.getBitsPerPixelForFormat(), bits);
    }
}

TEST(PixelFormatTest, NewTextureIsAutomaticWithZeroBits) {
    Texture2D texture;
    EXPECT_EQ(texture.getBitsPerPixelForFormat(), 0);
    EXPECT_EQ(texture.getStringForFormat(), nullptr);
}

TEST(PixelFormatTest, FormatNames) {
    const std::pair<PF, const char*> cases[] = {
        {PF::NONE, nullptr},
        {PF::AUTO, nullptr},
        {PF::BGRA8888, nullptr},
        {PF::RGBA8888, "RGBA8888"},
        {PF::RGB888, "RGB888"},
        {PF::RGB565, "RGB565"},
        {PF::A8, "A8"},
        {PF::I8, "I8"},
        {PF::AI88, "AI88"},
        {PF::RGBA4444, "RGBA4444"},
        {PF::RGB5A1, "RGB5A1"},
        {PF::PVRTC4, "PVRTC4"},
        {PF::PVRTC4A, "PVRTC4A"},
        {PF::PVRTC2, "PVRTC2"},
        {PF::PVRTC2A, "PVRTC2A"},
        {PF::ETC, "ETC"},
        {PF::S3TC_DXT1, "S3TC_DXT1"},
        {PF::S3TC_DXT3, "S3TC_DXT3"},
        {PF::S3TC_DXT5, "S3TC_DXT5"},
        {PF::ATC_RGB, "ATC_RGB"},
        {PF::ATC_EXPLICIT_ALPHA, "ATC_EXPLICIT_ALPHA"},
        {PF::ATC_INTERPOLATED_ALPHA, "ATC_INTERPOLATED_ALPHA"},
        {static_cast<PF>(21), nullptr},
        {static_cast<PF>(-7), nullptr},
    };
    for (const auto& [format, name] : cases) {
        SCOPED_TRACE(static_cast<int>(format));
        FormattedTexture texture(format);
        const char* got = texture.getStringForFormat();
        if (name == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, name);
        }
    }
}

TEST(PixelFormatTest, DefaultAlphaPixelFormatStartsAutomatic) {
    // A fresh process (re-executed, not forked): the director's settings
    // change the default as soon as any other test has built one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(Texture2D::getDefaultAlphaPixelFormat() == PF::AUTO ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(PixelFormatTest, DefaultAlphaPixelFormatIsProcessWide) {
    const PF before = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PF::RGB5A1);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGB5A1);
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::AUTO);
    Texture2D::setDefaultAlphaPixelFormat(before);
}

// ---- conversions ----

TEST(PixelFormatConversionTest, PinnedValues) {
    const Bytes red = {255, 0, 0};
    EXPECT_EQ(convert(red, PF::RGB888, PF::I8).bytes, Bytes{76});
    EXPECT_EQ(convert(red, PF::RGB888, PF::A8).bytes, Bytes{76});
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGB565).bytes, le16(0xF800));
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGBA4444).bytes, le16(0xF00F));
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGB5A1).bytes, le16(0xF801));

    const Bytes halfGreen = {0, 255, 0, 128};
    EXPECT_EQ(convert(halfGreen, PF::RGBA8888, PF::RGB5A1).bytes, le16(0x07C1));
    EXPECT_EQ(convert(halfGreen, PF::RGBA8888, PF::RGBA4444).bytes, le16(0x0F08));
}

// Every (source, target) pair of the conversion matrix on pixels that
// exercise the rounding of luminance and the truncation of packed words.
TEST(PixelFormatConversionTest, Matrix) {
    const Bytes i8 = {0x9C, 0x07};
    const Bytes ai88 = {0x9C, 0x81, 0x07, 0x7F};
    const Bytes rgb = {10, 200, 37, 255, 255, 254};
    const Bytes rgba = {10, 200, 37, 0x8F, 255, 255, 254, 0x70};
    // L(10, 200, 37) = (2990 + 117400 + 4218 + 500) / 1000 = 125
    // L(255, 255, 254) = (76245 + 149685 + 28956 + 500) / 1000 = 255
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const uint16_t g9c565 = ((0x9C >> 3) << 11) | ((0x9C >> 2) << 5) | (0x9C >> 3);
    const uint16_t g07565 = (7 >> 2) << 5;
    const uint16_t g9c4444 = 0x9990;
    const uint16_t g9c5a1 = ((0x9C >> 3) << 11) | ((0x9C >> 3) << 6) | ((0x9C >> 3) << 1);
    const uint16_t px1_565 = ((10 >> 3) << 11) | ((200 >> 2) << 5) | (37 >> 3);
    const uint16_t px2_565 = (31 << 11) | (63 << 5) | 31;
    const uint16_t px1_4444 = (0 << 12) | (0xC << 8) | (0x2 << 4);
    const uint16_t px2_4444 = 0xFFF0;
    const uint16_t px1_5a1 = (1 << 11) | (25 << 6) | (4 << 1);
    const uint16_t px2_5a1 = (31 << 11) | (31 << 6) | (31 << 1);

    struct Case {
        const Bytes* source;
        PF from, to, result;
        Bytes expected;
    };
    const Case cases[] = {
        {&i8, PF::I8, PF::RGBA8888, PF::RGBA8888, {0x9C, 0x9C, 0x9C, 255, 7, 7, 7, 255}},
        {&i8, PF::I8, PF::RGB888, PF::RGB888, {0x9C, 0x9C, 0x9C, 7, 7, 7}},
        {&i8, PF::I8, PF::RGB565, PF::RGB565, cat({le16(g9c565), le16(g07565)})},
        {&i8, PF::I8, PF::A8, PF::I8, i8},
        {&i8, PF::I8, PF::AI88, PF::AI88, {0x9C, 255, 7, 255}},
        {&i8, PF::I8, PF::RGBA4444, PF::RGBA4444, cat({le16(g9c4444 | 0xF), le16(0x000F)})},
        {&i8, PF::I8, PF::RGB5A1, PF::RGB5A1, cat({le16(g9c5a1 | 1), le16(0x0001)})},

        {&ai88, PF::AI88, PF::RGBA8888, PF::RGBA8888, {0x9C, 0x9C, 0x9C, 0x81, 7, 7, 7, 0x7F}},
        {&ai88, PF::AI88, PF::RGB888, PF::RGB888, {0x9C, 0x9C, 0x9C, 7, 7, 7}},
        {&ai88, PF::AI88, PF::RGB565, PF::RGB565, cat({le16(g9c565), le16(g07565)})},
        {&ai88, PF::AI88, PF::A8, PF::A8, {0x81, 0x7F}},
        {&ai88, PF::AI88, PF::I8, PF::I8, {0x9C, 7}},
        {&ai88, PF::AI88, PF::RGBA4444, PF::RGBA4444, cat({le16(g9c4444 | 0x8), le16(0x0007)})},
        {&ai88, PF::AI88, PF::RGB5A1, PF::RGB5A1, cat({le16(g9c5a1 | 1), le16(0x0000)})},

        {&rgb, PF::RGB888, PF::RGBA8888, PF::RGBA8888, {10, 200, 37, 255, 255, 255, 254, 255}},
        {&rgb, PF::RGB888, PF::RGB565, PF::RGB565, cat({le16(px1_565), le16(px2_565)})},
        {&rgb, PF::RGB888, PF::A8, PF::A8, {125, 255}},
        {&rgb, PF::RGB888, PF::I8, PF::I8, {125, 255}},
        {&rgb, PF::RGB888, PF::AI88, PF::AI88, {125, 255, 255, 255}},
        {&rgb, PF::RGB888, PF::RGBA4444, PF::RGBA4444, cat({le16(px1_4444 | 0xF), le16(px2_4444 | 0xF)})},
        {&rgb, PF::RGB888, PF::RGB5A1, PF::RGB5A1, cat({le16(px1_5a1 | 1), le16(px2_5a1 | 1)})},

        {&rgba, PF::RGBA8888, PF::RGB888, PF::RGB888, {10, 200, 37, 255, 255, 254}},
        {&rgba, PF::RGBA8888, PF::RGB565, PF::RGB565, cat({le16(px1_565), le16(px2_565)})},
        {&rgba, PF::RGBA8888, PF::A8, PF::A8, {0x8F, 0x70}},
        {&rgba, PF::RGBA8888, PF::I8, PF::I8, {125, 255}},
        {&rgba, PF::RGBA8888, PF::AI88, PF::AI88, {125, 0x8F, 255, 0x70}},
        {&rgba, PF::RGBA8888, PF::RGBA4444, PF::RGBA4444, cat({le16(px1_4444 | 0x8), le16(px2_4444 | 0x7)})},
        {&rgba, PF::RGBA8888, PF::RGB5A1, PF::RGB5A1, cat({le16(px1_5a1 | 1), le16(px2_5a1)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        Conversion got = convert(*c.source, c.from, c.to);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.bytes, c.expected);
        EXPECT_EQ(got.sameBuffer, c.result == c.from);
    }
}

TEST(PixelFormatConversionTest, LuminanceRoundsHalfUp) {
    // (1, 1, 2): 1114 + 500 -> 1; (1, 2, 0): 1473 + 500 -> 1; (1, 2, 1): 1587 + 500 -> 2
    EXPECT_EQ(convert({1, 1, 2}, PF::RGB888, PF::I8).bytes, Bytes{1});
    EXPECT_EQ(convert({1, 2, 0}, PF::RGB888, PF::I8).bytes, Bytes{1});
    EXPECT_EQ(convert({1, 2, 1}, PF::RGB888, PF::I8).bytes, Bytes{2});
    EXPECT_EQ(convert({0, 0, 0}, PF::RGB888, PF::I8).bytes, Bytes{0});
    EXPECT_EQ(convert({255, 255, 255}, PF::RGB888, PF::I8).bytes, Bytes{255});
}

TEST(PixelFormatConversionTest, UnconvertedCasesHandBackTheInput) {
    struct Case {
        PF from, to;
    };
    const Case cases[] = {
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGB888, PF::AUTO},     {PF::I8, PF::A8},
        {PF::RGB565, PF::RGBA8888},   {PF::RGBA4444, PF::RGB888}, {PF::RGBA8888, PF::BGRA8888},
        {PF::RGB888, PF::PVRTC4},     {PF::AI88, PF::NONE},       {PF::BGRA8888, PF::RGBA8888},
    };
    Bytes input = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PF result = Texture2D::convertPixelData(input.data(), 12, c.from, c.to, &out, &outLen);
        EXPECT_EQ(result, c.from);
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, 12);
    }
}

TEST(PixelFormatConversionTest, FamiliesReturnTheirOwnSourceForUnknownTargets) {
    Bytes input(8, 0x55);
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    EXPECT_EQ(Texture2D::convertFromI8(input.data(), 8, PF::PVRTC2, &out, &outLen), PF::I8);
    EXPECT_EQ(out, input.data());
    EXPECT_EQ(Texture2D::convertFromAI88(input.data(), 8, PF::BGRA8888, &out, &outLen), PF::AI88);
    EXPECT_EQ(Texture2D::convertFromRGB888(input.data(), 8, PF::ETC, &out, &outLen), PF::RGB888);
    EXPECT_EQ(Texture2D::convertFromRGBA8888(input.data(), 8, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(out, input.data());
    EXPECT_EQ(outLen, 8);
    // A family called directly converts like convertPixelData.
    EXPECT_EQ(Texture2D::convertFromRGBA8888(input.data(), 8, PF::A8, &out, &outLen), PF::A8);
    ASSERT_NE(out, input.data());
    EXPECT_EQ(outLen, 2);
    std::free(out);
}

TEST(PixelFormatConversionTest, OutputSizesFollowThePixelCountAndDropAnIncompletePixel) {
    // 7 bytes of RGB888 are 2 whole pixels; 9 bytes of RGBA8888 are 2.
    const std::pair<PF, size_t> targets[] = {
        {PF::RGBA8888, 4}, {PF::RGB565, 2},   {PF::A8, 1},     {PF::I8, 1},
        {PF::AI88, 2},     {PF::RGBA4444, 2}, {PF::RGB5A1, 2},
    };
    for (const auto& [target, bytesPerPixel] : targets) {
        SCOPED_TRACE(static_cast<int>(target));
        Conversion got = convert(Bytes(7, 0xAB), PF::RGB888, target);
        EXPECT_EQ(got.bytes.size(), 2 * bytesPerPixel);
    }
    EXPECT_EQ(convert(Bytes(9, 0xAB), PF::RGBA8888, PF::RGB888).bytes.size(), 6u);
    EXPECT_EQ(convert(Bytes(3, 0xAB), PF::AI88, PF::RGBA8888).bytes.size(), 4u);
    // Less than one pixel converts to an empty (but freeable) buffer.
    Conversion empty = convert(Bytes(3, 0xAB), PF::RGBA8888, PF::RGB565);
    EXPECT_EQ(empty.result, PF::RGB565);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(PixelFormatConversionTest, InvalidArgumentsAreRefusedWithALogLine) {
    Bytes input(4, 1);
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    {
        LogCapture logs;
        EXPECT_EQ(Texture2D::convertPixelData(input.data(), -4, PF::RGBA8888, PF::RGB565, &out, &outLen),
                  PF::RGBA8888);
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, -4);
        EXPECT_EQ(logs.count(), 1u);
    }
    {
        LogCapture logs;
        EXPECT_EQ(Texture2D::convertPixelData(nullptr, 16, PF::RGB888, PF::RGB565, &out, &outLen),
                  PF::RGB888);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(logs.count(), 1u);
    }
    {
        LogCapture logs;
        EXPECT_EQ(Texture2D::convertFromI8(input.data(), 4, PF::RGB888, nullptr, &outLen), PF::I8);
        EXPECT_EQ(Texture2D::convertFromI8(input.data(), 4, PF::RGB888, &out, nullptr), PF::I8);
        EXPECT_EQ(logs.count(), 2u);
    }
}

}  // namespace

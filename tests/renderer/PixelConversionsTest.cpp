// Pixel data converted between the texture pixel formats: pinned values,
// the whole conversion matrix, rounding, sizes and refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::Texture2D;
using lark::test::LogCapture;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;

// What one conversion produced. The bytes are a copy, so they outlive both the input and the
// converted buffer; sameBuffer records whether the converter handed back the input pointer.
struct Conversion {
    PF result;
    Bytes bytes;
    bool sameBuffer;
};

// Runs one conversion and takes care of buffer ownership for the tests. The length starts at -1 so
// that a converter that never set it is caught. That check is an EXPECT because gtest's fatal
// assertions cannot be used in a function that returns a value.
Conversion convert(Bytes input, PF from, PF to) {
    unsigned char* out = nullptr;
    ssize_t outLen = -1;
    Conversion c;
    c.result = Texture2D::convertPixelData(input.data(), static_cast<ssize_t>(input.size()), from, to, &out,
                                           &outLen);
    c.sameBuffer = out == input.data();
    EXPECT_GE(outLen, 0);
    c.bytes.assign(out, out + outLen);
    // A new buffer belongs to the caller and is released with free, after the copy above. When the
    // pointer is the input's, the vector owns the memory and it must not be freed.
    if (!c.sameBuffer) {
        std::free(out);
    }
    return c;
}

// Low byte first, so 0xF800 becomes {0x00, 0xF8}.
Bytes le16(uint16_t word) {
    return {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
}

TEST(PixelFormatConversionTest, PinnedValues) {
    const Bytes red = {255, 0, 0};
    // Red alone weighs 299 in 1000: (255 * 299 + 500) / 1000 = 76.
    EXPECT_EQ(convert(red, PF::RGB888, PF::I8).bytes, Bytes{76});
    EXPECT_EQ(convert(red, PF::RGB888, PF::A8).bytes, Bytes{76});
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGB565).bytes, le16(0xF800));
    // The lowest nibble is alpha, which is filled with 15 because RGB888 has none.
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGBA4444).bytes, le16(0xF00F));
    EXPECT_EQ(convert(red, PF::RGB888, PF::RGB5A1).bytes, le16(0xF801));

    const Bytes halfGreen = {0, 255, 0, 128};
    // Green keeps five bits, 31 << 6 = 0x07C0, and alpha keeps its top bit, 128 >> 7 = 1. In the
    // 4444 case below, alpha is 128 >> 4 = 8.
    EXPECT_EQ(convert(halfGreen, PF::RGBA8888, PF::RGB5A1).bytes, le16(0x07C1));
    EXPECT_EQ(convert(halfGreen, PF::RGBA8888, PF::RGBA4444).bytes, le16(0x0F08));
}

// Every (source, target) pair of the conversion matrix on pixels that
// exercise the rounding of luminance and the truncation of packed words.
TEST(PixelFormatConversionTest, Matrix) {
    const Bytes i8 = {0x9C, 0x07};
    // The alphas 0x81 and 0x7F lie on either side of 128, so one-bit alpha gives 1 for the first
    // pixel and 0 for the second. The RGBA alphas 0x8F and 0x70 do the same.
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
    // 7 >> 3 is 0, so red and blue vanish. Only green, with its sixth bit, keeps 7 >> 2 = 1.
    const uint16_t g07565 = (7 >> 2) << 5;
    const uint16_t g9c4444 = 0x9990;
    const uint16_t g9c5a1 = ((0x9C >> 3) << 11) | ((0x9C >> 3) << 6) | ((0x9C >> 3) << 1);
    const uint16_t px1_565 = ((10 >> 3) << 11) | ((200 >> 2) << 5) | (37 >> 3);
    const uint16_t px2_565 = (31 << 11) | (63 << 5) | 31;
    // The top nibbles of 10, 200 and 37 are 0, 12 and 2. Alpha is left at 0 in these words and is
    // OR-ed in by the table rows, since it depends on the source format.
    const uint16_t px1_4444 = (0 << 12) | (0xC << 8) | (0x2 << 4);
    const uint16_t px2_4444 = 0xFFF0;
    const uint16_t px1_5a1 = (1 << 11) | (25 << 6) | (4 << 1);
    const uint16_t px2_5a1 = (31 << 11) | (31 << 6) | (31 << 1);

    // The result is kept apart from the target because they can differ: I8 to A8 leaves the bytes
    // alone and reports I8.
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
        // The input pointer comes back exactly when the reported format is still the source
        // format. Callers can rely on this to know whether there is a buffer to free.
        EXPECT_EQ(got.sameBuffer, c.result == c.from);
    }
}

TEST(PixelFormatConversionTest, LuminanceRoundsHalfUp) {
    // (1, 1, 2): 1114 + 500 -> 1; (1, 2, 0): 1473 + 500 -> 1; (1, 2, 1): 1587 + 500 -> 2
    EXPECT_EQ(convert({1, 1, 2}, PF::RGB888, PF::I8).bytes, Bytes{1});
    EXPECT_EQ(convert({1, 2, 0}, PF::RGB888, PF::I8).bytes, Bytes{1});
    EXPECT_EQ(convert({1, 2, 1}, PF::RGB888, PF::I8).bytes, Bytes{2});
    EXPECT_EQ(convert({0, 0, 0}, PF::RGB888, PF::I8).bytes, Bytes{0});
    // White gives (255000 + 500) / 1000 = 255, so the rounding term cannot push the result past a
    // byte.
    EXPECT_EQ(convert({255, 255, 255}, PF::RGB888, PF::I8).bytes, Bytes{255});
}

// Covers equal formats, targets that name no concrete conversion, and sources such as RGB565 that
// are not converted even to a common target.
TEST(PixelFormatConversionTest, UnconvertedCasesHandBackTheInput) {
    struct Case {
        PF from, to;
    };
    const Case cases[] = {
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGB888, PF::AUTO},     {PF::I8, PF::A8},
        {PF::RGB565, PF::RGBA8888},   {PF::RGBA4444, PF::RGB888}, {PF::RGBA8888, PF::BGRA8888},
        {PF::RGB888, PF::PVRTC4},     {PF::AI88, PF::NONE},       {PF::BGRA8888, PF::RGBA8888},
    };
    // Twelve bytes are a whole number of pixels at 1, 2, 3 or 4 bytes each, so no length here
    // would be shortened by an incomplete pixel.
    Bytes input = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PF result = Texture2D::convertPixelData(input.data(), 12, c.from, c.to, &out, &outLen);
        // The return value names the format the data is really in, not the one asked for.
        EXPECT_EQ(result, c.from);
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, 12);
    }
}

TEST(PixelFormatConversionTest, FamiliesReturnTheirOwnSourceForUnknownTargets) {
    Bytes input(8, 0x55);
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // These functions take no source format, so each one reports its own when it cannot convert.
    EXPECT_EQ(Texture2D::convertFromI8(input.data(), 8, PF::PVRTC2, &out, &outLen), PF::I8);
    EXPECT_EQ(out, input.data());
    EXPECT_EQ(Texture2D::convertFromAI88(input.data(), 8, PF::BGRA8888, &out, &outLen), PF::AI88);
    EXPECT_EQ(Texture2D::convertFromRGB888(input.data(), 8, PF::ETC, &out, &outLen), PF::RGB888);
    EXPECT_EQ(Texture2D::convertFromRGBA8888(input.data(), 8, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(out, input.data());
    EXPECT_EQ(outLen, 8);
    // A family called directly converts like convertPixelData.
    EXPECT_EQ(Texture2D::convertFromRGBA8888(input.data(), 8, PF::A8, &out, &outLen), PF::A8);
    // Fatal on failure, because freeing the vector's own memory below would corrupt the heap.
    ASSERT_NE(out, input.data());
    // Eight bytes are two RGBA8888 pixels, each giving one alpha byte.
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
        // The seventh byte begins a third pixel and is dropped: 7 / 3 = 2 pixels, for example 8
        // bytes of RGBA8888.
        Conversion got = convert(Bytes(7, 0xAB), PF::RGB888, target);
        EXPECT_EQ(got.bytes.size(), 2 * bytesPerPixel);
    }
    EXPECT_EQ(convert(Bytes(9, 0xAB), PF::RGBA8888, PF::RGB888).bytes.size(), 6u);
    // One whole AI88 pixel and a spare byte give a single four-byte pixel.
    EXPECT_EQ(convert(Bytes(3, 0xAB), PF::AI88, PF::RGBA8888).bytes.size(), 4u);
    // Less than one pixel converts to an empty (but freeable) buffer.
    Conversion empty = convert(Bytes(3, 0xAB), PF::RGBA8888, PF::RGB565);
    // The target format is still reported, so an empty result counts as a conversion and not as a
    // refusal.
    EXPECT_EQ(empty.result, PF::RGB565);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(PixelFormatConversionTest, InvalidArgumentsAreRefusedWithALogLine) {
    Bytes input(4, 1);
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    {
        LogCapture logs;
        // A negative length is handed back unchanged together with the input pointer, so a refusal
        // looks like an unconverted case apart from its log line.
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
        // The block above left the input's address in out, so null here shows that the refused
        // call wrote to it.
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(logs.count(), 1u);
    }
    {
        LogCapture logs;
        // With one output pointer missing there is nowhere to put a full result. Each call is
        // refused separately and logs its own line, hence the count of 2.
        EXPECT_EQ(Texture2D::convertFromI8(input.data(), 4, PF::RGB888, nullptr, &outLen), PF::I8);
        EXPECT_EQ(Texture2D::convertFromI8(input.data(), 4, PF::RGB888, &out, nullptr), PF::I8);
        EXPECT_EQ(logs.count(), 2u);
    }
}

}  // namespace

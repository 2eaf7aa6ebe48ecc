// The texture pixel formats: their values, the upload table, bits per
// pixel, names and the process-wide default for images with alpha.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "lark/base/Log.h"
#include "lark/renderer/Texture2D.h"

namespace {

using lark::Texture2D;
using PF = Texture2D::PixelFormat;

// A texture whose format the test chooses (the initialisers come later).
class FormattedTexture : public Texture2D {
public:
    // Writes the inherited _pixelFormat directly. No initialiser runs, so a test can ask the
    // format getters about NONE, or about a number outside the enumeration, without supplying an
    // image.
    explicit FormattedTexture(PF format) { _pixelFormat = format; }
};

// Pins each enumerator to its number, so inserting or reordering one fails here. The rows run from
// -1 to 20 without a gap. A new format needs its own row, because the loop checks only what is
// listed.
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

// Size and lookup together prove the word "exactly": the table has 13 entries and each of the 13
// distinct rows must be found, so no other format can be in it. That leaves nine of the 22
// enumerators without an entry: NONE, AUTO, ETC, the three S3TC and the three ATC formats.
TEST(PixelFormatTest, InfoTableHasExactlyTheUploadableFormats) {
    struct Row {
        PF format;
        GLenum internalFormat, format_, type;
        int bpp;
        bool compressed, alpha;
    };
    // Fills the format and type columns of the compressed rows. glCompressedTexImage2D takes an
    // internal format and a byte size but no pixel format or type, so these columns have nothing
    // to hold there.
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
        // Adds the format's number to a failure message, which would otherwise show only the two
        // values compared.
        SCOPED_TRACE(static_cast<int>(row.format));
        auto found = table.find(row.format);
        // Stops the test on a missing row, since the checks below dereference the iterator.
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

TEST(PixelFormatTest, TexturesNameTheDecodersFormatsAndTable) {
    static_assert(std::is_same<Texture2D::PixelFormat, lark::PixelFormat>::value,
                  "textures and images share one format enumeration");
    static_assert(std::is_same<Texture2D::PixelFormatInfo, lark::PixelFormatInfo>::value,
                  "textures and images share one format table");
    // Compares addresses, not contents: two equal copies of the table would fail here.
    EXPECT_EQ(&Texture2D::getPixelFormatInfoMap(), &lark::pixelFormatInfoMap());
}

// Asks both forms: the static one takes a format, the member one uses the format the texture
// holds. The nine zero cases are the formats without a table entry, so a byte count worked out as
// width * height * bits / 8 comes to 0 for them, ETC and S3TC included.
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
    // Zero bits and no name are also what the case lists in this file expect for AUTO.
    EXPECT_EQ(texture.getBitsPerPixelForFormat(), 0);
    EXPECT_EQ(texture.getStringForFormat(), nullptr);
}

TEST(PixelFormatTest, FormatNames) {
    // BGRA8888 has a table entry and 32 bits but no name, so null does not mean that a format
    // lacks an entry, and code that prints the name has to check for null first. The last two
    // cases lie outside the enumeration, 21 just past the highest value and -7 below NONE, and
    // must give null as well.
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
    // The parent sees only the child's exit status, so the comparison is turned into 0 for AUTO
    // and 1 for any other format.
    EXPECT_EXIT(std::exit(Texture2D::getDefaultAlphaPixelFormat() == PF::AUTO ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(PixelFormatTest, DefaultAlphaPixelFormatIsProcessWide) {
    // Other tests in this process may have changed the default, so the value found here is put
    // back at the end rather than AUTO. The checks in between are EXPECTs, which do not end the
    // test, so the restoring line is reached even after one fails.
    const PF before = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PF::RGB5A1);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGB5A1);
    // AUTO has to be settable again after a concrete format, not just be the starting value.
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::AUTO);
    Texture2D::setDefaultAlphaPixelFormat(before);
}

}  // namespace

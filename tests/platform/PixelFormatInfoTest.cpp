// The decoders' view of the pixel-format table: sizes and flags of the
// uploadable formats, and no entry for the ones decoded in software first.
#include <gtest/gtest.h>

#include "lark/platform/PixelFormatInfo.h"

namespace lark {
namespace {

TEST(PixelFormatInfoTest, UploadableFormatsHaveTheirSizeAndFlags) {
    struct Row {
        PixelFormat format;
        int bpp;
        bool compressed;
        bool alpha;
    };
    const Row rows[] = {
        {PixelFormat::BGRA8888, 32, false, true}, {PixelFormat::RGBA8888, 32, false, true},
        {PixelFormat::RGB888, 24, false, false},  {PixelFormat::RGB565, 16, false, false},
        {PixelFormat::A8, 8, false, false},       {PixelFormat::I8, 8, false, false},
        {PixelFormat::AI88, 16, false, true},     {PixelFormat::RGBA4444, 16, false, true},
        {PixelFormat::RGB5A1, 16, false, true},   {PixelFormat::PVRTC4, 4, true, false},
        {PixelFormat::PVRTC4A, 4, true, true},    {PixelFormat::PVRTC2, 2, true, false},
        {PixelFormat::PVRTC2A, 2, true, true},
    };
    for (const Row& row : rows) {
        // The trace names the row by its enum number; without it a failure would show only the two
        // values that differ.
        SCOPED_TRACE(static_cast<int>(row.format));
        const PixelFormatInfo* info = findPixelFormatInfo(row.format);
        // ASSERT rather than EXPECT because the lines below dereference info; a missing entry ends
        // the test here, with the later rows unchecked.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bpp, row.bpp);
        EXPECT_EQ(info->compressed, row.compressed);
        EXPECT_EQ(info->alpha, row.alpha);
        // Addresses are compared, not contents: the lookup has to return a pointer to the entry
        // inside the shared table, so a lookup that handed out its own copy would fail.
        EXPECT_EQ(info, &pixelFormatInfoMap().at(row.format));
    }
    // The 13 rows above were found, so a size of 13 rules out further entries. A new format needs
    // a row here and a higher count.
    EXPECT_EQ(pixelFormatInfoMap().size(), 13u);
}

TEST(PixelFormatInfoTest, FormatsWithoutAnEntry) {
    for (PixelFormat format : {PixelFormat::NONE, PixelFormat::AUTO, PixelFormat::ETC, PixelFormat::S3TC_DXT1,
                               PixelFormat::S3TC_DXT3, PixelFormat::S3TC_DXT5, PixelFormat::ATC_RGB,
                               PixelFormat::ATC_EXPLICIT_ALPHA, PixelFormat::ATC_INTERPOLATED_ALPHA}) {
        EXPECT_EQ(findPixelFormatInfo(format), nullptr) << static_cast<int>(format);
    }
}

}  // namespace
}  // namespace lark

// PKM files: etc1tool's files decode to what etc1tool decodes, and the
// header rules.
#include <gtest/gtest.h>

#include <cstdint>

#include "lark/platform/Etc1Decoder.h"
#include "lark/platform/Image.h"
#include "lark/platform/PixelFormat.h"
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

TEST(PkmContainerTest, MatchesEtc1toolAndChecksTheSize) {
    // etc1tool's PKM file of a 13 x 7 picture, and its own decoding.
    const Bytes file = readFixture("containers/pkm.pkm");
    Image image;
    ASSERT_TRUE(decodes(image, file));
    EXPECT_EQ(image.getFileType(), Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image.getWidth(), 13);
    EXPECT_EQ(image.getHeight(), 7);
    // Three bytes per pixel with no row padding: 273. ETC1 codes blocks of 4 x 4, so the file
    // covers 16 x 8 pixels and those past 13 x 7 are left out.
    EXPECT_EQ(image.getDataLen(), 13 * 7 * 3);
    EXPECT_EQ(maxDifference(toRgba(image), readFixture("containers/pkm.reference.rgba")), 0);

    LogCapture logs;
    // The header is whole, so the file still counts as ETC; only the payload is short, and the
    // image must then hold neither data nor a length.
    Bytes truncated(file.begin(), file.end() - 1);
    Image cut;
    EXPECT_FALSE(decodes(cut, truncated));
    EXPECT_EQ(cut.getFileType(), Format::ETC);
    EXPECT_EQ(cut.getData(), nullptr);
    EXPECT_EQ(cut.getDataLen(), 0);
    EXPECT_TRUE(logs.contains("PKM"));
}

TEST(PkmContainerTest, HeaderRules) {
    // The parameters put the format last, but the file holds it first, right after the six magic
    // bytes. Each number is two bytes, high byte first.
    auto header = [](uint16_t encodedWidth, uint16_t encodedHeight, uint16_t width, uint16_t height,
                     uint16_t format) {
        Bytes h{'P', 'K', 'M', ' ', '1', '0'};
        for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
            h.push_back(static_cast<unsigned char>(v >> 8));
            h.push_back(static_cast<unsigned char>(v));
        }
        // The largest case, 12 x 8, needs six blocks of 8 bytes, 48 in all, so a rejected case
        // fails by its header and not for want of data.
        return concat(h, Bytes(64, 0));
    };
    struct Case {
        const char* name;
        Bytes file;
        Format kind;
        bool decodes;
    };
    // The encoded size must be the size rounded up to a multiple of 4: 9 gives 12, while 8 stays
    // 8. A header that breaks this is not recognised at all (UNKNOWN); a zero size is recognised
    // as ETC and fails only on decoding.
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

}  // namespace
}  // namespace lark

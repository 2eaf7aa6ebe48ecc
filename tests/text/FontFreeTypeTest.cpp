// TrueType fonts against FreeType's own view of the same file: sizes at a
// content scale, outlines, kerning, character maps, distance fields, and
// font files that are cut short or corrupt.
#include <ft2build.h>

#include "lark/text/FontFreeType.h"
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lark/scene/Director.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FreeTypeLibrary.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TinyTrueType.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kDejaVuSans;
using test::ReferenceFace;

// Checks FontFreeType against a second, independent FreeType face opened on the same file at the
// matching 26.6 size. A font is made at a size and content scale, asked for glyph images, metrics
// and kerning, and the results are compared with what the reference face gives, after shifting its
// 26.6 values down to whole pixels. Other tests cover the distance maps, the page-size limit, font
// bytes shared between fonts, and files that are missing or damaged. Fonts must be released, since
// several tests count the font data still cached.
class FontFreeTypeTest : public test::TextGLTest {};

// Ours to release: fonts are not autoreleased until their atlas is made.
struct FontHolder {
    explicit FontHolder(FontFreeType* made) : font(made) {}
    ~FontHolder() {
        if (font != nullptr) font->release();
    }
    FontFreeType* font;
};

TEST_F(FontFreeTypeTest, SizeTwentyAtScaleTwoIs2560At72Dpi) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontHolder holder(FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(holder.font, nullptr);
    // Size 20 at scale 2 is 40 pixels, and 40 * 64 is 2560 in 26.6 units.
    ReferenceFace reference(kDejaVuSans, 2560);
    // A face one pixel smaller has to give another line height; otherwise the comparison above it
    // could pass with the wrong size.
    ReferenceFace smaller(kDejaVuSans, 2560 - 64);
    EXPECT_EQ(holder.font->getFontMaxHeight(), reference.face()->size->metrics.height >> 6);
    EXPECT_NE(holder.font->getFontMaxHeight(), smaller.face()->size->metrics.height >> 6);
    EXPECT_EQ(holder.font->getFontAscender(), reference.face()->size->metrics.ascender >> 6);

    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    const unsigned char* image = holder.font->getGlyphBitmap('M', width, height, rect, advance);
    ASSERT_NE(image, nullptr);
    int referenceWidth = 0, referenceRows = 0;
    const std::vector<unsigned char> expected = reference.render('M', referenceWidth, referenceRows);
    // The sizes are asserted first because the next comparison reads width * height bytes from the
    // image.
    ASSERT_EQ(width, referenceWidth);
    ASSERT_EQ(height, referenceRows);
    EXPECT_EQ(std::vector<unsigned char>(image, image + width * height), expected);
    // The metrics come from the reference face's glyph slot, which still holds the 'M' rendered
    // above; loading another glyph in between would replace them.
    const FT_Glyph_Metrics& metrics = reference.face()->glyph->metrics;
    // FreeType measures the bearing upwards from the baseline while the rectangle's y runs
    // downwards, hence the minus sign.
    EXPECT_TRUE(rect.equals(Rect(float(metrics.horiBearingX >> 6), float(-(metrics.horiBearingY >> 6)),
                                 float(metrics.width >> 6), float(metrics.height >> 6))));
    EXPECT_EQ(advance, metrics.horiAdvance >> 6);
}

// The test strokes the glyph itself with a radius of 256 (26.6): the
// outline plane of the font's image is that stroke, the fill plane
// FreeType's plain rendering.
TEST_F(FontFreeTypeTest, OutlineTwoAtScaleTwoStrokesWithRadius256) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontHolder holder(
        FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr, false, 2.0f));
    ASSERT_NE(holder.font, nullptr);
    // An outline of 2 at scale 2 is 4 pixels, which is the radius of 256 in 26.6 units used for
    // the stroker below.
    EXPECT_FLOAT_EQ(holder.font->getOutlineSize(), 4.0f);

    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    const unsigned char* image = holder.font->getGlyphBitmap('O', width, height, rect, advance);
    ASSERT_NE(image, nullptr);
    // With an outline the rectangle covers the whole combined image, stroke included, and not just
    // the fill.
    EXPECT_EQ(rect.size.width, float(width));
    EXPECT_EQ(rect.size.height, float(height));

    ReferenceFace reference(kDejaVuSans, 2560);
    int fillWidth = 0, fillRows = 0;
    const std::vector<unsigned char> fill = reference.render('O', fillWidth, fillRows);
    // Both values are taken now, because FT_Load_Char below loads the glyph into the same slot
    // again.
    const long fillLeft = reference.face()->glyph->bitmap_left;
    const long fillTop = reference.face()->glyph->metrics.horiBearingY >> 6;

    FT_Stroker stroker = nullptr;
    ASSERT_EQ(FT_Stroker_New(reference.library(), &stroker), 0);
    FT_Stroker_Set(stroker, 256, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    // The stroker works on outlines, so an embedded bitmap must not be loaded in place of one.
    ASSERT_EQ(FT_Load_Char(reference.face(), 'O', FT_LOAD_NO_BITMAP), 0);
    FT_Glyph glyph = nullptr;
    ASSERT_EQ(FT_Get_Glyph(reference.face()->glyph, &glyph), 0);
    // The arguments 0 and 1 ask for the outer border and for the old glyph to be destroyed. The
    // pointer then refers to the stroked glyph, so one FT_Done_Glyph is enough.
    ASSERT_EQ(FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1), 0);
    FT_BBox box;
    // The grid-fitted box is rounded out to whole pixels, so the shifts by 6 below lose nothing.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const long strokeWidth = (box.xMax - box.xMin) >> 6;
    const long strokeRows = (box.yMax - box.yMin) >> 6;
    std::vector<unsigned char> stroke(static_cast<size_t>(strokeWidth * strokeRows), 0);
    FT_Bitmap target;
    std::memset(&target, 0, sizeof(target));
    target.buffer = stroke.data();
    target.width = static_cast<unsigned>(strokeWidth);
    target.rows = static_cast<unsigned>(strokeRows);
    // Rows are packed without gaps, and a positive pitch puts the top row first, as the comparison
    // loops expect.
    target.pitch = static_cast<int>(strokeWidth);
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    target.num_grays = 256;
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    // The raster target starts at 0, 0, so the outline is moved until the lower left corner of its
    // box is there. The box keeps the original position for lining up the planes later.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.source = outline;
    params.target = &target;
    params.flags = FT_RASTER_FLAG_AA;
    ASSERT_EQ(FT_Outline_Render(reference.library(), outline, &params), 0);
    FT_Done_Glyph(glyph);
    FT_Stroker_Done(stroker);

    // The stroke reaches 4 pixels beyond the fill on every side.
    EXPECT_EQ(strokeWidth, fillWidth + 8);
    const long left = static_cast<long>(rect.origin.x);
    // The rectangle's y includes the outline: a top edge 30 pixels above the baseline is stored as
    // 4 - 30 = -26, and 4 - (-26) gives 30 again.
    const long top = static_cast<long>(4.0f - rect.origin.y);
    // The combined image begins at whichever plane reaches further left and further up.
    EXPECT_EQ(left, std::min(fillLeft, box.xMin >> 6));
    EXPECT_EQ(top, std::max(fillTop, box.yMax >> 6));
    // Differences are counted instead of checked one by one, so a bad plane gives a single failure
    // with its extent.
    int strokeMismatches = 0, fillMismatches = 0;
    for (long y = 0; y < strokeRows; ++y) {
        for (long x = 0; x < strokeWidth; ++x) {
            // These offsets move a stroke pixel into the combined image, whose corner is at left,
            // top. Rows count downwards, so the vertical difference is taken the other way round.
            const long column = (box.xMin >> 6) - left + x;
            const long row = top - (box.yMax >> 6) + y;
            // Each pixel of the image has two bytes: the stroke at offset 0 and the fill at offset
            // 1.
            strokeMismatches += image[(row * width + column) * 2] != stroke[y * strokeWidth + x];
        }
    }
    for (long y = 0; y < fillRows; ++y) {
        for (long x = 0; x < fillWidth; ++x) {
            // The fill is smaller than the stroke, so it starts some columns and rows inside the
            // combined image.
            const long column = fillLeft - left + x;
            const long row = top - fillTop + y;
            fillMismatches += image[(row * width + column) * 2 + 1] != fill[y * fillWidth + x];
        }
    }
    EXPECT_EQ(strokeMismatches, 0);
    EXPECT_EQ(fillMismatches, 0);
}

TEST_F(FontFreeTypeTest, KerningOfAVIsZeroThenThePairsAmount) {
    FontHolder holder(FontFreeType::create(kDejaVuSans, 40.0f, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(holder.font, nullptr);
    ReferenceFace reference(kDejaVuSans, 40 * 64);
    FT_Vector delta;
    ASSERT_EQ(FT_Get_Kerning(reference.face(), FT_Get_Char_Index(reference.face(), 'A'),
                             FT_Get_Char_Index(reference.face(), 'V'), FT_KERNING_DEFAULT, &delta),
              0);
    const int k = static_cast<int>(delta.x >> 6);
    // If the pair had no kerning, the test would pass without showing anything.
    ASSERT_NE(k, 0);
    int count = 0;
    std::unique_ptr<int[]> kernings = holder.font->getHorizontalKerningForTextUTF16(u"AV", count);
    ASSERT_EQ(count, 2);
    ASSERT_NE(kernings, nullptr);
    EXPECT_EQ(kernings[0], 0);
    // The amount is stored with the second letter of the pair. Bitmap fonts store it with the
    // first, so the two kinds of array are not interchangeable.
    EXPECT_EQ(kernings[1], k);
    EXPECT_EQ(holder.font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
}

TEST_F(FontFreeTypeTest, SpaceHasAnAdvanceAndNoImageMissingGlyphsHaveNeither) {
    FontHolder holder(FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr));
    ASSERT_NE(holder.font, nullptr);
    // Width and height start at 1 so that a product of 0 shows the call has written to them.
    long width = 1, height = 1;
    Rect rect;
    int advance = 0;
    EXPECT_EQ(holder.font->getGlyphBitmap(' ', width, height, rect, advance), nullptr);
    EXPECT_EQ(width * height, 0);
    EXPECT_GT(advance, 0);
    // A code beyond Unicode has no glyph: no image, no advance.
    advance = 1;
    // 0x10FFFF is the last Unicode code point, so this is the first value past it.
    holder.font->getGlyphBitmap(0x10FFFF + 1, width, height, rect, advance);
    EXPECT_EQ(width * height, 0);
    EXPECT_EQ(advance, 0);
}

TEST_F(FontFreeTypeTest, FontsOfOneFileShareItsBytesUntilTheLastDies) {
    // Counts are taken relative to this one, so entries already cached do not matter.
    const size_t before = FreeTypeLibrary::cachedFontDataCount();
    auto* first = FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr);
    auto* second = FontFreeType::create(kDejaVuSans, 30.0f, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), before + 1);
    first->release();
    // The second font still needs the bytes, so releasing the first must not drop them.
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), before + 1);
    second->release();
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), before);
}

TEST_F(FontFreeTypeTest, FontOutlivingFreeTypeHasNoFace) {
    auto* font = FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr, false, 1.0f);
    ASSERT_NE(font, nullptr);
    // FreeType is shut down while the font is still alive. From here on its calls must return
    // null, and releasing it afterwards must still work.
    FontFreeType::shutdownFreeType();
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    EXPECT_EQ(font->getGlyphBitmap('A', width, height, rect, advance), nullptr);
    int count = 0;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"AV", count), nullptr);
    font->release();
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), 0u);
}

TEST_F(FontFreeTypeTest, DistanceFieldMapsAreSpreadAroundTheGlyph) {
    FontHolder holder(FontFreeType::create(kDejaVuSans, 40.0f, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(holder.font, nullptr);
    EXPECT_TRUE(holder.font->isDistanceFieldEnabled());
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    const unsigned char* image = holder.font->getGlyphBitmap('I', width, height, rect, advance);
    ASSERT_NE(image, nullptr);
    // The image is copied, so the coverage used below does not depend on the font's buffer.
    const std::vector<unsigned char> coverage(image, image + width * height);
    // The page starts as zeros, so a byte beyond the map that is still 0 shows nothing was written
    // there.
    std::vector<unsigned char> page(static_cast<size_t>(FontAtlas::kPageWidth) * FontAtlas::kPageHeight, 0);
    holder.font->renderCharAt(page.data(), 10, 10, coverage.data(), width, height);
    // The map is 3 pixels wider than the glyph on each side, which makes 6 in all.
    const long mapWidth = width + 6;
    // Inside the bar (coverage 255) the map is above the edge value, far to
    // the left of it (the spread columns) below it; nothing lands beyond
    // the map's (width + 6) x (height + 6) pixels.
    const long middleRow = height / 2;
    const long middleColumn = width / 2;
    // The sample has to be a fully covered pixel for the comparison with the edge value to mean
    // anything.
    ASSERT_EQ(coverage[middleRow * width + middleColumn], 255);
    // The column skips the 3 spread pixels but the row does not, so this samples 3 rows above the
    // middle of the bar. The 'I' is tall enough for that to be inside it.
    EXPECT_GT(page[(10 + middleRow) * 512 + 10 + 3 + middleColumn], 128);
    EXPECT_LT(page[(10 + middleRow) * 512 + 10], 128);
    // This is the first column to the right of the map, and the next check is the first row below
    // it.
    EXPECT_EQ(page[(10 + middleRow) * 512 + 10 + mapWidth], 0);
    EXPECT_EQ(page[(10 + height + 6) * 512 + 10 + middleColumn], 0);

    // A space has no image; its advance makes it a letter.
    EXPECT_EQ(holder.font->getGlyphBitmap(' ', width, height, rect, advance), nullptr);
    EXPECT_GT(advance, 0);
}

// A glyph no page can hold is refused before anything is made from it (its
// distance map alone would take seconds); its advance still spaces text.
TEST_F(FontFreeTypeTest, GlyphsLargerThanAPageAreRefused) {
    FontHolder holder(FontFreeType::create(kDejaVuSans, 700.0f, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(holder.font, nullptr);
    test::LogCapture log;
    long width = 1, height = 1;
    Rect rect;
    int advance = 0;
    EXPECT_EQ(holder.font->getGlyphBitmap('W', width, height, rect, advance), nullptr);
    EXPECT_EQ(width * height, 0);
    // The advance alone is wider than a page, and it is still reported although the image is
    // refused.
    EXPECT_GT(advance, 512);
    EXPECT_TRUE(log.contains("larger than a 512 x 512 page"));
}

// A font of a few kilobytes whose squares are 16,000 units on an em of 16:
// at 20 points each would render to a 20,000-pixel square. Judged from the
// outline, every letter is left out with one line for the font and no
// image is rendered; the same font's honest squares still draw.
TEST_F(FontFreeTypeTest, GlyphSizeIsJudgedFromTheOutlineBeforeRendering) {
    test::TempDir dir("lark-fonts");
    const struct Case {
        const char* name;
        int side;
        // The sides scale by 20 / 16: 16000 units become 20000 pixels, and 12 units become 15,
        // which fits a page easily.
        bool drawn;
    } cases[] = {{"huge.ttf", 16000, false}, {"honest.ttf", 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + "/" + c.name;
        test::writeFile(path, test::TinyTrueType::write(16, c.side, 16));
        FontHolder holder(FontFreeType::create(path, 20.0f, GlyphCollection::DYNAMIC, nullptr));
        ASSERT_NE(holder.font, nullptr);
        test::LogCapture log;
        test::HeapPeak peak;
        int drawn = 0;
        for (uint32_t code = 'A'; code < 'A' + 40; ++code) {
            long width = 0, height = 0;
            Rect rect;
            int advance = 0;
            if (holder.font->getGlyphBitmap(code, width, height, rect, advance) != nullptr) ++drawn;
            // The advance is the same 20 in both fonts, so a letter that is left out still takes
            // up its space.
            EXPECT_EQ(advance, 20);
        }
        // One rendered 20000 x 20000 image at a byte per pixel would take 400 million bytes, far
        // above this limit of 1 MiB.
        EXPECT_LT(peak.bytes(), 1 << 20);
        if (c.drawn) {
            EXPECT_EQ(drawn, 40);
            EXPECT_TRUE(log.empty());
        } else {
            EXPECT_EQ(drawn, 0);
            // Forty refused letters must give a single line. The assertion also makes sure that
            // lines()[0] exists for the message below.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains("20000 x 20000 pixels, larger than a 512 x 512 page")) << log.lines()[0];
        }
    }
}

TEST_F(FontFreeTypeTest, MissingFilesAreRefused) {
    test::LogCapture log;
    EXPECT_EQ(FontFreeType::create("/no/such/font.ttf", 20.0f, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_TRUE(log.contains("gives no bytes"));
    // The failed load must not leave an empty entry among the cached font data.
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), 0u);
}

// Cut-short and corrupted copies of a real font: refused with a log line,
// or, when FreeType opens what is left, glyphs and kerning still come back
// without reading past the bytes (the sanitizers watch).
TEST_F(FontFreeTypeTest, TruncatedOrCorruptFontFilesNeverCrash) {
    const test::Bytes original = test::readBytes(kDejaVuSans);
    // The original has to be long enough for all the cuts below, the longest fixed one being 5000
    // bytes.
    ASSERT_GT(original.size(), 100000u);
    test::TempDir dir("lark-fonts");
    std::vector<test::Bytes> variants;
    // The cuts go from an empty file, through ones that end in or soon after the header, to one
    // that lacks just the last byte.
    for (size_t size : {size_t(0), size_t(4), size_t(12), size_t(200), size_t(5000), original.size() / 3,
                        original.size() - 1}) {
        variants.emplace_back(original.begin(), original.begin() + static_cast<long>(size));
    }
    test::Bytes flipped = original;
    // The table records start at byte 12 and take 16 bytes each. Changing every fifth byte over
    // the span of 20 records damages tags, checksums, offsets and lengths alike; XOR with a
    // nonzero value changes every byte it touches.
    for (size_t i = 12; i < 12 + 16 * 20 && i < flipped.size(); i += 5) flipped[i] ^= 0xA5;
    variants.push_back(flipped);
    variants.push_back(test::Bytes(4096, 0xFF));

    int refused = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.path() + "/font" + std::to_string(i) + ".ttf";
        test::writeFile(path, variants[i]);
        test::LogCapture log;
        // The outline of 1 sends the damaged glyphs through the stroker as well as the plain
        // rendering.
        FontFreeType* font =
            FontFreeType::create(path, 20.0f, GlyphCollection::DYNAMIC, nullptr, false, 1.0f);
        if (font == nullptr) {
            ++refused;
            // A refusal must be explained in the log and not just return null.
            EXPECT_FALSE(log.empty());
            continue;
        }
        long width = 0, height = 0;
        Rect rect;
        int advance = 0;
        for (uint32_t code = 32; code < 128; ++code) {
            // The results are ignored, as what a damaged font gives is not fixed; the calls just
            // have to return.
            font->getGlyphBitmap(code, width, height, rect, advance);
        }
        int count = 0;
        font->getHorizontalKerningForTextUTF16(u"AVATAR To", count);
        font->release();
    }
    // How many of the nine variants FreeType opens is left to it, so this asks for a minimum and
    // not an exact number.
    EXPECT_GE(refused, 5);
    // Neither the refused files nor the opened and released ones may leave bytes in the cache.
    EXPECT_EQ(FreeTypeLibrary::cachedFontDataCount(), 0u);
}

}  // namespace
}  // namespace lark

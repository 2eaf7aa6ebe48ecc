// Text atlases read with their page textures: the fixtures written by the
// project's atlas writer (tests/fixtures/skeleton_atlas.py) against the
// page images' real sizes, hand-laid texts for the format's corners, and
// the faults: a page image that does not load, malformed lines.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lark/renderer/Texture2D.h"
#include "lark/skeleton/Atlas.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SolidImageFile.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

// Atlas texts go in through skAtlas_create or skAtlas_createFromFile, and the tests then walk the
// resulting page list by its next pointers and look regions up by name. Pages open their images
// while the text is being read, so most tests run on the GL fixture and some ask GL itself for the
// texture's settings. Region coordinates are checked as pixels divided by the page size. The last
// groups separate texts that give a null atlas from those that give an empty one.
struct AtlasDeleter {
    void operator()(skel::skAtlas* atlas) const { skel::skAtlas_dispose(atlas); }
};
using AtlasPtr = std::unique_ptr<skel::skAtlas, AtlasDeleter>;

// The text is passed with its length. The directory is put before each page name, so "/nowhere"
// and "missing.png" become "/nowhere/missing.png".
AtlasPtr atlasFromText(const std::string& text, const std::string& directory = "") {
    return AtlasPtr(
        skel::skAtlas_create(text.data(), static_cast<int>(text.size()), directory.c_str(), nullptr));
}

// Asks GL for the setting instead of trusting the page's own fields, which shows that the value
// reached the texture. The page must have a texture, since its rendererObject is used unchecked,
// and that texture stays bound afterwards.
GLint textureParameter(const skel::skAtlasPage* page, GLenum name) {
    auto* texture = static_cast<Texture2D*>(page->rendererObject);
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    // If the query fails, GL leaves this untouched, and 0 equals none of the filter or wrap
    // constants compared here.
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

using AtlasTest = DirectorGLTest;

TEST_F(AtlasTest, ReadsTheFixtureAgainstThePageImagesRealSizes) {
    AtlasPtr atlas(skel::skAtlas_createFromFile(fixturePath("skeleton/full.atlas").c_str(), nullptr));
    ASSERT_TRUE(atlas);

    const skel::skAtlasPage* first = atlas->pages;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "skeleton-1.png");
    ASSERT_NE(first->rendererObject, nullptr);
    // The size line says 256 x 256; the image is 128 x 64.
    EXPECT_EQ(first->width, 128);
    EXPECT_EQ(first->height, 64);
    EXPECT_EQ(first->format, skel::SK_ATLAS_RGBA8888);
    EXPECT_EQ(first->minFilter, skel::SK_ATLAS_LINEAR);
    EXPECT_EQ(first->uWrap, skel::SK_ATLAS_CLAMP_TO_EDGE);
    EXPECT_EQ(first->vWrap, skel::SK_ATLAS_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(first, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    // The file order of pages is the list order, and the second page must end the list.
    const skel::skAtlasPage* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    // No size line: the format line follows the name.
    EXPECT_EQ(second->format, skel::SK_ATLAS_RGB888);
    EXPECT_EQ(second->width, 64);
    EXPECT_EQ(second->height, 32);
    // "MipMap" is the beginning of entry 7's name; it maps to the same GL
    // filter as entry 3.
    EXPECT_EQ(second->minFilter, skel::SK_ATLAS_MIPMAP_LINEAR_LINEAR);
    EXPECT_EQ(second->magFilter, skel::SK_ATLAS_NEAREST);
    EXPECT_EQ(textureParameter(second, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(second, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(second->uWrap, skel::SK_ATLAS_REPEAT);
    EXPECT_EQ(second->vWrap, skel::SK_ATLAS_REPEAT);
    EXPECT_EQ(textureParameter(second, GL_TEXTURE_WRAP_T), GL_REPEAT);

    const skel::skAtlasRegion* torso = skel::skAtlas_findRegion(atlas.get(), "images/torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->page, first);
    EXPECT_EQ(torso->rotate, 1);
    EXPECT_FLOAT_EQ(torso->u, 2.0f / 128);
    EXPECT_FLOAT_EQ(torso->v, 2.0f / 64);
    // A rotated region lies on its side in the page, so its height runs along u and its width
    // along v. The right edge is 42/128 and the bottom edge 32/64, both measured against the
    // image's real size, not the 256 x 256 of the size line.
    EXPECT_FLOAT_EQ(torso->u2, (2.0f + 40) / 128);
    EXPECT_FLOAT_EQ(torso->v2, (2.0f + 30) / 64);
    // The size before stripping is larger than the 30 x 40 that was packed; the offsets below
    // place the packed part inside it.
    EXPECT_EQ(torso->originalWidth, 34);
    EXPECT_EQ(torso->originalHeight, 44);
    EXPECT_EQ(torso->offsetX, 2);
    EXPECT_EQ(torso->offsetY, 1);
    EXPECT_EQ(torso->index, -1);
    EXPECT_EQ(torso->splits, nullptr);

    const skel::skAtlasRegion* arm = skel::skAtlas_findRegion(atlas.get(), "images/arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->splits, nullptr);
    ASSERT_NE(arm->pads, nullptr);
    EXPECT_EQ(arm->splits[3], 4);
    EXPECT_EQ(arm->pads[0], 5);
    // The original size comes after the split and pad lines, so a correct 18 shows that the reader
    // consumed both and resumed on the right line.
    EXPECT_EQ(arm->originalWidth, 18);
    // The region starts at 72 and is 16 wide, so its right edge is 88/128, or 0.6875.
    EXPECT_FLOAT_EQ(arm->u2, (72.0f + 16) / 128);

    // A split line without a pad line: the unstripped size follows it.
    const skel::skAtlasRegion* sheetB = skel::skAtlas_findRegion(atlas.get(), "images/sheet-b");
    ASSERT_NE(sheetB, nullptr);
    EXPECT_EQ(sheetB->page, second);
    ASSERT_NE(sheetB->splits, nullptr);
    EXPECT_EQ(sheetB->pads, nullptr);
    EXPECT_EQ(sheetB->originalWidth, 30);
    EXPECT_EQ(skel::skAtlas_findRegion(atlas.get(), "sheet")->index, 3);
    EXPECT_EQ(skel::skAtlas_findRegion(atlas.get(), "missing"), nullptr);
}

TEST_F(AtlasTest, NamesEveryFormatFilterAndRepeat) {
    AtlasPtr atlas(skel::skAtlas_createFromFile(fixturePath("skeleton/names.atlas").c_str(), nullptr));
    ASSERT_TRUE(atlas);
    // The numbers are the raw enum values. Unknown format and filter names give 0, while the
    // unknown repeat "q" gives 1, 1, the same as "none".
    struct Expected {
        int format, minFilter, magFilter, uWrap, vWrap;
    };
    // Pages in file order (tests/fixtures/skeleton_description.py names_atlas):
    // formats Alpha.., then "Bogus"; filters Nearest.., "Bogus"; repeats
    // none, x, y, xy, q.
    const Expected expected[] = {
        {1, 1, 2, 1, 1}, {2, 2, 7, 2, 1}, {3, 7, 4, 1, 2}, {4, 4, 5, 2, 2},
        {5, 5, 6, 1, 1}, {6, 6, 7, 1, 1}, {7, 7, 0, 2, 1}, {0, 0, 1, 1, 2},
    };
    const skel::skAtlasPage* page = atlas->pages;
    // The table and the page list advance together. In the rows, wrap 2 is repeat and 1 is clamp,
    // so "x" reads 2, 1 and "y" reads 1, 2. The filters count upwards, but 7 stands where 3 would
    // come, because a bare "MipMap" resolves to entry 7.
    for (const Expected& e : expected) {
        // Must be fatal, because a list shorter than the table would otherwise be dereferenced at
        // its end.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->format, e.format) << skel::skAtlasFormat_name(e.format);
        EXPECT_EQ(page->minFilter, e.minFilter);
        EXPECT_EQ(page->magFilter, e.magFilter);
        EXPECT_EQ(page->uWrap, e.uWrap);
        EXPECT_EQ(page->vWrap, e.vWrap);
        page = page->next;
    }
    // The list has to end with the table, so an extra page fails too.
    EXPECT_EQ(page, nullptr);
}

TEST_F(AtlasTest, RotatedRegionOnAPageOf256) {
    TempDir folder("atlas");
    // The image must be on disk before the atlas is created, since the page size used for the
    // coordinates comes from it.
    writeSolidImage(folder / "page.png", 256, Color4B(255, 255, 255, 255));
    // The text also covers blank lines before the first page, CRLF line ends, indented keys and a
    // last line without a line break.
    AtlasPtr atlas = atlasFromText(
        "\r\n\r\npage.png\r\nformat: RGBA8888\r\nfilter: Linear,Linear\r\nrepeat: x\r\n"
        "a\r\n  rotate: true\r\n  xy: 10, 20\r\n  size: 30, 40\r\n  orig: 30, 40\r\n  offset: 0, 0\r\n  "
        "index: -1\r\n"
        "a\r\n  rotate: false\r\n  xy: 0, 0\r\n  size: 1, 1\r\n  orig: 1, 1\r\n  offset: 0, 0\r\n  index: 7",
        folder.path());
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->pages->uWrap, skel::SK_ATLAS_REPEAT);
    EXPECT_EQ(atlas->pages->vWrap, skel::SK_ATLAS_CLAMP_TO_EDGE);
    const skel::skAtlasRegion* region = skel::skAtlas_findRegion(atlas.get(), "a");
    ASSERT_NE(region, nullptr);
    // Two regions of the name: the earlier one.
    EXPECT_EQ(region->index, -1);
    EXPECT_FLOAT_EQ(region->u, 10.0f / 256);
    EXPECT_FLOAT_EQ(region->v, 20.0f / 256);
    // With rotation the 30 x 40 size is swapped: 10 + 40 and 20 + 30 both give 50. Without the
    // swap these edges would be 40/256 and 60/256.
    EXPECT_FLOAT_EQ(region->u2, 50.0f / 256);
    EXPECT_FLOAT_EQ(region->v2, 50.0f / 256);
}

TEST_F(AtlasTest, APageImageThatDoesNotLoadIsKeptWithoutTexture) {
    // The capture has to exist before the atlas is created, because the load failure is logged
    // during that call.
    LogCapture log;
    AtlasPtr atlas = atlasFromText(
        "missing.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "r\n rotate: false\n xy: 4, 4\n size: 8, 8\n orig: 8, 8\n offset: 0, 0\n index: -1\n\n"
        "sized-missing.png\nsize: 64, 32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "s\n rotate: false\n xy: 16, 8\n size: 8, 8\n orig: 8, 8\n offset: 0, 0\n index: -1\n",
        "/nowhere");
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(log.contains("/nowhere/missing.png could not be loaded"));
    // The failed image costs the page its texture, not the atlas: the page stays in the list and
    // its regions can still be found.
    EXPECT_EQ(atlas->pages->rendererObject, nullptr);
    // Neither size known: coordinates are 0, never a division by zero.
    const skel::skAtlasRegion* r = skel::skAtlas_findRegion(atlas.get(), "r");
    EXPECT_EQ(r->u, 0.0f);
    EXPECT_EQ(r->v2, 0.0f);
    // The size line stands in for the texture's size.
    const skel::skAtlasRegion* s = skel::skAtlas_findRegion(atlas.get(), "s");
    // The second page states 64 x 32, so u is 16/64 = 0.25, and v2 is (8 + 8)/32 = 0.5.
    EXPECT_FLOAT_EQ(s->u, 16.0f / 64);
    EXPECT_FLOAT_EQ(s->v2, 16.0f / 32);
}

TEST_F(AtlasTest, AFilterLineOfOneValueLeavesTheOtherUnknown) {
    AtlasPtr atlas = atlasFromText("p.png\nformat: RGBA8888\nfilter: Nearest\nrepeat: none\n", "/nowhere");
    ASSERT_TRUE(atlas);
    // The single value goes to the minifying filter. The page has no regions and is still kept.
    EXPECT_EQ(atlas->pages->minFilter, skel::SK_ATLAS_NEAREST);
    EXPECT_EQ(atlas->pages->magFilter, skel::SK_ATLAS_UNKNOWN_FILTER);
}

TEST_F(AtlasTest, HugeLinesAndTenThousandMissingPagesRead) {
    LogCapture log;
    // About a million characters, used as the page name, the region name and, in nines, the index,
    // so a fixed-size line or name buffer would show.
    const std::string longName(1 << 20, 'n');
    std::string text = longName + ".png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n" + longName +
                       "\n rotate: false\n xy: 1, 2\n size: 3, 4\n orig: 3, 4\n offset: 0, 0\n index: " +
                       std::string(1 << 20, '9') + "\n";
    for (int i = 0; i < 10000; ++i) {
        // The leading line break leaves a blank line, which closes the page before it. Each of
        // these pages has a size but no regions.
        text += "\npage-" + std::to_string(i) + ".png\nsize: 8, 8\nformat: A\nfilter: a,b\nrepeat: none\n";
    }
    AtlasPtr atlas = atlasFromText(text, "/nowhere");
    ASSERT_TRUE(atlas);
    int pages = 0;
    for (const skel::skAtlasPage* page = atlas->pages; page != nullptr; page = page->next) {
        EXPECT_EQ(page->rendererObject, nullptr);
        ++pages;
    }
    // The page with the long name plus the 10000 added in the loop.
    EXPECT_EQ(pages, 10001);
    // The lookup uses the full name, so a name cut short while reading would not match.
    const skel::skAtlasRegion* region = skel::skAtlas_findRegion(atlas.get(), longName.c_str());
    ASSERT_NE(region, nullptr);
    // A run of digits past the int range reads as its largest value.
    EXPECT_EQ(region->index, 2147483647);
}

// The name becomes the test's suffix, so it may hold only characters GoogleTest accepts there.
struct MalformedAtlasCase {
    const char* name;
    const char* text;
};

class MalformedAtlasTest : public ::testing::TestWithParam<MalformedAtlasCase> {};

// The first page has already been read when the fault is met, so a null result means that good
// pages are given up along with the bad one.
TEST_P(MalformedAtlasTest, OneBadLineNullsTheWholeAtlas) {
    const std::string text = GetParam().text;
    skel::skAtlas* atlas = skel::skAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr);
    EXPECT_EQ(atlas, nullptr);
    // Normally this disposes of null, which must be harmless. The check above is not fatal, so an
    // atlas returned by mistake is still freed here.
    skel::skAtlas_dispose(atlas);
}

// Each text is a good first page followed by a second page with one fault.
#define LARK_ATLAS_GOOD_PAGE                                                                          \
    "good.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nr\n rotate: false\n xy: 0, 0\n" \
    " size: 1, 1\n orig: 1, 1\n offset: 0, 0\n index: -1\n\n"

// The macro and each case's text are adjacent literals that join into one string. Most cases drop
// a colon; SizeOfThreeValues gives 1,1,1 where a size takes two numbers, and EndsInsideARegion has
// no bad line but stops after the rotate line. The page images need not exist, as a missing image
// alone does not null an atlas.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedAtlasTest,
    ::testing::Values(
        MalformedAtlasCase{"PositionWithoutColon", LARK_ATLAS_GOOD_PAGE
                           "p.png\nformat: A\nfilter: a,b\nrepeat: none\nr\n rotate: false\n xy 0, 0\n"},
        MalformedAtlasCase{
            "SizeOfThreeValues", LARK_ATLAS_GOOD_PAGE
            "p.png\nformat: A\nfilter: a,b\nrepeat: none\nr\n rotate: false\n xy: 0, 0\n size: 1,1,1\n"},
        MalformedAtlasCase{"FormatWithoutColon", LARK_ATLAS_GOOD_PAGE "p.png\nRGBA8888\n"},
        MalformedAtlasCase{"FilterWithoutColon", LARK_ATLAS_GOOD_PAGE "p.png\nformat: A\nLinear\n"},
        MalformedAtlasCase{"RepeatWithoutColon",
                           LARK_ATLAS_GOOD_PAGE "p.png\nformat: A\nfilter: a,b\nnone\n"},
        MalformedAtlasCase{"EndsInsideARegion", LARK_ATLAS_GOOD_PAGE
                           "p.png\nformat: A\nfilter: a,b\nrepeat: none\nr\n rotate: false\n"},
        MalformedAtlasCase{
            "IndexWithoutColon", LARK_ATLAS_GOOD_PAGE
            "p.png\nformat: A\nfilter: a,b\nrepeat: none\nr\n rotate: false\n xy: 0, 0\n size: 1, 1\n"
            " orig: 1, 1\n offset: 0, 0\n index\n"}),
    [](const ::testing::TestParamInfo<MalformedAtlasCase>& info) { return std::string(info.param.name); });

#undef LARK_ATLAS_GOOD_PAGE

// No page is ever reached in either case, so a plain TEST without the GL fixture is enough.
TEST(AtlasTextTest, AFileThatCannotBeReadGivesNullAnEmptyTextNoPages) {
    EXPECT_EQ(skel::skAtlas_createFromFile("/nowhere/missing.atlas", nullptr), nullptr);
    AtlasPtr empty = atlasFromText("\n\n");
    // Blank lines alone are a valid atlas with no pages. Callers can therefore take null to mean
    // failure, but must be ready for a null page list.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->pages, nullptr);
}

}  // namespace
}  // namespace test
}  // namespace lark

// Glyph atlases of TrueType fonts: page size and format, where glyphs go
// (against FreeType's own rendering), rows and pages, purging, and the
// conversions for fonts that know their glyphs by GB2312 codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontFreeType.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/text/PageReadback.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kDejaVuSans;

// An atlas of its own (not shared through the cache), released at the end.
class OwnAtlas {
public:
    // A constructor cannot use the ASSERT macros, so a failure is recorded without stopping the
    // test and atlas stays null. Tests therefore check atlas.atlas before they go through
    // operator->.
    OwnAtlas(const std::string& file, float size, float outline = 0.0f, bool distanceField = false) {
        FontFreeType* font =
            FontFreeType::create(file, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        if (font == nullptr) {
            ADD_FAILURE() << "no font " << file;
            return;
        }
        // The reference obtained here is the one the destructor gives back.
        atlas = font->createFontAtlas();
        if (atlas == nullptr) ADD_FAILURE() << "no atlas";
    }
    ~OwnAtlas() {
        if (atlas != nullptr) atlas->release();
    }
    // A copy would release the same reference a second time.
    OwnAtlas(const OwnAtlas&) = delete;
    OwnAtlas& operator=(const OwnAtlas&) = delete;

    FontAtlas* operator->() const { return atlas; }
    FontAtlas* atlas = nullptr;
};

// A failed lookup is reported but not fatal: the caller then goes on with a default definition.
FontLetterDefinition definitionOf(const FontAtlas* atlas, char16_t unit) {
    FontLetterDefinition definition;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(unit, definition)) << "U+" << std::hex << int(unit);
    return definition;
}

class FontAtlasTest : public test::TextGLTest {};

TEST_F(FontAtlasTest, PagesAreA8OrAI88WithAnOutline) {
    OwnAtlas plain(kDejaVuSans, 20.0f);
    ASSERT_NE(plain.atlas, nullptr);
    Texture2D* page = plain->getTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getPixelFormat(), Texture2D::PixelFormat::A8);
    EXPECT_EQ(page->getPixelsWide(), 512);
    EXPECT_EQ(page->getPixelsHigh(), 512);
    // 512 x 512 pixels of one byte each. The outlined page below needs two bytes per pixel, 524288
    // in all.
    EXPECT_EQ(plain->getPageBuffer().size(), 262144u);
    auto* font = static_cast<FontFreeType*>(plain->getFont());
    EXPECT_EQ(plain->getLineHeight(), float(font->getFontMaxHeight()));

    OwnAtlas outlined(kDejaVuSans, 20.0f, 2.0f);
    ASSERT_NE(outlined.atlas, nullptr);
    EXPECT_EQ(outlined->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    EXPECT_EQ(outlined->getPageBuffer().size(), 524288u);
    auto* outlinedFont = static_cast<FontFreeType*>(outlined->getFont());
    // The outline of 2 widens the line above and below, hence 2 * 2 = 4 more.
    EXPECT_EQ(outlined->getLineHeight(), float(outlinedFont->getFontMaxHeight()) + 4.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontAtlasTest, PreparingTheSameTextTwiceReturnsFalse) {
    OwnAtlas atlas(kDejaVuSans, 20.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"ab"));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"ab"));
    // The result says whether the text held any character not asked for before. Order does not
    // matter, so "ba" adds nothing after "ab", while "abc" brings in the c. An empty text has
    // nothing to add.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"ba"));
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"abc"));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u""));
}

// Each glyph's image lies on the page where its definition says, exactly
// as FreeType renders it; the offsets come from the glyph's metrics.
TEST_F(FontAtlasTest, GlyphsLandWhereTheirDefinitionsSay) {
    OwnAtlas atlas(kDejaVuSans, 30.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"Ag@ "));
    // FreeType sizes are 26.6 fixed point, so 30 pixels are 30 * 64 units, and the shifts by 6
    // below turn metrics back into whole pixels.
    test::ReferenceFace reference(kDejaVuSans, 30 * 64);
    const int ascender = static_cast<int>(reference.face()->size->metrics.ascender >> 6);
    const std::vector<unsigned char>& page = atlas->getPageBuffer();
    for (char16_t unit : std::u16string(u"Ag@")) {
        SCOPED_TRACE(char(unit));
        const FontLetterDefinition definition = definitionOf(atlas.atlas, unit);
        int width = 0, rows = 0;
        const std::vector<unsigned char> expected = reference.render(unit, width, rows);
        const FT_Glyph_Metrics& metrics = reference.face()->glyph->metrics;
        EXPECT_EQ(definition.textureID, 0);
        // The cell takes the larger of the bitmap and the metric size, plus an empty border of one
        // pixel on each side. A glyph 20 wide gets a cell 22 wide.
        EXPECT_EQ(definition.width, float(std::max<long>(width, metrics.width >> 6) + 2));
        EXPECT_EQ(definition.height, float(std::max<long>(rows, metrics.height >> 6) + 2));
        EXPECT_EQ(definition.offsetX, float((metrics.horiBearingX >> 6) - 1));
        // Measured downwards from the ascender to the cell's top edge, one pixel above the glyph
        // because of the border. With an ascender of 28 and a bearing of 22 this gives 28 - 22 - 1
        // = 5.
        EXPECT_EQ(definition.offsetY, float(ascender - (metrics.horiBearingY >> 6) - 1));
        // The border is not part of the advance, so it does not spread the letters apart.
        EXPECT_EQ(definition.xAdvance, metrics.horiAdvance >> 6);
        int mismatches = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                // The image starts one pixel right of and below the cell's corner, inside the
                // border. A page row is 512 bytes long.
                const size_t at = (size_t(definition.V) + 1 + y) * 512 + size_t(definition.U) + 1 + x;
                mismatches += page[at] != expected[size_t(y) * width + x];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // A space has a valid definition without an image: zero width, but an advance that moves the
    // pen.
    const FontLetterDefinition space = definitionOf(atlas.atlas, u' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
    FontLetterDefinition missing;
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"Ag"));
    // A character the font lacks still counts as new, so preparing returns true although the
    // lookup that follows finds no definition.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"\u4E2D"));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'\u4E2D', missing));
}

TEST_F(FontAtlasTest, DefinitionsArePointsAtAContentScale) {
    // Set before the atlas is made, so that the font is rendered at 15 * 2 = 30 pixels.
    Director::getInstance()->setContentScaleFactor(2.0f);
    OwnAtlas atlas(kDejaVuSans, 15.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB"));
    // U, V, width and height are stored divided by the scale, so the checks multiply them by 2 to
    // get back to page pixels.
    const FontLetterDefinition a = definitionOf(atlas.atlas, u'A');
    const FontLetterDefinition b = definitionOf(atlas.atlas, u'B');
    // Pixels on the page: B follows A's cell and one empty column.
    EXPECT_EQ(b.U * 2.0f, a.U * 2.0f + a.width * 2.0f + 1.0f);
    test::ReferenceFace reference(kDejaVuSans, 15 * 2 * 64);
    int width = 0, rows = 0;
    reference.render('A', width, rows);
    EXPECT_EQ(a.height * 2.0f, float(std::max<long>(rows, reference.face()->glyph->metrics.height >> 6) + 2));
    // Offsets and advances stay in pixels.
    EXPECT_EQ(a.xAdvance, reference.face()->glyph->metrics.horiAdvance >> 6);
}

// Picks, from the glyphs' cell widths, a sequence whose last cell ends at
// pixel `end` of the first row (cells are one pixel apart).
std::vector<char16_t> sequenceEndingAt(const std::vector<std::pair<char16_t, int>>& cells, int end) {
    // Tries each cell as the last one. It must start at end minus its width, and the cells before
    // it take up their width plus one each, so the search is a subset sum over those steps. With
    // widths 10, 12 and 14 and end 25, the 10 must start at 15, which the 14 alone fills: 14 + 1 +
    // 10 = 25.
    for (size_t last = 0; last < cells.size(); ++last) {
        const int target = end - cells[last].second;
        if (target < 0) continue;
        // reach[s]: the item that last reached sum s, -1 when unreached.
        std::vector<int> reach(static_cast<size_t>(target) + 1, -2);
        std::vector<int> from(static_cast<size_t>(target) + 1, -1);
        // Sum 0 needs no item and is marked -1, while -2 marks a sum nothing has reached yet. Only
        // sums other than -2 can be built upon.
        reach[0] = -1;
        for (size_t item = 0; item < cells.size(); ++item) {
            // The last cell is appended separately, so it must not be used among those before it.
            if (item == last) continue;
            const int step = cells[item].second + 1;
            // Runs downwards so that an item builds only on sums from earlier items. Upwards, one
            // glyph could be counted twice, but an atlas places each glyph only once.
            for (int sum = target; sum >= step; --sum) {
                // The first way to reach a sum is kept. Replacing it later could put an item twice
                // into a chain that already runs through this sum.
                if (reach[size_t(sum)] == -2 && reach[size_t(sum - step)] != -2) {
                    reach[size_t(sum)] = int(item);
                    from[size_t(sum)] = sum - step;
                }
            }
        }
        if (reach[size_t(target)] == -2) continue;
        std::vector<char16_t> sequence;
        // Walks back from the target to 0 through the recorded items. They come out in reverse,
        // which does not change where the last cell starts.
        for (int sum = target; sum > 0; sum = from[size_t(sum)]) {
            sequence.push_back(cells[size_t(reach[size_t(sum)])].first);
        }
        sequence.push_back(cells[last].first);
        return sequence;
    }
    // Empty when no choice of cells fits; the caller asserts that this is not the case.
    return {};
}

// A cell that ends exactly at pixel 512 stays in its row; one that would end
// at 513 starts the next row.
TEST_F(FontAtlasTest, CellEndingAtPixel512StaysInTheRow) {
    std::vector<std::pair<char16_t, int>> cells;
    {
        // The probe uses the same font and size as the atlases tested below, so its widths hold
        // there too. Their outcome does not depend on where the probe placed the glyphs.
        OwnAtlas probe(kDejaVuSans, 20.0f);
        ASSERT_NE(probe.atlas, nullptr);
        std::u16string all;
        for (char16_t unit = 0x21; unit < 0x7F; ++unit) all.push_back(unit);
        for (char16_t unit = 0xA1; unit <= 0xFF; ++unit) all.push_back(unit);
        probe->prepareLetterDefinitions(all);
        for (char16_t unit : all) {
            FontLetterDefinition definition;
            // Leaves out characters without a definition and those without an image, which have no
            // cell to measure.
            if (probe->getLetterDefinitionForChar(unit, definition) && definition.width > 0) {
                cells.emplace_back(unit, int(definition.width));
            }
        }
    }
    struct Case {
        int end;
        bool sameRow;
    };
    for (const Case& c : {Case{512, true}, Case{513, false}}) {
        SCOPED_TRACE(c.end);
        const std::vector<char16_t> sequence = sequenceEndingAt(cells, c.end);
        ASSERT_FALSE(sequence.empty());
        OwnAtlas atlas(kDejaVuSans, 20.0f);
        float rowHeight = 0.0f;
        for (char16_t unit : sequence) {
            // One character per call makes the placement follow the order of the sequence.
            ASSERT_TRUE(atlas->prepareLetterDefinitions(std::u16string(1, unit)));
        }
        for (size_t i = 0; i + 1 < sequence.size(); ++i) {
            // The tallest cell of the first row, gathered without the last one, sets where a
            // second row begins.
            rowHeight = std::max(rowHeight, definitionOf(atlas.atlas, sequence[i]).height);
            EXPECT_EQ(definitionOf(atlas.atlas, sequence[i]).V, 0.0f);
        }
        const FontLetterDefinition last = definitionOf(atlas.atlas, sequence.back());
        if (c.sameRow) {
            EXPECT_EQ(last.V, 0.0f);
            // U + width is the first column after the cell, so 512 means that the last column used
            // is 511.
            EXPECT_EQ(last.U + last.width, 512.0f);
        } else {
            // The cell that would end at 513 goes to column 0 of a row starting at the height of
            // the tallest cell above it.
            EXPECT_EQ(last.U, 0.0f);
            EXPECT_EQ(last.V, rowHeight);
        }
    }
}

// Enough large glyphs fill more than one page: every cell stays inside its
// page, and earlier pages keep their textures.
TEST_F(FontAtlasTest, FullPagesOpenNewOnes) {
    OwnAtlas atlas(kDejaVuSans, 90.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    std::u16string text;
    // The 94 printable ASCII characters other than the space.
    for (char16_t unit = 0x21; unit < 0x7F; ++unit) text.push_back(unit);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    EXPECT_GE(atlas->getCurrentPage(), 1);
    // Pages count from 0, so the number of textures is one more than the current page.
    EXPECT_EQ(atlas->getTextures().size(), size_t(atlas->getCurrentPage()) + 1);
    for (char16_t unit : text) {
        const FontLetterDefinition definition = definitionOf(atlas.atlas, unit);
        // U, V and sizes are in points, which equal pixels here because no content scale is set;
        // an edge at exactly 512 is still inside.
        EXPECT_LE(definition.U + definition.width, 512.0f);
        EXPECT_LE(definition.V + definition.height, 512.0f);
        EXPECT_NE(atlas->getTexture(definition.textureID), nullptr);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontAtlasTest, GlyphLargerThanAPageIsLeftOut) {
    // Doubles the font to 600 pixels, at which the W no longer fits a 512 pixel page.
    Director::getInstance()->setContentScaleFactor(2.0f);
    OwnAtlas atlas(kDejaVuSans, 300.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    test::LogCapture log;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"W."));
    EXPECT_TRUE(log.contains("larger than a 512 x 512 page"));
    FontLetterDefinition w;
    // The character keeps a definition with its advance but no image, so the text leaves a gap
    // where it would stand. The dot in the same call is still placed.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'W', w));
    EXPECT_EQ(w.width, 0.0f);
    EXPECT_GT(w.xAdvance, 0);
    // A small glyph of the same font still fits.
    const FontLetterDefinition dot = definitionOf(atlas.atlas, u'.');
    EXPECT_GT(dot.width, 0.0f);
}

// Characters the font lacks are left out of the text, and said once for
// the font file however many such characters and sizes ask for them; a line
// feed is no missing glyph.
TEST_F(FontAtlasTest, CharactersTheFontLacksAreLeftOutAndSaidOncePerFont) {
    test::LogCapture log;
    // Two atlases of one font file at different sizes, to show that the message is shared between
    // them and not counted per atlas.
    OwnAtlas small(kDejaVuSans, 20.0f);
    OwnAtlas large(kDejaVuSans, 40.0f);
    ASSERT_NE(small.atlas, nullptr);
    ASSERT_NE(large.atlas, nullptr);
    ASSERT_TRUE(small->prepareLetterDefinitions(u"a\n"));
    EXPECT_TRUE(log.lines().empty());
    ASSERT_TRUE(small->prepareLetterDefinitions(u"\u4E2D\u6587b"));
    ASSERT_TRUE(large->prepareLetterDefinitions(u"\u4E2Dc"));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // 20013 is 0x4E2D in decimal. The single message names the first character missed; the second
    // one and the request from the other atlas add no line.
    EXPECT_NE(lines[0].find("has no glyph for character 20013 (U+4E2D)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("left out of the text"), std::string::npos) << lines[0];
    FontLetterDefinition missing;
    // Whether or not such a character has a definition, it must take no room: neither a width nor
    // an advance.
    if (small->getLetterDefinitionForChar(u'\u4E2D', missing)) {
        EXPECT_EQ(missing.width, 0.0f);
        EXPECT_EQ(missing.xAdvance, 0);
    }
    EXPECT_GT(definitionOf(small.atlas, u'b').width, 0.0f);
}

TEST_F(FontAtlasTest, OutlinedPagesHoldOutlineAndFill) {
    OwnAtlas atlas(kDejaVuSans, 30.0f, 2.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"O"));
    const FontLetterDefinition o = definitionOf(atlas.atlas, u'O');
    const std::vector<unsigned char>& page = atlas->getPageBuffer();
    int outlineOnly = 0, fill = 0;
    for (int y = 0; y < int(o.height); ++y) {
        for (int x = 0; x < int(o.width); ++x) {
            // Two bytes per pixel: the first holds the outline's coverage, the second the fill's.
            // A pixel with only the first set belongs to the outline alone.
            const size_t at = ((size_t(o.V) + y) * 512 + size_t(o.U) + x) * 2;
            outlineOnly += page[at] > 0 && page[at + 1] == 0;
            fill += page[at + 1] > 0;
        }
    }
    EXPECT_GT(outlineOnly, 100);
    EXPECT_GT(fill, 100);
}

TEST_F(FontAtlasTest, PurgeDropsPagesAndTellsLabelsInOrder) {
    OwnAtlas atlas(kDejaVuSans, 20.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"abc"));
    std::vector<std::string> heard;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* purge = EventListenerCustom::create(FontAtlas::kPurgeEventName, [&](EventCustom* event) {
        // Compares the event's user data with this atlas, so an event sent for another one would
        // show up in the list under a different text.
        heard.push_back(event->getUserData() == atlas.atlas ? "purge" : "purge of another atlas");
    });
    auto* reset = EventListenerCustom::create(FontAtlas::kResetEventName, [&](EventCustom* event) {
        heard.push_back(event->getUserData() == atlas.atlas ? "reset" : "reset of another atlas");
    });
    dispatcher->addEventListenerWithFixedPriority(purge, 1);
    // The listeners wait for different events, so the order in heard is the order in which the
    // atlas sends them and does not come from the priorities 1 and 2.
    dispatcher->addEventListenerWithFixedPriority(reset, 2);
    atlas->purgeTexturesAtlas();
    // Both callbacks refer to local variables of this test and must be gone before it returns.
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
    EXPECT_EQ(heard, (std::vector<std::string>{"purge", "reset"}));
    EXPECT_TRUE(atlas->getTextures().empty());
    FontLetterDefinition definition;
    // The definitions go with the pages; kept ones would point at places on textures that no
    // longer exist.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'a', definition));

    // Preparing again starts from an empty first page.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"abc"));
    // The characters count as new again after the purge, and their glyphs are placed on page 0
    // once more.
    EXPECT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(definitionOf(atlas.atlas, u'a').textureID, 0);
}

TEST_F(FontAtlasTest, PagesAndDefinitionsOfOtherFonts) {
    OwnAtlas atlas(kDejaVuSans, 20.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    // Asking for a page that does not exist returns null and does not create one, as the unchanged
    // count shows.
    EXPECT_EQ(atlas->getTexture(7), nullptr);
    EXPECT_EQ(atlas->getTextures().size(), 1u);

    auto* replacement = new Texture2D();
    Texture2D* first = atlas->getTexture(0);
    // Keeps the old page alive past its replacement so that its count can still be read.
    first->retain();
    atlas->addTexture(replacement, 0);
    // The atlas has given up its reference to the old page, leaving the one taken above. The new
    // page has two: its creator's and the atlas's.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);
    first->release();
    replacement->release();

    FontLetterDefinition definition;
    definition.width = 10;
    definition.height = 20;
    definition.offsetX = 3;
    definition.offsetY = -4;
    definition.U = 5;
    definition.V = 6;
    definition.xAdvance = 7;
    definition.validDefinition = true;
    atlas->addLetterDefinition(u'z', definition);
    // Sizes, offsets and the advance are scaled, but U and V stay, since they say where the glyph
    // lies on the page. The advance is a whole number: 7 * 1.5 = 10.5 is cut to 10.
    atlas->scaleFontLetterDefinition(1.5f);
    const FontLetterDefinition scaled = definitionOf(atlas.atlas, u'z');
    EXPECT_EQ(scaled.width, 15.0f);
    EXPECT_EQ(scaled.height, 30.0f);
    EXPECT_EQ(scaled.offsetX, 4.5f);
    EXPECT_EQ(scaled.offsetY, -6.0f);
    EXPECT_EQ(scaled.xAdvance, 10);
    EXPECT_EQ(scaled.U, 5.0f);
    EXPECT_EQ(scaled.V, 6.0f);
}

TEST_F(FontAtlasTest, FontOutlivingItsAtlasMakesANewOne) {
    FontFreeType* font = FontFreeType::create(kDejaVuSans, 20.0f, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // Keeps the font alive after its atlas is released, independently of the autorelease pool.
    font->retain();
    FontAtlas* first = font->createFontAtlas();
    ASSERT_NE(first, nullptr);
    // While the atlas lives, the font hands out the same one. This call adds no reference to give
    // back, so the single release below is the last.
    EXPECT_EQ(font->createFontAtlas(), first);
    first->release();
    FontAtlas* second = font->createFontAtlas();
    // The addresses are not compared: the new atlas may be given the memory of the old one. That
    // it can prepare a glyph shows it is usable.
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->prepareLetterDefinitions(u"A"));
    second->release();
    // Drops the reference the pool holds from create(). Only the one retained above may remain, so
    // neither atlas has left one behind.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(font->getReferenceCount(), 1u);
    font->release();
}

TEST_F(FontAtlasTest, ChineseGlyphsFromAnOpenTypeCollection) {
    OwnAtlas atlas(test::kNotoSansCJK, 24.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"\u4E2D\u6587\u5B57"));
    const std::vector<unsigned char>& page = atlas->getPageBuffer();
    for (char16_t unit : std::u16string(u"\u4E2D\u6587\u5B57")) {
        const FontLetterDefinition definition = definitionOf(atlas.atlas, unit);
        EXPECT_GT(definition.width, 10.0f);
        int ink = 0;
        for (int y = 0; y < int(definition.height); ++y) {
            for (int x = 0; x < int(definition.width); ++x) {
                // Counts pixels of more than half coverage, so a cell that was reserved but never
                // drawn fails.
                ink += page[(size_t(definition.V) + y) * 512 + size_t(definition.U) + x] > 128;
            }
        }
        EXPECT_GT(ink, 20);
    }
}

// A copy of DejaVu Sans whose character maps all claim the GB2312 (PRC)
// encoding, and whose glyph names are gone (FreeType would make a Unicode
// map from them): FreeType then has no Unicode map to select.
std::string writeGB2312Font(const test::TempDir& dir) {
    test::Bytes bytes = test::readBytes(kDejaVuSans);
    // Font files store numbers with the high byte first, whatever the machine's own order.
    auto u16 = [&](size_t at) { return (size_t(bytes[at]) << 8) | bytes[at + 1]; };
    auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
    // The table count is at byte 4. The 16-byte table records follow from byte 12, each with its
    // tag first and the table's offset at byte 8.
    const size_t tables = u16(4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + i * 16;
        const std::string tag(bytes.begin() + long(record), bytes.begin() + long(record) + 4);
        if (tag == "post") {
            const size_t post = u32(record + 8);
            // Sets the version of the post table to 3.0, the one that carries no glyph names.
            bytes[post] = 0;
            bytes[post + 1] = 3;
            bytes[post + 2] = 0;
            bytes[post + 3] = 0;
        }
        if (tag != "cmap") continue;
        const size_t cmap = u32(record + 8);
        const size_t count = u16(cmap + 2);
        for (size_t j = 0; j < count; ++j) {
            // The encoding entries follow the table's 4-byte header, 8 bytes each: platform,
            // encoding, then an offset. Writing platform 3 and encoding 3 changes only the label;
            // the maps behind it still go by Unicode values.
            const size_t entry = cmap + 4 + j * 8;
            bytes[entry] = 0;
            bytes[entry + 1] = 3;
            bytes[entry + 2] = 0;
            bytes[entry + 3] = 3;
        }
    }
    const std::string path = dir.file("gb2312.ttf");
    test::writeFile(path, bytes);
    return path;
}

TEST_F(FontAtlasTest, GB2312FontsTakeTwoByteCodes) {
    // Declared before the atlas, so the directory with the font file outlives the atlas that uses
    // it.
    test::TempDir dir("lark-gb2312");
    OwnAtlas atlas(writeGB2312Font(dir), 20.0f);
    ASSERT_NE(atlas.atlas, nullptr);
    ASSERT_EQ(static_cast<FontFreeType*>(atlas->getFont())->getEncoding(), FT_ENCODING_GB2312);

    FontAtlas::CharCodeMap codes;
    atlas->conversionU16TOGB2312(u"A\u4E2D\u00B7\u6587", codes);
    // ASCII keeps its single byte. The Chinese characters get two-byte codes with the first byte
    // in the high half, as in 0xD6D0, and the middle dot keeps its Unicode value.
    EXPECT_EQ(codes[u'A'], 0x41u);
    EXPECT_EQ(codes[u'\u4E2D'], 0xD6D0u);
    EXPECT_EQ(codes[u'\u00B7'], 0xB7u);
    EXPECT_EQ(codes[u'\u6587'], 0xCEC4u);

    // A unit with no GB2312 code (a lone surrogate) keeps its own value.
    test::LogCapture log;
    // Without clearing, the entry left from the first conversion would satisfy the check of
    // U+4E2D.
    codes.clear();
    // A lone surrogate cannot be written as an escape in a literal, so the string is built from
    // the unit itself. The character after it must still be converted.
    atlas->conversionU16TOGB2312(std::u16string(1, char16_t(0xD800)) + u"\u4E2D", codes);
    EXPECT_EQ(codes[char16_t(0xD800)], 0xD800u);
    EXPECT_EQ(codes[u'\u4E2D'], 0xD6D0u);
    EXPECT_TRUE(log.contains("no GB2312 code"));

    // 'A' is found under code 0x41 in the font's (GB2312-labelled) map.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"A"));
    EXPECT_GT(definitionOf(atlas.atlas, u'A').width, 0.0f);
}

// The page texture holds what the page buffer holds after text was added
// in several steps (each uploading from the row where it started), plain
// and outlined.
TEST_F(FontAtlasTest, PageTextureMatchesThePageBuffer) {
    // Outline 0 gives a page of one byte per pixel, outline 2 one of two bytes.
    for (float outline : {0.0f, 2.0f}) {
        SCOPED_TRACE(outline);
        OwnAtlas atlas(kDejaVuSans, 40.0f, outline);
        ASSERT_NE(atlas.atlas, nullptr);
        // Each call starts where the previous one stopped, often in the middle of a row, so a
        // later upload must not disturb glyphs already there.
        for (const char16_t* text :
             {u"AB", u"CDEFGHIJKLM", u"NOPQRSTUVWXYZ", u"abcdefghijklmnopqrstuvwxyz"}) {
            ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        }
        // Texture 0 is compared with the page buffer, so all the text has to fit on the first
        // page. The pen's height below makes sure that it also went past the first row.
        ASSERT_EQ(atlas->getCurrentPage(), 0);
        ASSERT_GT(atlas->getPenY(), 60.0f);
        const test::PixelRect pixels = test::readPage(atlas->getTexture(0));
        const std::vector<unsigned char>& page = atlas->getPageBuffer();
        const bool twoBytes = outline > 0.0f;
        int mismatches = 0;
        int ink = 0;
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                const Color4B read = pixels.at(x, y);
                const size_t at = (size_t(y) * 512 + size_t(x)) * (twoBytes ? 2 : 1);
                if (twoBytes) {
                    // An AI88 texel reads back with its first byte as red and its second as alpha.
                    // An A8 texel has only the alpha.
                    mismatches += read.r != page[at] || read.a != page[at + 1];
                } else {
                    mismatches += read.a != page[at];
                }
                ink += page[at] != 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // Two blank images would match as well, so enough pixels must be set.
        EXPECT_GT(ink, 1000);
    }
}

}  // namespace
}  // namespace lark

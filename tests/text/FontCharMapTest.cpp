// Character maps: cells cut row by row from a first character, from a
// property list, an image file or a texture; cell sizes that cut nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontCharMap.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

// Cuts glyph cells out of a small digit sheet and checks where each tested character code lands in
// the resulting atlas. Some tests go through FontAtlasCache and give the atlas back to it, while
// others build a FontCharMap directly and let OwnCharMapAtlas hold the atlas. The sheet is 160 x
// 64 pixels, so 16 x 32 cells give two rows of ten, and the expected U and V follow from a cell's
// index. The content scale has to be set before the font and its atlas are made.
class FontCharMapTest : public test::TextGLTest {
protected:
    Texture2D* digits() {
        return Director::getInstance()->getTextureCache()->addImage(test::fixturePath("charmap/digits.png"));
    }
};

// Makes the atlas straight from the font, outside the cache, and owns that one reference. A
// refused font leaves the atlas null, so tests assert on it before use and the destructor skips
// the release.
struct OwnCharMapAtlas {
    explicit OwnCharMapAtlas(FontCharMap* font)
        : atlas(font == nullptr ? nullptr : font->createFontAtlas()) {}
    ~OwnCharMapAtlas() {
        if (atlas != nullptr) atlas->release();
    }
    FontAtlas* atlas;
};

TEST_F(FontCharMapTest, PropertyListCutsTenDigitsARow) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(test::fixturePath("charmap/digits.plist"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 32.0f);
    FontLetterDefinition definition;
    for (int code = 48; code < 68; ++code) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(char16_t(code), definition));
        // U and V come from the cell index, counted along the row first. Code 59 is cell 11:
        // column 1, row 1, so U is 16 and V is 32.
        EXPECT_EQ(definition.U, float((code - 48) % 10 * 16));
        EXPECT_EQ(definition.V, float((code - 48) / 10 * 32));
        EXPECT_EQ(definition.width, 16.0f);
        EXPECT_EQ(definition.height, 32.0f);
        EXPECT_EQ(definition.xAdvance, 16);
    }
    // 'D' is 68 and '/' is 47, the codes directly after and before the twenty cells, so an
    // off-by-one at either end would show here.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'D', definition));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'/', definition));
    int count = 0;
    EXPECT_EQ(atlas->getFont()->getHorizontalKerningForTextUTF16(u"01", count), nullptr);
    // The property list names an image that the texture cache shares, so this compares the texture
    // object itself and not just its contents.
    EXPECT_EQ(atlas->getTexture(0), digits());
    // Character maps do not grow, and a purge leaves them as they are.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"0123ABC"));
    atlas->purgeTexturesAtlas();
    EXPECT_EQ(atlas->getTexture(0), digits());
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'0', definition));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(FontCharMapTest, PartialCellsDefineNothing) {
    // 160 / 30 leaves 5 whole columns and 64 / 30 leaves 2 whole rows, so ten cells are cut and
    // the 10 and 4 spare pixels are dropped.
    OwnCharMapAtlas map(FontCharMap::create(digits(), 30, 30, 65));
    ASSERT_NE(map.atlas, nullptr);
    FontLetterDefinition definition;
    // Cell 9 is the last whole one: column 4, row 1. Code 65 + 10 would be the next cell and must
    // stay undefined.
    EXPECT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(65 + 9), definition));
    EXPECT_EQ(definition.U, 4 * 30.0f);
    EXPECT_EQ(definition.V, 30.0f);
    EXPECT_FALSE(map.atlas->getLetterDefinitionForChar(char16_t(65 + 10), definition));
}

TEST_F(FontCharMapTest, CodesWrapAroundAt16Bits) {
    OwnCharMapAtlas map(FontCharMap::create(test::fixturePath("charmap/digits.png"), 16, 32, 65530));
    ASSERT_NE(map.atlas, nullptr);
    FontLetterDefinition definition;
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(65535), definition));
    EXPECT_EQ(definition.U, 5 * 16.0f);
    // Cell 6 would have code 65536, which wraps to 0. Cell 19, at column 9 of the second row,
    // would have 65549 and wraps to 13.
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(0), definition));
    EXPECT_EQ(definition.U, 6 * 16.0f);
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(13), definition));
    EXPECT_EQ(definition.U, 9 * 16.0f);
    EXPECT_EQ(definition.V, 32.0f);
}

TEST_F(FontCharMapTest, ContentScaleDividesPlacementButNotTheAdvance) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    OwnCharMapAtlas map(FontCharMap::create(digits(), 16, 32, 48));
    ASSERT_NE(map.atlas, nullptr);
    FontLetterDefinition definition;
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(u'1', definition));
    // '1' is cell 1, which starts at pixel 16; at scale 2 that becomes 8. The advance below stays
    // at the full 16 pixels.
    EXPECT_EQ(definition.U, 8.0f);
    EXPECT_EQ(definition.width, 8.0f);
    EXPECT_EQ(definition.height, 16.0f);
    EXPECT_EQ(definition.xAdvance, 16);
}

TEST_F(FontCharMapTest, CellSizesThatCutNothingAreRefused) {
    struct Case {
        int width;
        int height;
    };
    // 161 and 65 are one pixel more than the sheet's width and height, so not even one cell fits.
    // The INT_MAX and INT_MIN cases make sure extreme sizes are turned away as well.
    for (const Case& size : {Case{0, 32}, Case{16, 0}, Case{-16, 32}, Case{161, 32}, Case{16, 65},
                             Case{INT_MAX, INT_MAX}, Case{INT_MIN, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        test::LogCapture log;
        EXPECT_EQ(FontCharMap::create(digits(), size.width, size.height, 48), nullptr);
        EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(digits(), size.width, size.height, 48), nullptr);
        EXPECT_FALSE(log.empty());
    }
    // The cast chooses the texture overload, since a bare nullptr could also convert to a string.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 16, 32, 48), nullptr);
    EXPECT_EQ(FontCharMap::create(std::string("/no/such/image.png"), 16, 32, 48), nullptr);
    EXPECT_EQ(FontCharMap::create(std::string("/no/such/map.plist")), nullptr);
}

// A one-pixel cell on a large image makes more cells than there are codes:
// the last 65536 decide, as they would replace the earlier ones.
TEST_F(FontCharMapTest, MoreCellsThanCodesKeepTheLastOnes) {
    auto* texture = new Texture2D();
    std::vector<unsigned char> pixels(512 * 512, 0);
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::A8, 512,
                                      512, Size(512, 512)));
    OwnCharMapAtlas map(FontCharMap::create(texture, 1, 1, 0));
    // The atlas already exists at this point, so the test's own reference can go; the checks below
    // read nothing but letter definitions.
    texture->release();
    ASSERT_NE(map.atlas, nullptr);
    FontLetterDefinition definition;
    // Cell 262143 (the last) has code 65535; cell 196608 code 0.
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(65535), definition));
    EXPECT_EQ(definition.U, 511.0f);
    EXPECT_EQ(definition.V, 511.0f);
    ASSERT_TRUE(map.atlas->getLetterDefinitionForChar(char16_t(0), definition));
    // Cell 196608 is 384 * 512, the first pixel of row 384. Had the first cells won, code 0 would
    // be at V 0.
    EXPECT_EQ(definition.U, 0.0f);
    EXPECT_EQ(definition.V, 384.0f);
}

}  // namespace
}  // namespace lark

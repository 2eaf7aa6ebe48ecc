// Bitmap fonts from the generated ".fnt" files (tests/fixtures/
// bitmap_fonts.py): configurations parsed once, page images found beside the
// file, letter definitions and kerning.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/BMFontConfiguration.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFNT.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

// Loads generated bitmap fonts in text and binary form and compares their metrics, letters,
// kerning and page textures with the values in the fixtures. Most tests fetch an atlas through
// FontAtlasCache and hold it in CachedAtlas; the others call FNTConfigLoadFile or FontFNT::create
// to look at the stages before the atlas. Parsed configurations stay cached by file until
// FontFNT::purgeCachedData, so a file rewritten on disk is not read again before that. Search
// paths and the content scale are set on shared singletons, not on the font.
class FontFNTTest : public test::TextGLTest {};

// Gives the atlas back through the cache instead of calling release() on it, because the cache is
// where it came from.
struct CachedAtlas {
    explicit CachedAtlas(FontAtlas* fetched) : atlas(fetched) {}
    ~CachedAtlas() { FontAtlasCache::releaseFontAtlas(atlas); }
    FontAtlas* atlas;
};

// Copies the kerning array into a vector so that whole results can be compared. A null array
// becomes an empty vector. In these fonts entry i is the amount between unit i and the next one,
// so the last entry is 0.
std::vector<int> kerningOf(FontAtlas* atlas, const std::u16string& text) {
    int count = 0;
    std::unique_ptr<int[]> kernings = atlas->getFont()->getHorizontalKerningForTextUTF16(text, count);
    return kernings ? std::vector<int>(kernings.get(), kernings.get() + count) : std::vector<int>();
}

TEST_F(FontFNTTest, TextFileGivesDefinitionsKerningAndPage) {
    const std::string file = test::fixturePath("bmfont/ui/a.fnt");
    CachedAtlas font(FontAtlasCache::getFontAtlasFNT(file));
    ASSERT_NE(font.atlas, nullptr);
    EXPECT_EQ(font.atlas->getLineHeight(), 40.0f);
    FontLetterDefinition a;
    ASSERT_TRUE(font.atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(a.U, 0.0f);
    EXPECT_EQ(a.V, 0.0f);
    EXPECT_EQ(a.width, 10.0f);
    EXPECT_EQ(a.height, 12.0f);
    EXPECT_EQ(a.offsetX, 1.0f);
    EXPECT_EQ(a.offsetY, 2.0f);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.textureID, 0);
    FontLetterDefinition b;
    ASSERT_TRUE(font.atlas->getLetterDefinitionForChar(u'B', b));
    EXPECT_EQ(b.U, 12.0f);
    // The offset is negative, so it has to survive parsing as a signed number.
    EXPECT_EQ(b.offsetX, -1.0f);

    // 70000 is read but has no UTF-16 unit of its own (70000 - 65536 is
    // 4464, which stays undefined).
    auto* fnt = static_cast<FontFNT*>(font.atlas->getFont());
    // The configuration keys its letters by the full code, so 70000 is found here although the
    // atlas, looked up by 16-bit units, cannot offer it.
    EXPECT_EQ(fnt->getConfiguration()->getFontDefDictionary().count(70000u), 1u);
    FontLetterDefinition wrapped;
    EXPECT_FALSE(font.atlas->getLetterDefinitionForChar(char16_t(70000 - 65536), wrapped));
    EXPECT_EQ(fnt->getOriginalFontSize(), 32);

    // The last kerning line ends without a line break: only A-B is read.
    EXPECT_EQ(kerningOf(font.atlas, u"AB"), (std::vector<int>{-2, 0}));
    // Kerning depends on the order of the pair: A-B has an amount and B-A has none in this file.
    EXPECT_EQ(kerningOf(font.atlas, u"BA"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(kerningOf(font.atlas, u"").empty());

    // This looks the texture up by its full path without loading it, so a result means that making
    // the atlas put the page into the cache.
    Texture2D* page = Director::getInstance()->getTextureCache()->getTextureForKey(
        FileUtils::getInstance()->fullPathForFilename(test::fixturePath("bmfont/ui/font.png")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(font.atlas->getTexture(0), page);
}

TEST_F(FontFNTTest, BinaryFileGivesTheSameFont) {
    CachedAtlas font(FontAtlasCache::getFontAtlasFNT(test::fixturePath("bmfont/ui/b.fnt")));
    ASSERT_NE(font.atlas, nullptr);
    EXPECT_EQ(font.atlas->getLineHeight(), 30.0f);
    auto* fnt = static_cast<FontFNT*>(font.atlas->getFont());
    EXPECT_EQ(fnt->getOriginalFontSize(), 24);
    // Top and left have different values, so mixing up the sides while reading the block would be
    // noticed.
    EXPECT_EQ(fnt->getConfiguration()->getPadding().top, 5);
    EXPECT_EQ(fnt->getConfiguration()->getPadding().left, 8);
    EXPECT_EQ(fnt->getConfiguration()->getAtlasName(), test::fixturePath("bmfont/ui/page.png"));
    FontLetterDefinition b;
    ASSERT_TRUE(font.atlas->getLetterDefinitionForChar(u'B', b));
    EXPECT_EQ(b.U, 12.0f);
    EXPECT_EQ(b.xAdvance, 10);
    // Both pairs of the 20-byte kerning block.
    EXPECT_EQ(kerningOf(font.atlas, u"AB"), (std::vector<int>{-2, 0}));
    // Unlike the text file, this one has a B-A pair as well. In "ABA" both pairs apply in turn,
    // giving -2, then 3, then 0 for the last letter, which has no follower.
    EXPECT_EQ(kerningOf(font.atlas, u"BA"), (std::vector<int>{3, 0}));
    EXPECT_EQ(kerningOf(font.atlas, u"ABA"), (std::vector<int>{-2, 3, 0}));
}

// Opened by a relative name through a search path, the page resolves
// against the ".fnt" file's own directory.
TEST_F(FontFNTTest, PagePathIsRelativeToTheFile) {
    test::TempDir root("lark-fnt");
    std::filesystem::create_directories(root.file("fonts/ui"));
    test::writeFile(root.file("fonts/ui/a.fnt"), test::readFixture("bmfont/ui/a.fnt"));
    test::writeFile(root.file("fonts/ui/font.png"), test::readFixture("bmfont/ui/font.png"));
    FileUtils* files = FileUtils::getInstance();
    // The search paths belong to the shared FileUtils, so they are kept here and put back at the
    // end; later tests would otherwise look in a directory that is gone.
    const std::vector<std::string> previous = files->getSearchPaths();
    files->setSearchPaths({root.path()});
    BMFontConfiguration* configuration = FNTConfigLoadFile("fonts/ui/a.fnt");
    ASSERT_NE(configuration, nullptr);
    // The page name takes on the directory of the name that was asked for, and stays relative. The
    // search path is applied when the image is opened, which the create call below depends on.
    EXPECT_EQ(configuration->getAtlasName(), "fonts/ui/font.png");
    FontFNT* font = FontFNT::create("fonts/ui/a.fnt");
    EXPECT_NE(font, nullptr);
    files->setSearchPaths(previous);
}

TEST_F(FontFNTTest, FilesAreParsedOnce) {
    test::TempDir root("lark-fnt");
    const std::string file = root.file("a.fnt");
    test::writeFile(file, test::readFixture("bmfont/ui/a.fnt"));
    BMFontConfiguration* first = FNTConfigLoadFile(file);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getCommonHeight(), 40);
    // The file now holds a different line height. As long as the old configuration is cached, the
    // next two loads must return the same object with the old value, 40.
    test::writeFile(file, std::string("common lineHeight=77\n"));
    EXPECT_EQ(FNTConfigLoadFile(file), first);
    EXPECT_EQ(FNTConfigLoadFile(file)->getCommonHeight(), 40);
    // After the purge the file is read anew and gives 77. The pointer in first is not used from
    // here on.
    FontFNT::purgeCachedData();
    BMFontConfiguration* again = FNTConfigLoadFile(file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getCommonHeight(), 77);
}

TEST_F(FontFNTTest, FontsWithoutPagesOrCharactersAreRefused) {
    test::TempDir root("lark-fnt");
    test::LogCapture log;
    // The page image is not beside the file.
    test::writeFile(root.file("a.fnt"), test::readFixture("bmfont/ui/a.fnt"));
    // The ".fnt" file itself is complete, so the missing page is what makes both the font and the
    // atlas fail.
    EXPECT_EQ(FontFNT::create(root.file("a.fnt")), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(root.file("a.fnt")), nullptr);
    EXPECT_TRUE(log.contains("page image"));
    // A page but no characters: a font, and no atlas.
    test::writeFile(root.file("font.png"), test::readFixture("bmfont/ui/font.png"));
    test::writeFile(root.file("empty.fnt"),
                    std::string("common lineHeight=10\npage id=0 file=\"font.png\"\n"));
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(root.file("empty.fnt")), nullptr);
    // A refused font must not leave an entry behind, or a later request would find it in the
    // cache.
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    EXPECT_EQ(FontFNT::create(root.file("missing.fnt")), nullptr);
}

TEST_F(FontFNTTest, ContentScaleDividesRectanglesAndOffsetAndTheSizeScalesTheLine) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create(test::fixturePath("bmfont/ui/a.fnt"), Vec2(4.0f, 6.0f));
    ASSERT_NE(font, nullptr);
    // The size has to be set before the atlas is made, as the line height is worked out from it:
    // 40 * 64 / 32 is 80. The content scale does not divide it.
    font->setFontSize(64.0f);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 80.0f);
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    // The letter's 12 pixels and the offset's 4 are both halved, giving 6 + 2. For V it is 0 + 6 /
    // 2. The advance of 10 stays undivided.
    EXPECT_EQ(b.U, 6.0f + 2.0f);
    EXPECT_EQ(b.V, 0.0f + 3.0f);
    EXPECT_EQ(b.width, 4.5f);
    EXPECT_EQ(b.xAdvance, 10);
    // This atlas was made directly from the font and not through the cache, so it is released
    // directly.
    atlas->release();
}

}  // namespace
}  // namespace lark

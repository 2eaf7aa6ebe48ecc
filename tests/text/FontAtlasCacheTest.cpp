// Sharing atlases by key, giving references back, keys longer than any
// buffer, and the purge that makes labels fetch fresh atlases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/FontFreeType.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kDejaVuSans;

class FontAtlasCacheTest : public test::TextGLTest {};

TTFConfig config(float size, int outline = 0, bool distanceField = false) {
    return TTFConfig(kDejaVuSans, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
}

TEST_F(FontAtlasCacheTest, SizesEqualToTwoDecimalsShareAnAtlas) {
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config(20.0f));
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(config(20.001f));
    FontAtlas* larger = FontAtlasCache::getFontAtlasTTF(config(20.01f));
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(config(20.0f, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, larger);
    EXPECT_NE(first, outlined);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::size(), 3u);

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::size(), 3u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::size(), 2u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(larger));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(outlined));
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(FontAtlasCacheTest, GlyphCollectionsShareAndTheFirstOnePrepares) {
    TTFConfig ascii = config(18.0f);
    ascii.glyphs = GlyphCollection::ASCII;
    FontAtlas* prepared = FontAtlasCache::getFontAtlasTTF(ascii);
    FontAtlas* dynamic = FontAtlasCache::getFontAtlasTTF(config(18.0f));
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared, dynamic);
    FontLetterDefinition definition;
    EXPECT_TRUE(prepared->getLetterDefinitionForChar(u'\u00E9', definition));
    EXPECT_FALSE(prepared->prepareLetterDefinitions(u"Hello, world!"));
    FontAtlasCache::releaseFontAtlas(prepared);
    FontAtlasCache::releaseFontAtlas(dynamic);
}

TEST_F(FontAtlasCacheTest, OutlineTurnsTheDistanceFieldOff) {
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(config(20.0f, 1, true));
    FontAtlas* plainOutline = FontAtlasCache::getFontAtlasTTF(config(20.0f, 1, false));
    FontAtlas* field = FontAtlasCache::getFontAtlasTTF(config(20.0f, 0, true));
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined, plainOutline);
    EXPECT_FALSE(static_cast<FontFreeType*>(outlined->getFont())->isDistanceFieldEnabled());
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field, outlined);
    EXPECT_TRUE(static_cast<FontFreeType*>(field->getFont())->isDistanceFieldEnabled());
    for (FontAtlas* atlas : {outlined, plainOutline, field}) FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasCacheTest, BitmapFontsShareWhateverTheSize) {
    const std::string file = test::fixturePath("bmfont/ui/a.fnt");
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(file);
    FontAtlas* again = FontAtlasCache::getFontAtlasFNT(file, Vec2::ZERO);
    FontAtlas* shifted = FontAtlasCache::getFontAtlasFNT(file, Vec2(2.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, shifted);
    for (FontAtlas* atlas : {first, again, shifted}) FontAtlasCache::releaseFontAtlas(atlas);
}

// Two files whose full names differ only after the 254th character: cut
// keys would hand one file's atlas out for the other.
TEST_F(FontAtlasCacheTest, LongKeysAreNotCutIntoCollisions) {
    test::TempDir root("lark-keys");
    const std::string directory = root.file(std::string(200, 'd') + "/" + std::string(100, 'e'));
    std::filesystem::create_directories(directory);
    test::writeFile(directory + "/font.png", test::readFixture("bmfont/ui/font.png"));
    test::writeFile(directory + "/page.png", test::readFixture("bmfont/ui/page.png"));
    test::writeFile(directory + "/a.fnt", test::readFixture("bmfont/ui/a.fnt"));
    test::writeFile(directory + "/b.fnt", test::readFixture("bmfont/ui/b.fnt"));
    ASSERT_GT(directory.size(), 300u);
    FontAtlas* text = FontAtlasCache::getFontAtlasFNT(directory + "/a.fnt");
    FontAtlas* binary = FontAtlasCache::getFontAtlasFNT(directory + "/b.fnt");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_NE(text, binary);
    EXPECT_EQ(text->getLineHeight(), 40.0f);
    EXPECT_EQ(binary->getLineHeight(), 30.0f);
    FontAtlasCache::releaseFontAtlas(text);
    FontAtlasCache::releaseFontAtlas(binary);
}

// What a label does with the purge events: give the atlas back on the first,
// fetch a fresh one for its configuration on the second.
class LabelStandIn {
public:
    explicit LabelStandIn(const TTFConfig& ttf) : _config(ttf), _atlas(FontAtlasCache::getFontAtlasTTF(ttf)) {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        _purge = EventListenerCustom::create(FontAtlas::kPurgeEventName, [this](EventCustom* event) {
            if (_atlas != nullptr && event->getUserData() == _atlas) {
                FontAtlasCache::releaseFontAtlas(_atlas);
                _purged = _atlas;
            }
        });
        _reset = EventListenerCustom::create(FontAtlas::kResetEventName, [this](EventCustom* event) {
            if (_purged != nullptr && event->getUserData() == _purged) {
                _purged = nullptr;
                _atlas = FontAtlasCache::getFontAtlasTTF(_config);
                ++resets;
            }
        });
        dispatcher->addEventListenerWithFixedPriority(_purge, 1);
        dispatcher->addEventListenerWithFixedPriority(_reset, 2);
    }
    ~LabelStandIn() {
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->removeEventListener(_purge);
        dispatcher->removeEventListener(_reset);
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(_atlas));
    }

    FontAtlas* atlas() const { return _atlas; }
    int resets = 0;

private:
    TTFConfig _config;
    FontAtlas* _atlas;
    FontAtlas* _purged = nullptr;
    EventListenerCustom* _purge = nullptr;
    EventListenerCustom* _reset = nullptr;
};

TEST_F(FontAtlasCacheTest, PurgeMakesLabelsFetchFreshAtlasesTheyCanStillGiveBack) {
    const std::string fnt = test::fixturePath("bmfont/ui/a.fnt");
    FontAtlas* bitmap = FontAtlasCache::getFontAtlasFNT(fnt);
    ASSERT_NE(bitmap, nullptr);
    {
        LabelStandIn first(config(22.0f));
        LabelStandIn second(config(22.0f));
        LabelStandIn other(config(26.0f));
        ASSERT_NE(first.atlas(), nullptr);
        ASSERT_EQ(first.atlas(), second.atlas());
        ASSERT_TRUE(first.atlas()->prepareLetterDefinitions(u"abc"));

        Director::getInstance()->purgeCachedData();
        EXPECT_EQ(first.resets, 1);
        EXPECT_EQ(second.resets, 1);
        EXPECT_EQ(other.resets, 1);
        EXPECT_EQ(FontAtlasCache::size(), 0u);
        ASSERT_NE(first.atlas(), nullptr);
        EXPECT_NE(first.atlas(), other.atlas());
        // The fresh atlas works; the two labels of one key may have fetched
        // one atlas or two, each is whole.
        EXPECT_TRUE(first.atlas()->prepareLetterDefinitions(u"abc"));
        FontLetterDefinition definition;
        EXPECT_TRUE(first.atlas()->getLetterDefinitionForChar(u'a', definition));
        EXPECT_NE(first.atlas()->getTexture(0), nullptr);

        // A request after the purge makes yet another atlas.
        FontAtlas* later = FontAtlasCache::getFontAtlasTTF(config(26.0f));
        EXPECT_NE(later, other.atlas());
        FontAtlasCache::releaseFontAtlas(later);
    }
    // The bitmap atlas was dropped from the map but is still given back
    // (with it the last reference: the sanitizer build sees no leak).
    EXPECT_EQ(bitmap->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(bitmap));
}

// Inside a script call the last release parks an atlas until the frame's
// drain and keeps it findable: a request meanwhile revives it instead of
// building it anew (a title set at one size and then another, widget after
// widget); one nobody asked for again is forgotten when it dies; a purge
// meanwhile still hands its labels fresh atlases.
TEST_F(FontAtlasCacheTest, AnAtlasLetGoInsideAScriptCallIsFoundAgainUntilItDies) {
    PoolManager::getInstance()->drain();
    Ref::holdDeletions();
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config(10.0f));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::size(), 1u);
    FontAtlas* again = FontAtlasCache::getFontAtlasTTF(config(10.0f));
    EXPECT_EQ(again, first) << "revived, not built anew";
    FontAtlas* dropped = FontAtlasCache::getFontAtlasTTF(config(12.0f));
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(dropped));
    EXPECT_EQ(FontAtlasCache::size(), 2u);
    Ref::endDeletionHold();
    PoolManager::getInstance()->drain();
    EXPECT_EQ(FontAtlasCache::size(), 1u) << "the one nobody took again died and was forgotten";
    EXPECT_EQ(again->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(again));
    EXPECT_EQ(FontAtlasCache::size(), 0u);

    // A purge inside a script call: its labels find a fresh atlas.
    {
        Ref::holdDeletions();
        LabelStandIn label(config(14.0f));
        FontAtlas* purged = label.atlas();
        ASSERT_NE(purged, nullptr);
        Director::getInstance()->purgeCachedData();
        EXPECT_EQ(label.resets, 1);
        ASSERT_NE(label.atlas(), nullptr);
        EXPECT_NE(label.atlas(), purged);
        EXPECT_TRUE(label.atlas()->prepareLetterDefinitions(u"abc"));
        Ref::endDeletionHold();
    }
    PoolManager::getInstance()->drain();
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

}  // namespace
}  // namespace lark

// The sprite-frame cache over sheets written by plistlib
// (tests/fixtures/sprite_sheets.py): the four layouts, aliases, polygons,
// texture names, the sheet's pixel format, loaded names, removal and reload,
// nine-patch frames, and sheets that must be refused piece by piece.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GLTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

// Loads sprite sheets from a fixture folder through the shared frame cache and compares the frames
// it hands back with values written out here. The fixture makes that folder the only search path,
// so tests name sheets relative to it, while textures are looked up in the director's texture
// cache by full path. A typical test loads a sheet, finds frames by name and checks rects, flags,
// textures or log lines. The cache, the texture cache, the scale factor and the search paths are
// process-wide state, so each has to be put back after a test.
void expectSameRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.origin.x, expected.origin.x);
    EXPECT_FLOAT_EQ(actual.origin.y, expected.origin.y);
    EXPECT_FLOAT_EQ(actual.size.width, expected.size.width);
    EXPECT_FLOAT_EQ(actual.size.height, expected.size.height);
}

// Holds what the tests share: the sheet folder, the search paths to restore and the cache. A null
// cache pointer also records that SetUp did not get as far as changing shared state.
class SpriteFrameCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) return;
        test::useDriverCapabilities();
        sheets = test::fixtureDirectory() + "/sheets/";
        // Stops with a readable message when the sheets were not built. It stands before the
        // search paths are touched and before the cache is fetched, so TearDown then has nothing
        // to undo.
        ASSERT_TRUE(test::fileExists(sheets + "format2.plist"))
            << "the build writes the sheets below " << sheets;
        // The old paths have to be read before the next line replaces them.
        previousSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({sheets});
        cache = SpriteFrameCache::getInstance();
    }

    void TearDown() override {
        // SetUp assigns the cache last, so a non-null pointer means that the saved search paths
        // are valid and there is state to reset.
        if (cache != nullptr) {
            SpriteFrameCache::destroyInstance();
            Director::getInstance()->getTextureCache()->removeAllTextures();
            // Some tests set the factor to 2, and leaving it there would halve the sizes in points
            // that later tests expect.
            Director::getInstance()->setContentScaleFactor(1.0f);
            FileUtils::getInstance()->setSearchPaths(previousSearchPaths);
        }
        test::GLTest::TearDown();
    }

    // Textures are keyed by full path, so the folder is put in front of the name. The result is
    // null when nothing was loaded under that key, and some tests rely on this to show that a
    // texture was not used.
    Texture2D* textureOf(const std::string& name) {
        return Director::getInstance()->getTextureCache()->getTextureForKey(sheets + name);
    }

    SpriteFrame* frame(const std::string& name) { return cache->getSpriteFrameByName(name); }

    std::string sheets;
    std::vector<std::string> previousSearchPaths;
    SpriteFrameCache* cache = nullptr;
};

// One expected frame, in pixels. The rect keeps its unrotated width and height even when the
// rotated flag is set.
struct FormatCase {
    const char* sheet;
    const char* frame;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size originalSize;
};

TEST_F(SpriteFrameCacheTest, EachFormatGivesTheFrameItsTableDescribes) {
    const FormatCase cases[] = {
        // Format 0: negative original sizes count by their magnitude.
        {"format0.plist", "zero.png", Rect(2, 4, 30, 40), false, Vec2(1.5f, -2), Size(40, 44)},
        // The worked entry: format 1 has no rotation, format 2 has.
        {"format1.plist", "one.png", Rect(2, 4, 30, 40), false, Vec2(1, -1), Size(34, 42)},
        {"format2.plist", "two.png", Rect(2, 4, 30, 40), true, Vec2(1, -1), Size(34, 42)},
        {"format2.plist", "upright.png", Rect(2, 4, 30, 40), false, Vec2(1, -1), Size(34, 42)},
        // Rotated, 30 x 10 occupies 10 across and 30 down: it fits.
        {"format2.plist", "rotated-fits.png", Rect(40, 0, 30, 10), true, Vec2::ZERO, Size::ZERO},
        {"format2-binary.plist", "binary.png", Rect(2, 4, 30, 40), true, Vec2(1, -1), Size(34, 42)},
        // Format 3: the rect is the textureRect origin with the spriteSize.
        {"format3.plist", "hero.png", Rect(2, 4, 30, 40), true, Vec2(1, -1), Size(34, 42)},
    };
    // All the sheets go into one cache without clearing it. A sheet listed twice is simply asked
    // for again, and frames from earlier rows stay available for the anchor checks after the loop.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.frame);
        cache->addSpriteFramesWithFile(c.sheet);
        SpriteFrame* found = frame(c.frame);
        ASSERT_NE(found, nullptr);
        expectSameRect(found->getRectInPixels(), c.rect);
        // The scale factor is 1 here, so the rect in points has the same numbers as the one in
        // pixels.
        expectSameRect(found->getRect(), c.rect);
        EXPECT_EQ(found->isRotated(), c.rotated);
        EXPECT_FLOAT_EQ(found->getOffsetInPixels().x, c.offset.x);
        EXPECT_FLOAT_EQ(found->getOffsetInPixels().y, c.offset.y);
        EXPECT_FLOAT_EQ(found->getOriginalSizeInPixels().width, c.originalSize.width);
        EXPECT_FLOAT_EQ(found->getOriginalSizeInPixels().height, c.originalSize.height);
        // All these sheets resolve to the same atlas, so the frames have to share one texture
        // object.
        EXPECT_EQ(found->getTexture(), textureOf("atlas.png"));
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(c.sheet));
    }
    EXPECT_TRUE(frame("hero.png")->hasAnchorPoint());
    EXPECT_FLOAT_EQ(frame("hero.png")->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(frame("hero.png")->getAnchorPoint().y, 0.75f);
    EXPECT_FALSE(frame("two.png")->hasAnchorPoint());
}

TEST_F(SpriteFrameCacheTest, SheetValuesArePixelsUnderAContentScaleFactor) {
    // The factor is in place before the sheet is loaded. The pixel rect stays as written, while
    // points are half: (2, 4, 30, 40) becomes (1, 2, 15, 20) and the source width of 34 becomes
    // 17.
    Director::getInstance()->setContentScaleFactor(2.0f);
    cache->addSpriteFramesWithFile("format2.plist");
    SpriteFrame* two = frame("two.png");
    ASSERT_NE(two, nullptr);
    expectSameRect(two->getRectInPixels(), Rect(2, 4, 30, 40));
    expectSameRect(two->getRect(), Rect(1, 2, 15, 20));
    EXPECT_FLOAT_EQ(two->getOriginalSize().width, 17);
}

TEST_F(SpriteFrameCacheTest, AliasesOfFormat3FramesFindTheFrame) {
    // The capture has to exist before loading, because the message about the bad alias is written
    // while the sheet is read.
    test::LogCapture log;
    cache->addSpriteFramesWithFile("format3.plist");
    SpriteFrame* hero = frame("hero.png");
    ASSERT_NE(hero, nullptr);
    // Comparing pointers shows that an alias leads to the very same frame and not to a copy of it.
    EXPECT_EQ(frame("hero"), hero);
    EXPECT_EQ(frame("player"), hero);
    // Unknown and empty names both give null.
    EXPECT_EQ(frame("no such frame"), nullptr);
    EXPECT_EQ(frame(""), nullptr);
    // Entries of an alias list that are not names are passed over.
    EXPECT_EQ(frame("fine"), frame("bad-aliases.png"));
    EXPECT_TRUE(log.contains("frame \"bad-aliases.png\": an alias that is not a name is ignored"));
}

TEST_F(SpriteFrameCacheTest, Format3VerticesBecomeAPolygonInPoints) {
    cache->addSpriteFramesWithFile("format3.plist");
    SpriteFrame* poly = frame("poly.png");
    ASSERT_NE(poly, nullptr);
    ASSERT_TRUE(poly->hasPolygonInfo());
    const PolygonInfo& info = poly->getPolygonInfo();
    ASSERT_EQ(info.getVertCount(), 3u);
    ASSERT_EQ(info.triangles.indexCount, 3);
    // "0 0 10 0 10 10" under a source height of 10 flips to y up.
    const Vec2 positions[] = {Vec2(0, 10), Vec2(10, 10), Vec2(10, 0)};
    // The texture coordinates are the pixel positions (2, 4), (12, 4) and (12, 14) divided by the
    // 64 pixel sheet size. They are not flipped, unlike the vertex positions, where y becomes 10 -
    // y.
    const Tex2F uvs[] = {{2.0f / 64, 4.0f / 64}, {12.0f / 64, 4.0f / 64}, {12.0f / 64, 14.0f / 64}};
    for (int k = 0; k < 3; ++k) {
        const V3F_C4B_T2F& vertex = info.triangles.verts[k];
        EXPECT_FLOAT_EQ(vertex.vertices.x, positions[k].x) << k;
        EXPECT_FLOAT_EQ(vertex.vertices.y, positions[k].y) << k;
        EXPECT_FLOAT_EQ(vertex.texCoords.u, uvs[k].u) << k;
        EXPECT_FLOAT_EQ(vertex.texCoords.v, uvs[k].v) << k;
        EXPECT_EQ(vertex.colors.a, 255);
        EXPECT_EQ(info.triangles.indices[k], k);
    }
    // The polygon's bounds are the 10 x 10 box around its three vertices.
    expectSameRect(info.getRect(), Rect(0, 0, 10, 10));
    EXPECT_FALSE(frame("hero.png")->hasPolygonInfo());
}

TEST_F(SpriteFrameCacheTest, AVertexListUnderScaleTwoHalvesThePositions) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    cache->addSpriteFramesWithFile("format3.plist");
    const PolygonInfo& info = frame("poly.png")->getPolygonInfo();
    ASSERT_EQ(info.getVertCount(), 3u);
    // The first vertex flips from y = 0 to 10 and is then divided by the factor: 10 / 2 = 5. The
    // second vertex's x of 10 becomes 5 in the same way.
    EXPECT_FLOAT_EQ(info.triangles.verts[0].vertices.y, 5.0f);
    EXPECT_FLOAT_EQ(info.triangles.verts[1].vertices.x, 5.0f);
}

TEST_F(SpriteFrameCacheTest, ABadPolygonIsDroppedAndTheFrameKeepsItsQuad) {
    test::LogCapture log;
    cache->addSpriteFramesWithFile("format3.plist");
    cache->addSpriteFramesWithFile("format3-no-size.plist");
    const char* const dropped[] = {
        "index-out-of-range.png", "negative-index.png",       "uv-count.png",     "odd-vertices.png",
        "partial-triangle.png",   "vertices-is-a-number.png", "empty-source.png",
        "sizeless.png",  // the sheet has no metadata size to divide the UVs by
    };
    // Each bad polygon has to leave a usable frame: the frame is found, reports no polygon, keeps
    // its 10 x 10 rect and has its own log line. The trace names the entry that failed.
    for (const char* name : dropped) {
        SCOPED_TRACE(name);
        SpriteFrame* kept = frame(name);
        ASSERT_NE(kept, nullptr);
        EXPECT_FALSE(kept->hasPolygonInfo());
        expectSameRect(kept->getRectInPixels(), Rect(2, 4, 10, 10));
        EXPECT_TRUE(log.contains(std::string("frame \"") + name + "\" keeps its quad"));
    }
    // A malformed anchor is dropped the same way.
    ASSERT_NE(frame("bad-anchor.png"), nullptr);
    // Only the anchor is lost; the frame itself is still in the cache.
    EXPECT_FALSE(frame("bad-anchor.png")->hasAnchorPoint());
    EXPECT_TRUE(log.contains("frame \"bad-anchor.png\" has no anchor"));
}

TEST_F(SpriteFrameCacheTest, TheTextureIsNamedByTheMetadataOrTheSheetsOwnName) {
    // Each row gives the name passed to the loader, a frame to look up and the texture path
    // expected below the sheet folder.
    const struct {
        const char* sheet;
        const char* frame;
        const char* texture;
    } cases[] = {
        {"ui/icons.plist", "icon.png", "ui/icons.png"},
        // "textureFileName" is relative to the sheet's folder.
        {"ui/named.plist", "named.png", "ui/atlas.png"},
        // A name without an extension gets ".png" appended.
        {"ui/plain", "no-extension.png", "ui/plain.png"},
        // A dot in a folder is no extension.
        {"dir.v2/sheet", "dotted-folder.png", "dir.v2/sheet.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        cache->addSpriteFramesWithFile(c.sheet);
        ASSERT_NE(frame(c.frame), nullptr);
        // Without this check two null pointers would compare equal on the next line and a missing
        // texture would pass.
        ASSERT_NE(textureOf(c.texture), nullptr);
        EXPECT_EQ(frame(c.frame)->getTexture(), textureOf(c.texture));
    }
    // The atlas at the top of the folder was never loaded, so the texture in the ui folder was not
    // mistaken for the one of the same name at the root.
    EXPECT_EQ(textureOf("atlas.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TheSheetsPixelFormatAppliesToItsTextureOnly) {
    // The default is set explicitly so that the checks do not depend on what it was before. It
    // also differs from the format the sheet asks for.
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    cache->addSpriteFramesWithFile("pixel-format.plist");
    ASSERT_NE(frame("pf.png"), nullptr);
    EXPECT_EQ(frame("pf.png")->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    // The sheet's format is in force only while its texture is made; the default has to be back
    // afterwards, or the next sheet's texture would take it over.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA8888);

    cache->addSpriteFramesWithFile("format2.plist");
    EXPECT_EQ(frame("two.png")->getTexture()->getPixelFormat(), PixelFormat::RGBA8888);
}

TEST_F(SpriteFrameCacheTest, ASheetIsReadOnceAndTheFirstSheetKeepsAName) {
    cache->addSpriteFramesWithFile("first.plist");
    cache->addSpriteFramesWithFile("second.plist");
    // Both sheets define this name, and the rect from the first has to win. The second sheet still
    // contributes the name that only it has.
    expectSameRect(frame("shared.png")->getRectInPixels(), Rect(0, 0, 4, 4));
    ASSERT_NE(frame("second-only.png"), nullptr);

    // A sheet loaded before is not read again, whatever texture is given.
    SpriteFrame* mine = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1));
    // Adding a frame directly replaces the one stored under that name, unlike loading a sheet. The
    // tiny frame then serves as a marker to look for after the repeated loads.
    cache->addSpriteFrame(mine, "shared.png");
    EXPECT_EQ(frame("shared.png"), mine);
    // The three overloads are each given a sheet that is already loaded, and none of them may
    // disturb the marker.
    cache->addSpriteFramesWithFile("first.plist");
    cache->addSpriteFramesWithFile("first.plist", "atlas.png");
    cache->addSpriteFramesWithFile("first.plist", textureOf("atlas.png"));
    EXPECT_EQ(frame("shared.png"), mine);
    // A null frame is ignored and does not clear the name.
    cache->addSpriteFrame(nullptr, "shared.png");
    EXPECT_EQ(frame("shared.png"), mine);
}

TEST_F(SpriteFrameCacheTest, TheOtherLoadersTakeTheTextureTheyAreGiven) {
    // The given path takes the place of the texture the sheet would otherwise name, which is
    // ui/icons.png.
    cache->addSpriteFramesWithFile("ui/icons.plist", sheets + "ui/atlas.png");
    EXPECT_EQ(frame("icon.png")->getTexture(), textureOf("ui/atlas.png"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("ui/icons.plist"));

    Texture2D* atlas = Director::getInstance()->getTextureCache()->addImage(sheets + "atlas.png");
    cache->addSpriteFramesWithFile("format1.plist", atlas);
    EXPECT_EQ(frame("one.png")->getTexture(), atlas);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("format1.plist"));

    // Text in memory is added and not remembered.
    cache->addSpriteFramesWithFileContent(test::readText(sheets + "format2-binary.plist"), atlas);
    ASSERT_NE(frame("binary.png"), nullptr);
    EXPECT_TRUE(frame("binary.png")->isRotated());
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("format2-binary.plist"));
    // The same contents serve as the list of frames to remove.
    cache->removeSpriteFramesFromFileContent(test::readText(sheets + "format2-binary.plist"));
    EXPECT_EQ(frame("binary.png"), nullptr);

    // A sheet that is not there is not remembered as loaded.
    cache->addSpriteFramesWithFile("no-such-sheet.plist", sheets + "atlas.png");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("no-such-sheet.plist"));
}

TEST_F(SpriteFrameCacheTest, RemovingUnusedFramesKeepsHeldOnesAndForgetsEverySheet) {
    cache->addSpriteFramesWithFile("format2.plist");
    cache->addSpriteFramesWithFile("first.plist");
    SpriteFrame* held = frame("two.png");
    // The test's own reference is what makes this frame count as used; the others are held by the
    // cache alone and go.
    held->retain();

    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(frame("two.png"), held);
    EXPECT_EQ(frame("upright.png"), nullptr);
    EXPECT_EQ(frame("shared.png"), nullptr);
    // Both sheets are forgotten, including the one whose frame survived. Otherwise the next load
    // would be taken as already done and the dropped frames could not come back.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("format2.plist"));
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("first.plist"));

    // Loaded again, the sheet fills in what went and keeps what stayed.
    cache->addSpriteFramesWithFile("format2.plist");
    // The surviving frame keeps its identity, so code holding it and code looking it up still
    // share one object.
    EXPECT_EQ(frame("two.png"), held);
    EXPECT_NE(frame("upright.png"), nullptr);
    held->release();
}

TEST_F(SpriteFrameCacheTest, RemovalByNameAliasFileAndTexture) {
    cache->addSpriteFramesWithFile("format3.plist");
    cache->addSpriteFramesWithFile("ui/icons.plist");

    // An alias removes the frame it names.
    cache->removeSpriteFrameByName("player");
    EXPECT_EQ(frame("hero.png"), nullptr);
    EXPECT_EQ(frame("hero"), nullptr);
    // Removing a single frame is enough for its sheet to stop counting as loaded, which allows a
    // later load to bring the frame back.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("format3.plist"));
    cache->removeSpriteFrameByName("poly.png");
    EXPECT_EQ(frame("poly.png"), nullptr);
    // An empty name is accepted and changes nothing.
    cache->removeSpriteFrameByName("");

    cache->addSpriteFramesWithFile("format2.plist");
    cache->removeSpriteFramesFromFile("format2.plist");
    EXPECT_EQ(frame("two.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("format2.plist"));
    // This frame comes from another sheet on the same atlas, so removal by file has to go by the
    // names in that file and not by texture.
    EXPECT_NE(frame("uv-count.png"), nullptr);

    // Removal by texture takes what is left on the shared atlas, whichever sheet it came from. The
    // icon has a texture of its own and stays.
    cache->removeSpriteFramesFromTexture(textureOf("atlas.png"));
    EXPECT_EQ(frame("uv-count.png"), nullptr);
    EXPECT_NE(frame("icon.png"), nullptr);

    cache->removeSpriteFrames();
    EXPECT_EQ(frame("icon.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("ui/icons.plist"));
}

TEST_F(SpriteFrameCacheTest, ReloadingRebuildsTheSheetsFramesOnItsTexture) {
    // A sheet that was never loaded cannot be reloaded, and the result says so.
    EXPECT_FALSE(cache->reloadTexture("format3.plist"));

    cache->addSpriteFramesWithFile("format3.plist");
    SpriteFrame* before = frame("hero.png");
    // Holding the old frame keeps its address in use, so the later check that the pointers differ
    // cannot be upset by a new frame placed at the same address.
    before->retain();
    EXPECT_TRUE(cache->reloadTexture("format3.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("format3.plist"));

    SpriteFrame* after = frame("hero.png");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    // The texture is looked up again after the reload, so the check is against the one now in the
    // texture cache.
    EXPECT_EQ(after->getTexture(), textureOf("atlas.png"));
    expectSameRect(after->getRectInPixels(), Rect(2, 4, 30, 40));
    EXPECT_TRUE(after->isRotated());
    // Aliases have to be rebuilt along with the frames, or this name would lead to the old frame
    // or to none.
    EXPECT_EQ(frame("player"), after);
    // Rebuilt frames carry no polygon and no anchor.
    EXPECT_FALSE(after->hasAnchorPoint());
    EXPECT_FALSE(frame("poly.png")->hasPolygonInfo());
    before->release();
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesCarryTheInsetsTheirPixelsMark) {
    cache->addSpriteFramesWithFile("ninepatch.plist");
    SpriteFrame* button = frame("button.9.png");
    ASSERT_NE(button, nullptr);
    Texture2D* texture = textureOf("ninepatch.png");
    // The insets are asked of the texture, with the frame as the key. A frame without nine-patch
    // marks gives a zero rect.
    expectSameRect(texture->getSpriteFrameCapInset(button), Rect(4, 3, 4, 6));
    expectSameRect(texture->getSpriteFrameCapInset(frame("plain.png")), Rect::ZERO);

    // A frame that lives on keeps its insets when the cache lets it go.
    button->retain();
    cache->removeSpriteFrames();
    expectSameRect(texture->getSpriteFrameCapInset(button), Rect(4, 3, 4, 6));
    button->release();
}

TEST_F(SpriteFrameCacheTest, HostileEntriesAreSkippedOneByOneWithALogLine) {
    test::LogCapture log;
    cache->addSpriteFramesWithFile("hostile.plist");
    cache->addSpriteFramesWithFile("hostile-format0.plist");

    const char* const skipped[] = {
        "not-a-dictionary.png",
        "missing-frame.png",
        "frame-is-a-number.png",
        "frame-is-a-list.png",
        "frame-too-few-numbers.png",
        "frame-not-numbers.png",
        "frame-empty.png",
        "frame-trailing-text.png",
        "offset-malformed.png",
        "offset-is-a-dictionary.png",
        "rotated-is-a-list.png",
        "negative-origin.png",
        "negative-size.png",
        "negative-source-size.png",
        "huge.png",
        "overflowing.png",
        "outside.png",
        "rotated-outside.png",
        "nan.png",
        "infinite.png",
        "width-is-text.png",
        "width-is-a-flag.png",
        "missing-height.png",
    };
    // Each entry has to be missing from the cache and named in the log, so one bad entry neither
    // gets through nor goes unreported.
    for (const char* name : skipped) {
        SCOPED_TRACE(name);
        EXPECT_EQ(frame(name), nullptr);
        EXPECT_TRUE(log.contains(std::string("frame \"") + name + "\" is skipped"));
    }
    // A sound entry among the bad ones is still added, so the loader goes on after a skip and does
    // not give up on the sheet.
    ASSERT_NE(frame("good.png"), nullptr);
    expectSameRect(frame("good.png")->getRectInPixels(), Rect(0, 0, 8, 8));
    SpriteFrame* good0 = frame("good0.png");
    ASSERT_NE(good0, nullptr);
    // The expected width is 2 to the power 31, one more than a signed 32-bit integer can hold. The
    // magnitude therefore has to be taken in a wider type, or it would overflow and could stay
    // negative.
    EXPECT_FLOAT_EQ(good0->getOriginalSizeInPixels().width, 2147483648.0f);
    EXPECT_GE(good0->getOriginalSizeInPixels().height, 0.0f);
    // Skipped entries do not keep the sheet from counting as loaded.
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("hostile.plist"));
}

TEST_F(SpriteFrameCacheTest, HostileSheetsAddNothing) {
    const struct {
        const char* sheet;
        const char* frame;
        const char* logged;  // null: the sheet is refused without a word
    } cases[] = {
        {"unknown-format.plist", "future.png", "format 7 is not known, the sheet is skipped"},
        {"format-is-a-list.plist", "listed.png", "\"format\" is of the wrong kind, the sheet is skipped"},
        {"metadata-is-text.plist", "texty.png", "\"metadata\" is not a dictionary, the sheet is skipped"},
        {"frames-is-a-list.plist", "two.png", "\"frames\" is not a dictionary, the sheet is skipped"},
        {"no-frames.plist", "two.png", nullptr},
        {"missing-texture.plist", "lost.png", nullptr},
        {"no-such-sheet.plist", "two.png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        // A fresh capture for each sheet keeps an earlier sheet's message from satisfying or
        // spoiling this one's check.
        test::LogCapture log;
        cache->addSpriteFramesWithFile(c.sheet);
        EXPECT_EQ(frame(c.frame), nullptr);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            // For these rows the cache must add no line under its own name.
            EXPECT_FALSE(log.contains("SpriteFrameCache"));
        }
    }

    // A valid texture is supplied so that the text alone can be the reason for adding nothing.
    Texture2D* atlas = Director::getInstance()->getTextureCache()->addImage(sheets + "atlas.png");
    // The three texts fail at different depths: nothing at all, no property list, and a
    // well-formed list whose frames entry is a string. Removal is given the same texts and has to
    // cope with them too.
    for (const std::string& text :
         {std::string(), std::string("not a property list"),
          std::string("<plist><dict><key>frames</key><string>x</string></dict></plist>")}) {
        cache->addSpriteFramesWithFileContent(text, atlas);
        cache->removeSpriteFramesFromFileContent(text);
    }
    // The reverse case: the sheet is good, but with a null texture no frame may be made from it.
    cache->addSpriteFramesWithFileContent(test::readText(sheets + "format2.plist"), nullptr);
    EXPECT_EQ(frame("two.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TheDirectorPurgesUnusedFramesAndTearsTheCacheDown) {
    // The fixture's cache is ended before the director is started afresh, and a new one is fetched
    // below once the search path is set again.
    SpriteFrameCache::destroyInstance();
    // The director's reset also ends the file utilities and their paths.
    Director* director = test::startHeadlessDirector(Size(960, 640));
    FileUtils::getInstance()->setSearchPaths({sheets});
    cache = SpriteFrameCache::getInstance();
    const std::vector<std::string> steps = director->getCacheTeardownSteps().names();
    // Gives an iterator into the list of steps, or its end when the name is absent.
    const auto at = [&](const std::string& name) { return std::find(steps.begin(), steps.end(), name); };
    // This has to be asserted first, since stepping past the end iterator on the next line would
    // be undefined.
    ASSERT_NE(at(SpriteFrameCache::kCacheStep), steps.end());
    // The frame cache is torn down directly before the program cache, with no step between them.
    EXPECT_EQ(at(SpriteFrameCache::kCacheStep) + 1, at(Director::kProgramCacheStep));

    cache->addSpriteFramesWithFile("format2.plist");
    // Nothing but the cache holds these frames, so the purge drops them all.
    director->purgeCachedData();
    EXPECT_EQ(frame("two.png"), nullptr);

    cache->addSpriteFramesWithFile("format2.plist");
    // Shutting down ends the cache, so the old pointer must not be used again. The new instance
    // fetched below has to start empty, and it also gives TearDown a live cache to end.
    test::shutDownDirector();
    FileUtils::getInstance()->setSearchPaths({sheets});
    cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(frame("two.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("format2.plist"));
}

}  // namespace
}  // namespace lark

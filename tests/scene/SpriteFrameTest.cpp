// Sprite frames: points beside pixels under a content scale factor, the
// "not set" anchor and centre, file-named frames, clones.
#include <gtest/gtest.h>

#include <string>

#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Checks that SpriteFrame converts rectangles, offsets and sizes between points and pixels, and
// how it holds, loads and clones its texture. The fixture sets the shared Director's content scale
// factor to 2, so mixing up the two units changes the numbers a test sees, and TearDown puts it
// back to 1. Tests that need a texture in hand use the fixture's 2 x 2 one; those for file-named
// frames give a path, and a successful load ends up in the Director's texture cache.
class SpriteFrameTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it is checked again
        // here.
        if (IsSkipped()) return;
        test::useDriverCapabilities();
        Director::getInstance()->setContentScaleFactor(2.0f);
        texture = new Texture2D();
        const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        // 2 x 2 texels of 4 bytes make the 16 bytes. A fatal failure here skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    }

    void TearDown() override {
        // Null when SetUp returned early; otherwise this drops the reference that came with new.
        if (texture != nullptr) texture->release();
        Director::getInstance()->setContentScaleFactor(1.0f);
        test::GLTest::TearDown();
    }

    // A 2 x 2 PNG in a temporary directory.
    std::string writePng(const test::TempDir& dir) {
        Image image;
        const unsigned char pixels[16] = {};
        // EXPECT, because the ASSERT macros return void and cannot be used in a function that
        // returns a string.
        EXPECT_TRUE(image.initWithRawData(pixels, sizeof(pixels), 2, 2, 8));
        const std::string path = dir.file("frame.png");
        EXPECT_TRUE(image.saveToFile(path, false));
        return path;
    }

    Texture2D* texture = nullptr;
};

void expectRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

TEST_F(SpriteFrameTest, PointFactoriesStorePixelsTimesTheScale) {
    // The rectangle reaches far beyond the 2 x 2 texture and still comes back whole: it is not
    // clamped.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(10, 20, 30, 40));
    ASSERT_NE(frame, nullptr);
    expectRect(frame->getRectInPixels(), 20, 40, 60, 80);
    expectRect(frame->getRect(), 10, 20, 30, 40);
    EXPECT_FLOAT_EQ(frame->getOriginalSize().width, 30);
    EXPECT_FLOAT_EQ(frame->getOriginalSize().height, 40);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, 60);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, 80);
    EXPECT_EQ(frame->getTexture(), texture);
}

TEST_F(SpriteFrameTest, PixelFactoriesStorePointsDividedByTheScale) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(20, 40, 60, 80), true, Vec2(4, -6), Size(100, 120));
    expectRect(frame->getRect(), 10, 20, 30, 40);
    EXPECT_TRUE(frame->isRotated());
    EXPECT_FLOAT_EQ(frame->getOffset().x, 2);
    EXPECT_FLOAT_EQ(frame->getOffset().y, -3);
    EXPECT_FLOAT_EQ(frame->getOriginalSize().width, 50);

    // A setter in one unit must refresh the other: points (1, 2, 3, 4) become pixels (2, 4, 6, 8).
    frame->setRect(Rect(1, 2, 3, 4));
    expectRect(frame->getRectInPixels(), 2, 4, 6, 8);
    frame->setOffsetInPixels(Vec2(8, 8));
    EXPECT_FLOAT_EQ(frame->getOffset().x, 4);
    frame->setCenterRectInPixels(Rect(2, 2, 4, 4));
    expectRect(frame->getCenterRect(), 1, 1, 2, 2);
}

TEST_F(SpriteFrameTest, AnchorAndCentreStartUnset) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1));
    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());
    // Zero is a valid anchor, so "not set" has to be distinguishable from (0, 0).
    frame->setAnchorPoint(Vec2::ZERO);
    EXPECT_TRUE(frame->hasAnchorPoint());

    SpriteFrame* copy = frame->clone();
    // The anchor is not carried over, although the source frame has one by now.
    EXPECT_FALSE(copy->hasAnchorPoint());
    EXPECT_EQ(copy->getTexture(), texture);
    expectRect(copy->getRectInPixels(), 0, 0, 2, 2);
}

TEST_F(SpriteFrameTest, CloneCopiesThePolygonDeeply) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1));
    V3F_C4B_T2F_Quad quad{};
    // The bottom-left corner stays at zero from the initialiser, which gives a unit square: two
    // triangles of area 0.5.
    quad.tr.vertices = Vec3(1, 1, 0);
    quad.tl.vertices = Vec3(0, 1, 0);
    quad.br.vertices = Vec3(1, 0, 0);
    PolygonInfo info;
    info.setQuad(&quad);
    frame->setPolygonInfo(info);
    ASSERT_TRUE(frame->hasPolygonInfo());

    SpriteFrame* copy = frame->clone();
    ASSERT_TRUE(copy->hasPolygonInfo());
    // Compares the addresses, since shared vertices would also have equal values.
    EXPECT_NE(copy->getPolygonInfo().triangles.verts, frame->getPolygonInfo().triangles.verts);
    EXPECT_FLOAT_EQ(copy->getPolygonInfo().getArea(), 1.0f);
}

TEST_F(SpriteFrameTest, MissingFiles) {
    // The form in points returns a frame even for a missing file; the failure shows only in the
    // null texture and the empty filename.
    SpriteFrame* points = SpriteFrame::create("no/such/file.png", Rect(0, 0, 4, 4));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->getTexture(), nullptr);
    EXPECT_TRUE(points->getTextureFilename().empty());
    // The form in pixels, with offset and original size, returns null instead.
    EXPECT_EQ(SpriteFrame::create("no/such/file.png", Rect(0, 0, 4, 4), false, Vec2::ZERO, Size(4, 4)),
              nullptr);
}

TEST_F(SpriteFrameTest, FileNamedFramesLoadThroughTheCacheAndKeepTheirFileWhenCloned) {
    test::TempDir dir;
    const std::string path = writePng(dir);
    SpriteFrame* frame = SpriteFrame::create(path, Rect(0, 0, 1, 1));
    Texture2D* loaded = frame->getTexture();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(path), loaded);
    EXPECT_EQ(frame->clone()->getTexture(), loaded);

    // A frame that held a texture gives it back when it turns to a file.
    texture->retain();
    // Taken after the extra retain, so the checks below measure only what the frame adds and gives
    // back.
    const unsigned before = texture->getReferenceCount();
    SpriteFrame* held = SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1));
    EXPECT_EQ(texture->getReferenceCount(), before + 1);
    ASSERT_TRUE(held->initWithTextureFilename(path, Rect(0, 0, 1, 1)));
    EXPECT_EQ(texture->getReferenceCount(), before);
    texture->release();
    // The cache belongs to the shared Director, so the entry made by this test is removed.
    Director::getInstance()->getTextureCache()->removeTextureForKey(path);
}

}  // namespace
}  // namespace lark

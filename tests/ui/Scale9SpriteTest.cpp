// Nine-slice sprites without reading pixels: insets from zero, trimmed and
// out-of-range cap insets, rendering types and states, nine-patch images,
// dropping the image, copies, and refused or hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/Scale9TestSupport.h"

namespace lark {
namespace {

using test::LogCapture;
using ui::Scale9Sprite;

using Scale9SpriteTest = test::Scale9GLTest;

// These sit at namespace scope as constants so that the captureless lambdas in the hostile-value
// table can name them and still convert to plain function pointers.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

::testing::AssertionResult rectIs(const Rect& actual, const Rect& expected) {
    // The tolerance absorbs rounding in inset arithmetic. A NaN in either rect fails the check,
    // because a comparison with NaN is false, and so does an infinity on both sides, because their
    // difference is NaN.
    const float tolerance = 1e-3f;
    if (std::fabs(actual.origin.x - expected.origin.x) <= tolerance &&
        std::fabs(actual.origin.y - expected.origin.y) <= tolerance &&
        std::fabs(actual.size.width - expected.size.width) <= tolerance &&
        std::fabs(actual.size.height - expected.size.height) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.origin.x << ", " << actual.origin.y << ", " << actual.size.width << ", "
           << actual.size.height << "), expected (" << expected.origin.x << ", " << expected.origin.y << ", "
           << expected.size.width << ", " << expected.size.height << ")";
}

// Left, top, right, bottom as stored.
::testing::AssertionResult insetsAre(const Scale9Sprite* sprite, float left, float top, float right,
                                     float bottom) {
    // The four insets travel in a Rect purely to reuse the comparison: left and top sit in the
    // origin, right in the width and bottom in the height. A failure message therefore lists them
    // in that order and must not be read as a position and a size.
    const Rect stored(sprite->getInsetLeft(), sprite->getInsetTop(), sprite->getInsetRight(),
                      sprite->getInsetBottom());
    return rectIs(stored, Rect(left, top, right, bottom)) << " (left, top, right, bottom)";
}

// Every quad the sprite draws is upright (left before right, bottom below
// top), finite and inside its content box.
::testing::AssertionResult quadsUprightInside(const Scale9Sprite* sprite) {
    // The vertices are checked against the content size, not the image size, so a sprite stretched
    // to 150 x 100 may use all of that box. A sprite with no vertices passes, which the tests with
    // empty images rely on.
    const TrianglesCommand::Triangles& triangles = sprite->getPolygonInfo().triangles;
    const Size& box = sprite->getContentSize();
    const float slack = 1e-3f;
    // A NaN coordinate already fails the range comparisons. The finite check adds the case where
    // the box itself has become infinite, when an infinite vertex would otherwise count as inside.
    auto inside = [&](const Vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && v.x >= -slack && v.y >= -slack &&
               v.x <= box.width + slack && v.y <= box.height + slack;
    };
    // Vertices are taken four at a time as one quad, and a remainder of fewer than four is not
    // looked at. This suits sliced and plain quads, not an arbitrary polygon mesh.
    for (int32_t i = 0; i + 3 < triangles.vertCount; i += 4) {
        const auto* quad = reinterpret_cast<const V3F_C4B_T2F_Quad*>(triangles.verts + i);
        if (!inside(quad->bl.vertices) || !inside(quad->br.vertices) || !inside(quad->tl.vertices) ||
            !inside(quad->tr.vertices)) {
            return ::testing::AssertionFailure()
                   << "quad " << i / 4 << " leaves the " << box.width << " x " << box.height << " box";
        }
        // Equal edges are accepted, since an empty centre or a zero inset gives quads with no
        // width or height. What fails is a right edge left of the left one, or a top edge below
        // the bottom one, by more than the slack.
        if (quad->bl.vertices.x > quad->br.vertices.x + slack ||
            quad->bl.vertices.y > quad->tl.vertices.y + slack) {
            return ::testing::AssertionFailure() << "quad " << i / 4 << " is inverted";
        }
    }
    return ::testing::AssertionSuccess();
}

// Programs are compared by address, so a test that uses this checks that a sprite draws with the
// very program the cache holds under that name.
GLProgram* cachedProgram(const char* name) {
    return GLProgramCache::getInstance()->getGLProgram(name);
}

// With no insets given, the image is cut in thirds: 90 / 3 = 30 across and 60 / 3 = 20 down. The
// centre starts at (30, 20) with size 30 x 20, which leaves 90 - 30 - 30 = 30 on the right and 60
// - 20 - 20 = 20 at the bottom. Loading from a frame and loading from a sprite must agree.
TEST_F(Scale9SpriteTest, ZeroInsetsOn90By60GiveTheCentre30_20_30_20) {
    Texture2D* texture = makeTexture(90, 60);
    Scale9Sprite* fromFrame =
        Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 90, 60)));
    // A zero rect takes the whole texture, untrimmed.
    Scale9Sprite* fromSprite = Scale9Sprite::create();
    ASSERT_NE(fromSprite, nullptr);
    ASSERT_TRUE(fromSprite->init(Sprite::createWithTexture(texture), Rect::ZERO, Rect::ZERO));
    for (Scale9Sprite* sprite : {fromFrame, fromSprite}) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(insetsAre(sprite, 30, 20, 30, 20));
        EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(30, 20, 30, 20)));
        EXPECT_TRUE(sprite->getOriginalSize().equals(Size(90, 60)));
        EXPECT_TRUE(sprite->getPreferredSize().equals(Size(90, 60)));
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
        EXPECT_TRUE(sprite->isScale9Enabled());
        EXPECT_EQ(sprite->getState(), Scale9Sprite::State::NORMAL);
        EXPECT_EQ(sprite->getSprite(), sprite);
    }
}

// Cap insets are given in the untrimmed 90 x 60 image, while the centre is in the trimmed 80 x 50
// one. The left margin is (90 - 80) / 2 + 2 = 7. The top margin is (60 - 50) / 2 + 3 = 8, since
// the offset's y points up and rects count from the top. The default centre thus moves from (30,
// 20) to (23, 12).
TEST_F(Scale9SpriteTest, ATrimmedFrameShiftsTheCentreByItsMarginsAndClipsIt) {
    // 80 x 50 of a 90 x 60 image, its centre (2, -3) from the image's.
    Texture2D* texture = makeTexture(80, 50);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 80, 50), false, Vec2(2, -3), Size(90, 60));
    struct Case {
        Rect capInsets;
        Rect centre;
    };
    // The second row spans 2 to 88 across, which becomes -5 to 81 and is clipped to 0 to 80. The
    // third lands wholly inside at (80 - 7, 50 - 8) = (73, 42). The fourth would start at 81, past
    // the right edge, and at 50, on the bottom edge, so nothing of it is left and its centre is
    // empty at the corner (80, 50).
    const Case cases[] = {
        {Rect::ZERO, Rect(23, 12, 30, 20)},
        {Rect(2, 2, 86, 56), Rect(0, 0, 80, 50)},
        {Rect(80, 50, 5, 5), Rect(73, 42, 5, 5)},
        {Rect(88, 58, 1, 1), Rect(80, 50, 0, 0)},
    };
    for (const Case& c : cases) {
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame, c.capInsets);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(rectIs(sprite->getCapInsets(), c.centre));
        // A size unlike the image's makes the slices stretch, so that a wrongly clipped centre
        // would show up as inverted or escaping quads.
        sprite->setPreferredSize(Size(120, 90));
        EXPECT_TRUE(quadsUprightInside(sprite));
    }
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    // Trimming changes the centre that is drawn, not the stored insets, which still describe the
    // full 90 x 60 image.
    EXPECT_TRUE(insetsAre(sprite, 30, 20, 30, 20));
    EXPECT_TRUE(sprite->getOriginalSize().equals(Size(90, 60)));
}

TEST_F(Scale9SpriteTest, CapInsetsBeyondTheImageAreCorrected) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(100, 50), Rect(0, 0, 100, 50)));
    ASSERT_NE(sprite, nullptr);
    sprite->setCapInsets(Rect(200, 10, 20, 20));
    // A left edge at 200 lies outside the 100 wide image, so the left inset falls back to 0 while
    // the width of 20 is kept: 100 - 0 - 20 = 80 on the right. The vertical values fit and are
    // used as given, with 50 - 10 - 20 = 20 at the bottom.
    EXPECT_TRUE(insetsAre(sprite, 0, 10, 80, 20));
    sprite->setCapInsets(Rect(10, 10, 150, 20));
    // Here the left edge fits but a width of 150 does not. The left inset of 10 stays and the
    // centre shrinks to one unit, hence 100 - 10 - 1 = 89 on the right.
    EXPECT_TRUE(insetsAre(sprite, 10, 10, 89, 20));
}

TEST_F(Scale9SpriteTest, BadInsetsGiveAnEmptyCentreNeverInvertedGeometry) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(90, 60), Rect(0, 0, 90, 60)));
    ASSERT_NE(sprite, nullptr);
    sprite->setPreferredSize(Size(150, 100));
    // The rows cover a negative size, a negative origin, a rect ending exactly at the image's
    // corner, one starting just inside and running far past it, and one that is negative
    // throughout. The exact correction is left open: the centre must have no negative size and
    // must end within 90 x 60.
    const Rect cases[] = {Rect(10, 10, -5, -5), Rect(-20, -20, 10, 10), Rect(80, 50, 10, 10),
                          Rect(89, 59, 90, 60), Rect(-90, -60, -1, -1)};
    for (const Rect& capInsets : cases) {
        SCOPED_TRACE(std::to_string(capInsets.origin.x) + ", " + std::to_string(capInsets.size.width));
        // One sprite takes the rows in turn, so each rect is also applied on top of whatever the
        // previous one left behind.
        sprite->setCapInsets(capInsets);
        const Rect centre = sprite->getCapInsets();
        EXPECT_GE(centre.size.width, 0.0f);
        EXPECT_GE(centre.size.height, 0.0f);
        EXPECT_LE(centre.getMaxX(), 90.0f + 1e-3f);
        EXPECT_LE(centre.getMaxY(), 60.0f + 1e-3f);
        EXPECT_TRUE(quadsUprightInside(sprite));
    }
}

// The insets are kept apart from the way of drawing: simple drawing uses the whole image as one
// quad, yet the stored values can still be changed and take effect when slicing returns.
TEST_F(Scale9SpriteTest, InsetsSurviveSimpleDrawingAndComeBackWithSlicing) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(90, 60), Rect(0, 0, 90, 60)));
    ASSERT_NE(sprite, nullptr);
    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_FALSE(sprite->isScale9Enabled());
    // Changing an inset while drawing simply must store it without turning slicing back on. The
    // normalized centre therefore stays the whole image, (0, 0, 1, 1).
    sprite->setInsetLeft(5);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 5.0f);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_TRUE(rectIs(sprite->getCenterRectNormalized(), Rect(0, 0, 1, 1)));

    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    // The new left inset of 5 joins the untouched right inset of 30, so the centre is 90 - 5 - 30
    // = 55 wide and starts at 5.
    EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(5, 20, 55, 20)));

    // The switch that also stops stretching.
    sprite->setScale9Enabled(false);
    EXPECT_FALSE(sprite->isStrechEnabled());
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    // Enabling restores both things that disabling took away, slicing and stretching, and the
    // inset set earlier survives this second round trip too.
    sprite->setScale9Enabled(true);
    EXPECT_TRUE(sprite->isStrechEnabled());
    EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(5, 20, 55, 20)));
}

TEST_F(Scale9SpriteTest, APolygonSpriteIgnoresTheRenderingTypeSwitches) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(30, 30), Rect(0, 0, 30, 30)));
    ASSERT_NE(sprite, nullptr);
    // The quad is copied into a local that outlives the calls using its address, so the mesh is
    // not built straight from the sprite's own geometry while that is being replaced.
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    PolygonInfo mesh;
    mesh.setQuad(&quad);
    sprite->setPolygonInfo(mesh);
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    // Once a mesh has put the sprite in polygon mode, the switches must leave the flags alone as
    // well as the mode. Otherwise the getters would report simple drawing for a sprite that still
    // draws its mesh.
    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    EXPECT_EQ(sprite->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
    sprite->setScale9Enabled(false);
    EXPECT_TRUE(sprite->isScale9Enabled());
    EXPECT_TRUE(sprite->isStrechEnabled());
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
}

TEST_F(Scale9SpriteTest, TheStateChoosesTheProgramAndACopyDrawsWithItsState) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(30, 30), Rect(0, 0, 30, 30)));
    ASSERT_NE(sprite, nullptr);
    GLProgram* normal = cachedProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgram* gray = cachedProgram(GLProgram::SHADER_UI_GRAY_SCALE);
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), normal);
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), gray);

    // The copy starts as a blank sprite in the normal state, so gray can have come from the model
    // alone.
    Scale9Sprite* copy = Scale9Sprite::create();
    sprite->copyTo(copy);
    EXPECT_EQ(copy->getState(), Scale9Sprite::State::GRAY);
    EXPECT_EQ(copy->getGLProgramState()->getGLProgram(), gray);

    sprite->setState(Scale9Sprite::State::NORMAL);
    EXPECT_EQ(sprite->getGLProgramState()->getGLProgram(), normal);
    // The same copy is used again while it is still gray, which shows that copying also takes a
    // state back to normal and does not just add the gray program.
    sprite->copyTo(copy);
    EXPECT_EQ(copy->getGLProgramState()->getGLProgram(), normal);
}

// The model uses a trimmed frame and values that differ from a new sprite's defaults, so a
// property that copying skips shows up as a mismatch.
TEST_F(Scale9SpriteTest, ACopyShowsWhatItsModelShows) {
    Texture2D* texture = makeTexture(80, 50);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 80, 50), false, Vec2(2, -3), Size(90, 60));
    Scale9Sprite* model = Scale9Sprite::createWithSpriteFrame(frame, Rect(20, 15, 40, 25));
    ASSERT_NE(model, nullptr);
    model->setPreferredSize(Size(120, 70));
    model->setPosition(Vec2(7, 9));
    model->setScaleX(2);
    model->setRotation(30);
    model->setColor(Color3B(10, 20, 30));
    model->setOpacity(99);

    struct Case {
        const char* what;
        Scale9Sprite::RenderingType type;
        bool stretch;
    };
    for (const Case& c : {Case{"sliced", Scale9Sprite::RenderingType::SLICE, true},
                          Case{"simple, stretched", Scale9Sprite::RenderingType::SIMPLE, true},
                          Case{"simple, unstretched", Scale9Sprite::RenderingType::SIMPLE, false}}) {
        SCOPED_TRACE(c.what);
        model->setRenderingType(c.type);
        model->setStrechEnabled(c.stretch);
        // A new copy for each row keeps the type and stretching of an earlier row from hiding a
        // flag that was not carried over.
        Scale9Sprite* copy = Scale9Sprite::create();
        model->copyTo(copy);
        EXPECT_EQ(copy->getTexture(), texture);
        EXPECT_TRUE(insetsAre(copy, model->getInsetLeft(), model->getInsetTop(), model->getInsetRight(),
                              model->getInsetBottom()));
        EXPECT_TRUE(rectIs(copy->getCapInsets(), model->getCapInsets()));
        EXPECT_EQ(copy->getRenderingType(), c.type);
        EXPECT_EQ(copy->isStrechEnabled(), c.stretch);
        // The preferred size of 120 x 70 is expected even for the unstretched row: turning
        // stretching off must not make the copy fall back to its image's size.
        EXPECT_TRUE(copy->getContentSize().equals(Size(120, 70)));
        EXPECT_TRUE(copy->getOriginalSize().equals(Size(90, 60)));
        EXPECT_TRUE(copy->getPosition().equals(Vec2(7, 9)));
        EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(copy->getRotation(), 30.0f);
        EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
        EXPECT_EQ(copy->getOpacity(), 99);
        // Sliced again, the copy's insets are the model's.
        copy->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        // The given rect (20, 15, 40, 25) loses the frame's margins of 7 and 8, giving (13, 7, 40,
        // 25). Slicing again shows that the simple copies kept real insets too, not just the
        // whole-image centre they draw with.
        EXPECT_TRUE(rectIs(copy->getCapInsets(), Rect(13, 7, 40, 25)));
    }

    // Capturing starts after the loop, so the line looked for must come from the null target and
    // not from an ordinary copy.
    LogCapture log;
    model->copyTo(nullptr);
    EXPECT_TRUE(log.contains("Scale9Sprite::copyTo"));
    model->copyTo(model);
    EXPECT_EQ(model->getTexture(), texture);
}

TEST_F(Scale9SpriteTest, ANinePatchImageGivesItsInsetsOnceAndCutsItsBorderOnce) {
    Scale9Sprite* sprite = Scale9Sprite::create(test::fixturePath("ui/nine-cells.9.png"));
    ASSERT_NE(sprite, nullptr);
    // A nine-patch image holds its markers in a border one pixel wide, so the visible region
    // starts at (1, 1). Cutting that border a second time would give (2, 2, 28, 28), which the
    // later checks on the copy and the resized sprite would catch.
    const Rect shown(1, 1, 30, 30);
    EXPECT_TRUE(rectIs(sprite->getTextureRect(), shown));
    EXPECT_TRUE(insetsAre(sprite, 10, 10, 10, 10));
    // Given insets lose to the file's own.
    ASSERT_TRUE(sprite->initWithFile(Rect(3, 3, 3, 3), test::fixturePath("ui/nine-cells.9.png")));
    EXPECT_TRUE(insetsAre(sprite, 10, 10, 10, 10));

    // A copy and a resized sprite show the same region: the border is not
    // cut a second time.
    Scale9Sprite* copy = Scale9Sprite::create();
    sprite->copyTo(copy);
    EXPECT_TRUE(rectIs(copy->getTextureRect(), shown));
    EXPECT_TRUE(insetsAre(copy, 10, 10, 10, 10));
    // On the 30 x 30 region the rect passed here would mean insets of 5 on each side. The file's
    // insets of 10 win, as they do when loading.
    Scale9Sprite* resized = sprite->resizableSpriteWithCapInsets(Rect(5, 5, 20, 20));
    ASSERT_NE(resized, nullptr);
    EXPECT_TRUE(rectIs(resized->getTextureRect(), shown));
    EXPECT_TRUE(insetsAre(resized, 10, 10, 10, 10));
    EXPECT_TRUE(resized->getOriginalSize().equals(Size(30, 30)));
}

TEST_F(Scale9SpriteTest, ReloadingAPlainImageAfterANinePatchTakesTheGivenInsets) {
    Scale9Sprite* sprite = Scale9Sprite::create(test::fixturePath("ui/nine-cells.9.png"));
    ASSERT_NE(sprite, nullptr);
    // The second load must forget that the first image was a nine-patch. The insets then follow
    // from the given rect on the 30 x 30 picture: 30 - 5 - 20 = 5 on the right and 30 - 6 - 18 = 6
    // at the bottom.
    ASSERT_TRUE(sprite->initWithFile(Rect(5, 6, 20, 18), test::fixturePath("ui/nine-cells.png")));
    EXPECT_TRUE(rectIs(sprite->getTextureRect(), Rect(0, 0, 30, 30)));
    EXPECT_TRUE(insetsAre(sprite, 5, 6, 5, 6));
    EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(5, 6, 20, 18)));

    // Other ways of giving a new image take the given insets too.
    Texture2D* texture = makeTexture(90, 60);
    Sprite* source = Sprite::createWithTexture(texture);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // The nine-patch is loaded again on every pass, because the previous way has already
        // replaced it, and each way has to be tried against a sprite that holds a file's own
        // insets.
        ASSERT_TRUE(sprite->initWithFile(test::fixturePath("ui/nine-cells.9.png")));
        if (way == 0) {
            sprite->setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 90, 60)),
                                   Rect(7, 8, 9, 10));
        } else if (way == 1) {
            ASSERT_TRUE(sprite->updateWithSprite(source, Rect(0, 0, 90, 60), false, Rect(7, 8, 9, 10)));
        } else {
            // A null sprite is accepted here, unlike in updateWithSprite: init still succeeds and
            // takes the region and the cap insets.
            ASSERT_TRUE(sprite->init(nullptr, Rect(0, 0, 90, 60), Rect(7, 8, 9, 10)));
        }
        EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(7, 8, 9, 10)));
    }
}

TEST_F(Scale9SpriteTest, AFailedLoadKeepsImageAndInsets) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(5, 6, 20, 18), test::fixturePath("ui/nine-cells.png"));
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    LogCapture log;
    // The rect passed to the failing calls differs from the one in use. Had it been stored before
    // the load was known to work, the insets on the 30 x 30 picture would read 1, 1, 28, 28
    // instead of 5, 6, 5, 6.
    EXPECT_FALSE(sprite->initWithFile(Rect(1, 1, 1, 1), "no-such-image.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no-such-frame", Rect(1, 1, 1, 1)));
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr, Rect(1, 1, 1, 1)));
    EXPECT_TRUE(log.contains("Scale9Sprite::initWithFile"));
    EXPECT_TRUE(log.contains("Scale9Sprite::initWithSpriteFrameName"));
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_TRUE(insetsAre(sprite, 5, 6, 5, 6));
}

TEST_F(Scale9SpriteTest, ResetRenderDropsTheTextureAndFrameButKeepsTheInsets) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(5, 6, 20, 18), test::fixturePath("ui/nine-cells.png"));
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    // The count is taken while the sprite shows the texture, so a drop of exactly one means that
    // the sprite let go of all it held and released nothing twice. Reading it afterwards needs
    // another owner to keep the texture alive, here the texture cache.
    const uint32_t held = texture->getReferenceCount();
    sprite->resetRender();
    // This asks just that the old texture is gone and leaves open what the sprite reports in its
    // place.
    EXPECT_NE(sprite->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), held - 1);
    EXPECT_TRUE(sprite->getContentSize().equals(Size::ZERO));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect::ZERO));
    EXPECT_TRUE(insetsAre(sprite, 5, 6, 5, 6));
    // A copy of the dropped image is empty too.
    Scale9Sprite* copy = Scale9Sprite::create(test::fixturePath("ui/nine-cells.png"));
    ASSERT_NE(copy, nullptr);
    sprite->copyTo(copy);
    EXPECT_NE(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getTextureRect().equals(Rect::ZERO));
}

TEST_F(Scale9SpriteTest, HostileValuesAreRefusedWithALogLine) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTexture(90, 60), Rect(0, 0, 90, 60)));
    ASSERT_NE(sprite, nullptr);
    // The size differs from the image's 90 x 60, so a refused call that quietly reset the sprite
    // to its original size would be noticed.
    sprite->setPreferredSize(Size(100, 80));
    struct Case {
        const char* what;
        void (*act)(Scale9Sprite*);
        const char* logged;
    };
    // Each row gives a call to make and the method name expected in the log. The casts produce
    // enum values that no enumerator has, and the last two rows also check the returned false
    // inside the lambda.
    const Case cases[] = {
        {"NaN cap insets", [](Scale9Sprite* s) { s->setCapInsets(Rect(kNaN, 1, 1, 1)); }, "setCapInsets"},
        {"infinite cap insets", [](Scale9Sprite* s) { s->setCapInsets(Rect(1, 1, kInfinity, 1)); },
         "setCapInsets"},
        {"NaN inset", [](Scale9Sprite* s) { s->setInsetLeft(kNaN); }, "setInsetLeft"},
        {"negative inset", [](Scale9Sprite* s) { s->setInsetTop(-5); }, "setInsetTop"},
        {"infinite inset", [](Scale9Sprite* s) { s->setInsetRight(kInfinity); }, "setInsetRight"},
        {"negative bottom", [](Scale9Sprite* s) { s->setInsetBottom(-kInfinity); }, "setInsetBottom"},
        {"NaN size", [](Scale9Sprite* s) { s->setPreferredSize(Size(kNaN, 10)); }, "setPreferredSize"},
        {"negative size", [](Scale9Sprite* s) { s->setPreferredSize(Size(10, -1)); }, "setPreferredSize"},
        {"unknown type",
         [](Scale9Sprite* s) { s->setRenderingType(static_cast<Scale9Sprite::RenderingType>(7)); },
         "setRenderingType"},
        {"unknown state", [](Scale9Sprite* s) { s->setState(static_cast<Scale9Sprite::State>(-1)); },
         "setState"},
        {"no frame", [](Scale9Sprite* s) { s->setSpriteFrame(nullptr, Rect(1, 1, 1, 1)); }, "setSpriteFrame"},
        {"no sprite",
         [](Scale9Sprite* s) {
             EXPECT_FALSE(s->updateWithSprite(nullptr, Rect(0, 0, 9, 9), false, Rect::ZERO));
         },
         "updateWithSprite"},
        {"no batch node",
         [](Scale9Sprite* s) { EXPECT_FALSE(s->initFromBatchNode(nullptr, Rect(0, 0, 9, 9), Rect::ZERO)); },
         "initFromBatchNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row keeps a message from an earlier row from satisfying this one.
        // The sprite is shared, and its full state is checked after every call, so damage is
        // reported under the row that caused it.
        LogCapture log;
        c.act(sprite);
        EXPECT_TRUE(log.contains(std::string("Scale9Sprite::") + c.logged)) << log.last();
        EXPECT_TRUE(insetsAre(sprite, 30, 20, 30, 20));
        EXPECT_TRUE(rectIs(sprite->getCapInsets(), Rect(30, 20, 30, 20)));
        EXPECT_TRUE(sprite->getPreferredSize().equals(Size(100, 80)));
        EXPECT_EQ(sprite->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
        EXPECT_EQ(sprite->getState(), Scale9Sprite::State::NORMAL);
        EXPECT_TRUE(quadsUprightInside(sprite));
    }
}

TEST_F(Scale9SpriteTest, FactoriesReturnNullForWhatCannotLoad) {
    LogCapture log;
    EXPECT_EQ(Scale9Sprite::create("no-such-image.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::create(""), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame", Rect(1, 1, 1, 1)), nullptr);
    // The capture gathers messages from the whole test, so this check has to come before the next
    // call: the one-argument factory is the one expected to log the allocation message, and the
    // four calls above must not.
    EXPECT_FALSE(log.contains("Could not allocate Scale9Sprite()"));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    EXPECT_TRUE(log.contains("Could not allocate Scale9Sprite()"));
}

TEST_F(Scale9SpriteTest, EmptyImagesAndRegionsDrawNothingAndRefuseNothing) {
    Texture2D* texture = makeTexture(4, 4);
    // A nine-patch texture whose region is too small for its border.
    texture->addSpriteFrameCapInset(nullptr, Rect(1, 1, 1, 1));
    LogCapture log;
    Scale9Sprite* tiny = Scale9Sprite::create();
    ASSERT_NE(tiny, nullptr);
    // Taking one pixel off each side of a 2 x 2 region leaves 2 - 1 - 1 = 0 in both directions.
    // The sprite logs this and shows the region uncut rather than failing.
    ASSERT_TRUE(tiny->init(Sprite::createWithTexture(texture), Rect(0, 0, 2, 2), Rect::ZERO));
    EXPECT_TRUE(log.contains("no room inside its marker border"));
    EXPECT_TRUE(rectIs(tiny->getTextureRect(), Rect(0, 0, 2, 2)));

    SpriteFrame* empty = SpriteFrame::createWithTexture(makeTexture(8, 8), Rect::ZERO);
    Scale9Sprite* fromEmpty = Scale9Sprite::createWithSpriteFrame(empty, Rect(1, 2, 3, 4));
    Scale9Sprite* blank = Scale9Sprite::create();
    // The three sprites have a region too small to cut, a frame with an empty rect, and no image
    // at all. Resizing, an inset of 3 that is wider than the 2 pixel region, and switching the
    // type both ways must leave no broken quad on any of them.
    for (Scale9Sprite* sprite : {tiny, fromEmpty, blank}) {
        ASSERT_NE(sprite, nullptr);
        sprite->setPreferredSize(Size(90, 60));
        sprite->setInsetLeft(3);
        sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        EXPECT_TRUE(quadsUprightInside(sprite));
    }
}

TEST_F(Scale9SpriteTest, SourcesReleasedOrTheSpriteItselfAsSourceAreSafe) {
    Texture2D* texture = makeTexture(90, 60);
    Scale9Sprite* made = Scale9Sprite::create();
    ASSERT_TRUE(made->init(Sprite::createWithTexture(texture), Rect(0, 0, 90, 60), Rect(30, 20, 30, 20)));
    Scale9Sprite* resized = made->resizableSpriteWithCapInsets(Rect(10, 10, 70, 40));
    ASSERT_NE(resized, nullptr);
    // Both sprites so far belong to the pool alone. These references carry them through the clear
    // below, which would otherwise destroy them along with the source sprite.
    made->retain();
    resized->retain();
    // The source sprite goes with the pool; the sprites made from it hold
    // what they show themselves.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(made->getTexture(), texture);
    EXPECT_EQ(resized->getTexture(), texture);
    EXPECT_TRUE(insetsAre(resized, 10, 10, 10, 10));
    // This gives up the last reference, so resized must not be used from here on. The other sprite
    // goes back to the pool instead, because the rest of the test still needs it.
    resized->release();
    made->autorelease();

    // The sprite as its own source.
    ASSERT_TRUE(made->init(made, Rect(10, 10, 60, 40), Rect::ZERO));
    EXPECT_TRUE(made->getOriginalSize().equals(Size(60, 40)));
    ASSERT_TRUE(made->updateWithSprite(made, Rect(0, 0, 30, 30), false, Rect(10, 10, 10, 10)));
    // On the 30 x 30 region a rect at (10, 10) of size 10 x 10 leaves 30 - 10 - 10 = 10 on the far
    // sides, and copying the sprite onto itself must keep these values.
    EXPECT_TRUE(insetsAre(made, 10, 10, 10, 10));
    made->copyTo(made);
    EXPECT_TRUE(insetsAre(made, 10, 10, 10, 10));

    // A parent that releases its only reference to a copy target.
    Node* parent = Node::create();
    Scale9Sprite* child = Scale9Sprite::create();
    parent->addChild(child);
    made->copyTo(child);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace lark

// Sprites on a real texture: creation and its failures, the stand-in white
// texture, the blend rule and colours, frames (trimmed, rotated, by name,
// by animation), nine-slice, stretching and flips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameSources.h"
#include "lark/scene/TextureCache.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::kWhite;

// Each test builds sprites over textures made by the fixture, changes one thing and reads the
// result back through the sprite's quad, polygon info, render mode or captured log. No test here
// draws to the surface, so what is checked is the vertex data and state a draw would use. Two
// helpers compare whole quads. Positions are compared within a small tolerance, because fractions
// such as 0.2 or 1/3 have no exact float. Textures and cached frames belong to the fixture, which
// drops them after each test.
constexpr float kTolerance = 1e-4f;

// (x1, y1) is the bottom-left corner and (x2, y2) the top-right one. All four corners are
// compared, so a quad with two corners swapped fails even when its extent is right. Depth is not
// looked at.
void expectCorners(const V3F_C4B_T2F_Quad& quad, float x1, float y1, float x2, float y2) {
    EXPECT_NEAR(quad.bl.vertices.x, x1, kTolerance);
    EXPECT_NEAR(quad.bl.vertices.y, y1, kTolerance);
    EXPECT_NEAR(quad.tr.vertices.x, x2, kTolerance);
    EXPECT_NEAR(quad.tr.vertices.y, y2, kTolerance);
    EXPECT_NEAR(quad.br.vertices.x, x2, kTolerance);
    EXPECT_NEAR(quad.br.vertices.y, y1, kTolerance);
    EXPECT_NEAR(quad.tl.vertices.x, x1, kTolerance);
    EXPECT_NEAR(quad.tl.vertices.y, y2, kTolerance);
}

void expectColor(const V3F_C4B_T2F_Quad& quad, const Color4B& colour) {
    for (const V3F_C4B_T2F* vertex : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        EXPECT_EQ(vertex->colors, colour);
    }
}

class SpriteTest : public test::SpriteGLTest {
protected:
    // A 64 x 64 texture, plain white.
    Texture2D* makeBigTexture(bool premultiplied = false) {
        // Every call makes a new texture, so a test that compares texture pointers must keep the
        // one it got. With white opaque pixels the premultiplied flag changes no colour value,
        // only how the texture is described. A side of 64 also keeps coordinates such as 8 / 64
        // exact in a float.
        return makeTexture(64, 64, std::vector<uint32_t>(64 * 64, kWhite), premultiplied);
    }
};

TEST_F(SpriteTest, FailedInitialisersGiveNoSprite) {
    test::LogCapture log;
    EXPECT_EQ(Sprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("unknown"), nullptr);
    // The static creators report failure as a null pointer, the init methods as false on a sprite
    // that exists already. This sprite is there to reach the second kind.
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->initWithFile(""));
    EXPECT_FALSE(sprite->initWithSpriteFrameName(""));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("unknown"));
    EXPECT_FALSE(sprite->initWithPolygon(PolygonInfo()));
}

TEST_F(SpriteTest, NoTextureDrawsTheSharedWhiteTexture) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::createWithTexture(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Looked up only after both sprites exist, so that a white texture made on first need is
    // already in the cache.
    Texture2D* white = Director::getInstance()->getTextureCache()->getTextureForKey(Sprite::kWhiteTextureKey);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(first->isOpacityModifyRGB());
    EXPECT_EQ(first->getRenderMode(), Sprite::RenderMode::QUAD);
}

TEST_F(SpriteTest, BlendRuleAndOpacityFollowTheTexture) {
    struct Case {
        bool premultiplied;
        BlendFunc blend;
        Color4B colourAt128;
    };
    // Opacity 128 must scale the colour channels as well when the texture is premultiplied. With
    // straight alpha the channels stay at 255 and only alpha drops to 128.
    const Case cases[] = {
        // 255 x (128 / 255) in single precision: 128.
        {true, BlendFunc::ALPHA_PREMULTIPLIED, Color4B(128, 128, 128, 128)},
        {false, BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(255, 255, 255, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied);
        Sprite* sprite = Sprite::createWithTexture(makeBigTexture(c.premultiplied));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc(), c.blend);
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        sprite->setOpacity(128);
        expectColor(sprite->getQuad(), c.colourAt128);
        // In quad mode the triangles point at the sprite's own quad, so the new colour must show
        // through them too.
        EXPECT_EQ(sprite->getPolygonInfo().triangles.verts[0].colors, c.colourAt128);
    }
}

TEST_F(SpriteTest, ChosenBlendSurvivesATextureChange) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(false));
    // Setting the blend explicitly pins it. The texture set next is premultiplied, which would
    // otherwise select ALPHA_PREMULTIPLIED, yet the opacity rule still follows that texture.
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    sprite->setTexture(makeBigTexture(true));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());

    // The counterpart: the same texture change with no blend chosen by hand, so the blend moves
    // with the texture.
    Sprite* following = Sprite::createWithTexture(makeBigTexture(false));
    following->setTexture(makeBigTexture(true));
    EXPECT_EQ(following->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(SpriteTest, TextureRectSetsContentSizeAndCorners) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(8, 16, 16, 32));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 32)));
    expectCorners(sprite->getQuad(), 0, 0, 16, 32);
    // The rect starts at (8, 16) in a 64 x 64 texture: 8 / 64 = 0.125 and 16 / 64 = 0.25. The
    // top-left vertex has the smaller v, since v grows downwards from the first pixel row.
    EXPECT_FLOAT_EQ(sprite->getQuad().tl.texCoords.u, 0.125f);
    EXPECT_FLOAT_EQ(sprite->getQuad().tl.texCoords.v, 0.25f);
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 4u);
    // The four vertices are borrowed from the sprite's quad, unlike those of a polygon sprite,
    // which owns its mesh.
    EXPECT_FALSE(sprite->getPolygonInfo().ownsVertices());
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(sprite->getTexture()->getName()) + ">");
}

TEST_F(SpriteTest, RotatedFrameMapsTheTextureUpright) {
    Texture2D* texture = makeBigTexture();
    // The rect gives the upright size, 10 x 20. Being rotated, the frame covers 20 x 10 texels in
    // the texture, so below u runs to 20 / 64 and v to 10 / 64.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 20), true, Vec2::ZERO, Size(10, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, 10 / 64.0f);
    // Going up the sprite moves right in the texture, and going right moves down in it. That turns
    // the stored picture upright while the corners keep the 10 x 20 shape.
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 20 / 64.0f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 20 / 64.0f);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, 10 / 64.0f);
    expectCorners(quad, 0, 0, 10, 20);
}

TEST_F(SpriteTest, TrimmedFrameOffsetMirrorsWithTheFlip) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(makeBigTexture(), Rect(0, 0, 30, 30), false,
                                                        Vec2(3, -2), Size(40, 40));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(40, 40)));
    // The 30 x 30 rect is centred in the 40 x 40 untrimmed size, which leaves 5 on each side, and
    // then the frame's offset is added: 5 + 3 = 8 and 5 - 2 = 3.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(8, 3));
    expectCorners(sprite->getQuad(), 8, 3, 38, 33);
    sprite->setFlippedX(true);
    // The x offset changes sign under the flip: 5 - 3 = 2, which is also 40 - 8 - 30. The y offset
    // stays as it was.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(2, 3));
    expectCorners(sprite->getQuad(), 2, 3, 32, 33);
    // The texture mirrors too.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, 30 / 64.0f);
}

TEST_F(SpriteTest, FlippingTwiceRestoresTheQuad) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(4, 4, 20, 10));
    // This has to be a copy. A reference would follow the flips and the comparison at the end
    // would compare the quad with itself.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();
    sprite->setFlippedX(true);
    sprite->setFlippedY(true);
    // Shows that the flip did something; without it, flips that were ignored would pass the test.
    EXPECT_NE(sprite->getQuad().bl.texCoords.u, before.bl.texCoords.u);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    // Compares bytes, not values within a tolerance, so even a rounding error left behind by the
    // flips fails.
    EXPECT_EQ(std::memcmp(&sprite->getQuad(), &before, sizeof(before)), 0);
}

TEST_F(SpriteTest, PolygonSpriteMirrorsItsMeshAboutTheContentSize) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 10, 10));
    // The braces zero the whole quad. The top-right corner is never filled in, so its vertex,
    // index 2, is not checked below.
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices = Vec3(1, 0, 0);
    quad.br.vertices = Vec3(3, 2, 0);
    quad.tl.vertices = Vec3(9, 10, 0);
    PolygonInfo mesh;
    mesh.setQuad(&quad);
    sprite->setPolygonInfo(mesh);
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    ASSERT_TRUE(sprite->getPolygonInfo().ownsVertices());
    // Both lambdas fetch the vertex array anew on each call, so they stay right if a flip replaces
    // the array.
    auto x = [sprite](int i) { return sprite->getPolygonInfo().triangles.verts[i].vertices.x; };
    auto y = [sprite](int i) { return sprite->getPolygonInfo().triangles.verts[i].vertices.y; };
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(x(0), 1.0f);  // top-left: 10 - 9
    EXPECT_FLOAT_EQ(x(1), 9.0f);  // bottom-left: 10 - 1
    EXPECT_FLOAT_EQ(x(3), 7.0f);  // bottom-right: 10 - 3
    sprite->setFlippedY(true);
    // Mirrored about the content height of 10: 10 - 2 = 8.
    EXPECT_FLOAT_EQ(y(3), 8.0f);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    EXPECT_FLOAT_EQ(x(1), 1.0f);
    EXPECT_FLOAT_EQ(y(3), 2.0f);
    // A polygon sprite takes no nine-slice centre.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
}

TEST_F(SpriteTest, CentreRectSwitchesNineSliceOnAndOff) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 30, 30));
    sprite->setCenterRectNormalized(Rect(0.2f, 0.1f, 0.5f, 0.6f));
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    // Nine quads of 4 vertices make 36, and two triangles for each make 9 x 6 = 54 indices.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 36);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.indexCount, 54);
    const Rect normalized = sprite->getCenterRectNormalized();
    EXPECT_NEAR(normalized.origin.x, 0.2f, kTolerance);
    EXPECT_NEAR(normalized.origin.y, 0.1f, kTolerance);
    const Rect inPoints = sprite->getCenterRect();
    // Fractions of the 30 x 30 rect turned into points: 0.2 x 30 = 6 and 0.6 x 30 = 18.
    EXPECT_NEAR(inPoints.origin.x, 6.0f, kTolerance);
    EXPECT_NEAR(inPoints.size.height, 18.0f, kTolerance);

    // A centre that covers the whole rect leaves no borders to keep, so the sprite goes back to
    // one quad of 4 vertices.
    sprite->setCenterRect(Rect(0, 0, 30, 30));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);

    // A centre that is not finite would spread NaN into every vertex.
    test::LogCapture log;
    sprite->setCenterRectNormalized(Rect(std::nanf(""), 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_TRUE(log.contains("not finite"));

    // An empty texture rect has no fractions to give.
    Sprite* empty = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 0, 0));
    // The untrimmed size of 10 x 10 makes the content non-empty, so only the texture rect is empty
    // when the centre is set.
    empty->setTextureRect(Rect(0, 0, 0, 0), false, Size(10, 10));
    empty->setCenterRect(Rect(1, 1, 2, 2));
    EXPECT_EQ(empty->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_TRUE(log.contains("texture rect is empty"));
}

TEST_F(SpriteTest, NineSliceCornersKeepTheirSizeAndShrinkWhenTheContentIsSmaller) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 30, 30));
    sprite->setCenterRectNormalized(Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
    sprite->setContentSize(Size(90, 60));
    // Caps of 10 on both sides leave 90 - 20 = 70 for a centre that is 10 wide, hence 7.
    EXPECT_NEAR(sprite->getStretchFactor().x, 7.0f, kTolerance);
    const V3F_C4B_T2F* verts = sprite->getPolygonInfo().triangles.verts;
    // Quad 8 (top-right): corners 4 * 8 + (tl, bl, tr, br).
    EXPECT_NEAR(verts[32 + 1].vertices.x, 80.0f, kTolerance);
    EXPECT_NEAR(verts[32 + 1].vertices.y, 50.0f, kTolerance);
    EXPECT_NEAR(verts[32 + 2].vertices.x, 90.0f, kTolerance);

    // Both sides are now below the 20 that two caps need. The centre vanishes, giving a stretch of
    // 0, and the caps share what there is.
    sprite->setContentSize(Size(12, 16));
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(0, 0));
    // Read again, because the size change may have rebuilt the array the old pointer refers to.
    verts = sprite->getPolygonInfo().triangles.verts;
    EXPECT_NEAR(verts[2].vertices.x, 6.0f, kTolerance);  // bottom-left cap: half of 12 wide
    EXPECT_NEAR(verts[0].vertices.y, 8.0f, kTolerance);  // and half of 16 high
    EXPECT_NEAR(verts[32 + 3].vertices.x, 12.0f, kTolerance);
    for (int i = 0; i < 36; ++i) {
        EXPECT_TRUE(std::isfinite(verts[i].vertices.x) && std::isfinite(verts[i].vertices.y)) << i;
    }
}

TEST_F(SpriteTest, StretchDisabledCentresTheTextureRect) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 20, 10));
    sprite->setContentSize(Size(40, 30));
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(2, 3));
    expectCorners(sprite->getQuad(), 0, 0, 40, 30);
    sprite->setStrechEnabled(false);
    EXPECT_FALSE(sprite->isStrechEnabled());
    // The rect keeps its 20 x 10 size in the middle of 40 x 30: (40 - 20) / 2 = 10 and (30 - 10) /
    // 2 = 10.
    expectCorners(sprite->getQuad(), 10, 10, 30, 20);
    // Turning it off also turned nine-slice off.
    sprite->setStrechEnabled(true);
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    sprite->setStrechEnabled(false);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
}

TEST_F(SpriteTest, EmptyUntrimmedSizeStretchesByZeroNotByInfinity) {
    Sprite* sprite = Sprite::createWithTexture(makeBigTexture(), Rect(0, 0, 0, 0));
    sprite->setContentSize(Size(10, 10));
    // Dividing 10 by the empty size would give infinity; the rule is 0 instead.
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(0, 0));
    for (const V3F_C4B_T2F* vertex : {&sprite->getQuad().bl, &sprite->getQuad().tr}) {
        EXPECT_TRUE(std::isfinite(vertex->vertices.x));
        EXPECT_TRUE(std::isfinite(vertex->vertices.y));
    }
}

TEST_F(SpriteTest, FramesByNameAndTheirFailures) {
    Texture2D* texture = makeBigTexture();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8));
    // An unusual anchor, so that finding it on the sprite later shows it came from the frame.
    frame->setAnchorPoint(Vec2(0, 1));
    addFrame("hero.png", frame);

    EXPECT_NE(Sprite::createWithSpriteFrameName("hero.png"), nullptr);
    Sprite* sprite = Sprite::create();
    ASSERT_TRUE(sprite->initWithSpriteFrameName("hero.png"));
    EXPECT_EQ(sprite->getResourceName(), "hero.png");
    EXPECT_EQ(sprite->getResourceType(), 1);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_EQ(sprite->getSpriteFrame(), frame);

    // Showing the frame already shown takes no further reference.
    const uint32_t references = frame->getReferenceCount();
    sprite->setSpriteFrame(frame);
    EXPECT_EQ(frame->getReferenceCount(), references);

    test::LogCapture log;
    // An empty name and an unknown one are refused with different messages, and both leave the
    // current frame in place.
    sprite->setSpriteFrame("");
    EXPECT_EQ(log.last(), "spriteFrameName must not be empty\n");
    sprite->setSpriteFrame("villain.png");
    EXPECT_EQ(log.last(), "Invalid spriteFrameName :villain.png\n");
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
}

TEST_F(SpriteTest, SpriteWithoutAFrameDescribesWhatItShows) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    Texture2D* texture = makeBigTexture();
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(2, 4, 6, 8));
    SpriteFrame* frame = sprite->getSpriteFrame();
    // Put back before the first ASSERT, which would leave the test early and hand a factor of 2 to
    // later tests.
    Director::getInstance()->setContentScaleFactor(1.0f);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), texture);
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(4, 8, 12, 16)));
    // The factor is 1 by now, so the rect in points must have been fixed when the frame was made;
    // working it out from pixels here would give (4, 8, 12, 16).
    EXPECT_TRUE(frame->getRect().equals(Rect(2, 4, 6, 8)));
    // With no frame set, each of these two calls describes the sprite in a new object.
    EXPECT_NE(sprite->getSpriteFrame(), frame);
}

TEST_F(SpriteTest, AnimationFramesAreCheckedByNameAndIndex) {
    Texture2D* texture = makeBigTexture();
    SpriteFrame* walk0 = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8));
    SpriteFrame* walk1 = SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8));
    // The lambda refers to this test's local variables, so it must not be called once the body
    // ends. The fixture uninstalls it in TearDown.
    SpriteFrameSources::installFrameOfAnimation([&](const std::string& name, int64_t index) {
        SpriteFrameSources::AnimationFrame answer;
        if (name != "walk") {
            return answer;
        }
        answer.animationFound = true;
        answer.frameCount = 2;
        // For any other index the animation counts as found but the frame is null, which keeps an
        // unknown name and a bad index apart in the log.
        answer.frame = index == 0 ? walk0 : index == 1 ? walk1 : nullptr;
        return answer;
    });
    Sprite* sprite = Sprite::createWithSpriteFrame(walk0);
    test::LogCapture log;
    struct Case {
        std::string name;
        int64_t index;
        SpriteFrame* shown;
        const char* logged;
    };
    // The order matters, since one sprite goes through all the cases. The first four must leave
    // walk0 showing, and only the last changes the frame. An empty name is ignored without a log
    // line.
    const Case cases[] = {
        {"run", 0, walk0, "no animation named run"},
        {"walk", 2, walk0, "animation walk has no frame 2 (it has 2)"},
        {"walk", -1, walk0, "animation walk has no frame -1"},
        {"", 1, walk0, nullptr},
        {"walk", 1, walk1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.index));
        const size_t linesBefore = log.count();
        sprite->setDisplayFrameWithAnimationName(c.name, c.index);
        EXPECT_EQ(sprite->getSpriteFrame(), c.shown);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << log.last();
        } else {
            EXPECT_EQ(log.count(), linesBefore);
        }
    }
}

TEST_F(SpriteTest, PlainFrameAfterAMeshFrameDrawsAQuadAgain) {
    Texture2D* texture = makeBigTexture();
    SpriteFrame* meshFrame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10));
    V3F_C4B_T2F_Quad quad{};
    PolygonInfo mesh;
    mesh.setQuad(&quad);
    meshFrame->setPolygonInfo(mesh);
    SpriteFrame* plainFrame = SpriteFrame::createWithTexture(texture, Rect(10, 0, 20, 20));

    Sprite* sprite = Sprite::createWithSpriteFrame(meshFrame);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    sprite->setSpriteFrame(plainFrame);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    expectCorners(sprite->getQuad(), 0, 0, 20, 20);
    // Compares addresses: the triangles must borrow the sprite's own quad again, starting at its
    // top-left vertex, and no longer use the mesh's memory.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts, &sprite->getQuad().tl);
}

}  // namespace
}  // namespace lark

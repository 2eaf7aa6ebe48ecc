// What sprites put on the screen, read back from the headless GL context:
// texels where they belong (flipped, rotated, nine-sliced), premultiplied
// opacity, and a batch drawing the same pixels as sprites drawn one by one,
// in one call.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteFrame.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GLCallJournal.h"

namespace lark {
namespace {

using test::everyPixel;
using test::isColor;
using test::kBackground;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::kYellow;
using test::packedColor;
using test::PixelRect;
using test::samePixels;

using SpritePixelTest = test::SpriteGLTest;

// The 2 x 2 checker scaled to 32 x 32 in the middle of the surface: each
// texel a 16 x 16 block.
TEST_F(SpritePixelTest, CheckerTexelsLandInTheirQuadrantsAndFlip) {
    struct Case {
        bool flipX, flipY;
        // top-left, top-right, bottom-left, bottom-right
        uint32_t quadrants[4];
    };
    const Case cases[] = {
        {false, false, {kRed, kGreen, kBlue, kWhite}},
        {true, false, {kGreen, kRed, kWhite, kBlue}},
        {false, true, {kBlue, kWhite, kRed, kGreen}},
        {true, true, {kWhite, kBlue, kGreen, kRed}},
    };
    Texture2D* checker = makeChecker();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flipX) + std::to_string(c.flipY));
        renderer->clear();
        Sprite* sprite = Sprite::createWithTexture(checker);
        sprite->setPosition(Vec2(32, 32));
        sprite->setScale(16);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        render(sprite);
        const PixelRect pixels = readSurface();
        EXPECT_TRUE(everyPixel(pixels, [&c](int x, int y) -> std::optional<Color4B> {
            if (x < 16 || x >= 48 || y < 16 || y >= 48) {
                return packedColor(kBackground);
            }
            const int quadrant = (y >= 32 ? 0 : 2) + (x >= 32 ? 1 : 0);
            return packedColor(c.quadrants[quadrant]);
        }));
    }
}

TEST_F(SpritePixelTest, PremultipliedTextureAtHalfOpacity) {
    Texture2D* white = makeTexture(2, 2, {kWhite, kWhite, kWhite, kWhite}, true);
    Sprite* sprite = Sprite::createWithTexture(white);
    sprite->setPosition(Vec2(32, 32));
    sprite->setScale(16);
    sprite->setOpacity(128);
    render(sprite);
    // Colours already carry the opacity: ONE, ONE_MINUS_SRC_ALPHA adds 128
    // of white to half of the black background.
    EXPECT_TRUE(isColor(32, 32, Color4B(128, 128, 128, 128 + 127), 2));
    EXPECT_TRUE(isColor(4, 4, packedColor(kBackground)));
}

TEST_F(SpritePixelTest, NineSliceCornersKeepTheirSize) {
    // 6 x 6: 2-texel corners (red), edges (green), centre (blue).
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x < 2 || x >= 4;
            const bool edgeY = y < 2 || y >= 4;
            pixels.push_back(edgeX && edgeY ? kRed : edgeX || edgeY ? kGreen : kBlue);
        }
    }
    Sprite* sprite = Sprite::createWithTexture(makeTexture(6, 6, pixels));
    sprite->setCenterRectNormalized(Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(8, 8));
    sprite->setContentSize(Size(48, 48));
    render(sprite);
    const PixelRect drawn = readSurface();
    EXPECT_TRUE(everyPixel(drawn, [](int x, int y) -> std::optional<Color4B> {
        if (x < 8 || x >= 56 || y < 8 || y >= 56) {
            return packedColor(kBackground);
        }
        const bool capX = x < 10 || x >= 54;
        const bool capY = y < 10 || y >= 54;
        return packedColor(capX && capY ? kRed : capX || capY ? kGreen : kBlue);
    }));
}

TEST_F(SpritePixelTest, RotatedFrameDrawsLikeItsUnrotatedSource) {
    // A 4 x 2 picture, stored upright at (0, 0) and turned a quarter clockwise
    // at (4, 0) (2 wide, 4 high) in one 8 x 4 texture.
    const uint32_t picture[2][4] = {{kRed, kGreen, kBlue, kWhite}, {kYellow, kBlue, kGreen, kRed}};
    std::vector<uint32_t> pixels(8 * 4, kBackground);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels[y * 8 + x] = picture[y][x];
            // Clockwise: column x of the picture becomes row x, read from
            // the bottom row of the picture up.
            pixels[x * 8 + 4 + (1 - y)] = picture[y][x];
        }
    }
    Texture2D* texture = makeTexture(8, 4, pixels);
    auto draw = [&](const Rect& rect, bool rotated) {
        renderer->clear();
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, Vec2::ZERO, Size(4, 2));
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setPosition(Vec2(32, 32));
        sprite->setScale(8);
        render(sprite);
        return readSurface();
    };
    const PixelRect upright = draw(Rect(0, 0, 4, 2), false);
    const PixelRect turned = draw(Rect(4, 0, 4, 2), true);
    EXPECT_TRUE(isColor(upright, 17, 39, packedColor(kRed)));
    EXPECT_TRUE(isColor(upright, 47, 25, packedColor(kRed)));
    EXPECT_TRUE(samePixels(turned, upright));
}

TEST_F(SpritePixelTest, HundredBatchedSpritesMatchHundredSpritesInOneCall) {
    Texture2D* checker = makeChecker();
    auto populate = [checker](Node* parent) {
        for (int i = 0; i < 100; ++i) {
            Sprite* sprite = Sprite::createWithTexture(checker);
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setPosition(
                Vec2(static_cast<float>(2 + (i % 10) * 6), static_cast<float>(2 + (i / 10) * 6)));
            sprite->setScale(2);
            sprite->setFlippedX(i % 3 == 0);
            sprite->setFlippedY(i % 7 == 0);
            parent->addChild(sprite, i % 5);
        }
    };
    Node* loose = Node::create();
    populate(loose);
    render(loose);
    const PixelRect expected = readSurface();

    renderer->clear();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(checker, 100);
    populate(batch);
    {
        test::GLCallJournal journal;
        render(batch);
        EXPECT_EQ(journal.count("glDrawElements"), 1u);
    }
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 100);
    EXPECT_TRUE(samePixels(readSurface(), expected));
    // The first sprite is flipped both ways: its top-right texel below left.
    EXPECT_TRUE(isColor(2, 2, packedColor(kGreen)));
}

}  // namespace
}  // namespace lark

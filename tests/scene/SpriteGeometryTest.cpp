// The arithmetic of sprite vertices, without a texture: texture coordinates
// of rotated and flipped regions, trim offsets, stretch factors and the
// nine pieces of a nine-slice sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lark/scene/SpriteGeometry.h"

namespace lark {
namespace {

namespace geo = sprite_geometry;

void expectTex(const V3F_C4B_T2F& vertex, float u, float v, const char* corner) {
    EXPECT_FLOAT_EQ(vertex.texCoords.u, u) << corner;
    EXPECT_FLOAT_EQ(vertex.texCoords.v, v) << corner;
}

constexpr float kGeometryTolerance = 1e-4f;

void expectRectNear(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_NEAR(actual.origin.x, x, kGeometryTolerance);
    EXPECT_NEAR(actual.origin.y, y, kGeometryTolerance);
    EXPECT_NEAR(actual.size.width, w, kGeometryTolerance);
    EXPECT_NEAR(actual.size.height, h, kGeometryTolerance);
}

void expectVec(const Vec2& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, kGeometryTolerance);
    EXPECT_NEAR(actual.y, y, kGeometryTolerance);
}

TEST(SpriteGeometryTest, RotatedRegionReadsBackUpright) {
    V3F_C4B_T2F_Quad quad{};
    geo::setTexCoords(&quad, Rect(0, 0, 10, 20), Size(64, 64), true, false, false);
    expectTex(quad.bl, 0, 0, "bottom-left");
    expectTex(quad.br, 0, 10 / 64.0f, "bottom-right");
    expectTex(quad.tl, 20 / 64.0f, 0, "top-left");
    expectTex(quad.tr, 20 / 64.0f, 10 / 64.0f, "top-right");
}

TEST(SpriteGeometryTest, FlipsSwapTheTextureAxesTheyMirror) {
    // (left, right, top, bottom) of the region (8, 16, 16, 32) in a 64 x 64
    // texture is (1/8, 3/8, 1/4, 3/4); rotated, its texture extent is
    // 32 x 16, so (1/8, 5/8, 1/4, 1/2).
    struct Case {
        bool rotated, flipX, flipY;
        // bottom-left and top-right texture coordinates.
        float blU, blV, trU, trV;
    };
    const Case cases[] = {
        {false, false, false, 0.125f, 0.75f, 0.375f, 0.25f},
        {false, true, false, 0.375f, 0.75f, 0.125f, 0.25f},
        {false, false, true, 0.125f, 0.25f, 0.375f, 0.75f},
        {false, true, true, 0.375f, 0.25f, 0.125f, 0.75f},
        {true, false, false, 0.125f, 0.25f, 0.625f, 0.5f},
        {true, true, false, 0.125f, 0.5f, 0.625f, 0.25f},
        {true, false, true, 0.625f, 0.25f, 0.125f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotated) + std::to_string(c.flipX) + std::to_string(c.flipY));
        V3F_C4B_T2F_Quad quad{};
        geo::setTexCoords(&quad, Rect(8, 16, 16, 32), Size(64, 64), c.rotated, c.flipX, c.flipY);
        expectTex(quad.bl, c.blU, c.blV, "bottom-left");
        expectTex(quad.tr, c.trU, c.trV, "top-right");
    }
}

TEST(SpriteGeometryTest, EmptyTextureLeavesTheCoordinates) {
    V3F_C4B_T2F_Quad quad{};
    quad.bl.texCoords = Tex2F{0.5f, 0.5f};
    geo::setTexCoords(&quad, Rect(0, 0, 1, 1), Size(0, 0), false, false, false);
    expectTex(quad.bl, 0.5f, 0.5f, "bottom-left");
}

TEST(SpriteGeometryTest, TrimmedOffsetMirrorsOnFlippedAxes) {
    // Offset (3, -2), original 40 x 40, rect 30 x 30: margin 5 per axis.
    const Vec2 offset(3, -2);
    const Size original(40, 40);
    const Size rect(30, 30);
    expectVec(geo::offsetPosition(offset, original, rect, false, false), 8, 3);
    expectVec(geo::offsetPosition(offset, original, rect, true, false), 2, 3);
    expectVec(geo::offsetPosition(offset, original, rect, false, true), 8, 7);
}

TEST(SpriteGeometryTest, StretchFactorsThatAreNotPositiveAndFiniteCountAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(geo::clampStretch(Vec2(nan, -1)), Vec2(0, 0));
    EXPECT_EQ(geo::clampStretch(Vec2(inf, -inf)), Vec2(0, 0));
    EXPECT_EQ(geo::clampStretch(Vec2(2.5f, 0)), Vec2(2.5f, 0));
    // An empty untrimmed size would divide by zero.
    EXPECT_EQ(geo::quadStretch(Size(10, 0), Size(0, 0)), Vec2(0, 0));
    EXPECT_EQ(geo::quadStretch(Size(60, 10), Size(30, 20)), Vec2(2, 0.5f));
    // Centre (1/3, 1/3, 1/3, 1/3) of 30 x 30: caps of 10, centre 10; a
    // content of 90 leaves 70 for the centre.
    expectVec(geo::sliceStretch(Size(90, 30), Size(30, 30), Size(30, 30),
                                Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f)),
              7, 1);
    // An empty centre stretches by 0, not by infinity.
    EXPECT_EQ(geo::sliceStretch(Size(90, 30), Size(30, 30), Size(30, 30), Rect(0.5f, 0.5f, 0, 0)),
              Vec2(0, 0));
}

geo::SliceInput sliceOf30(const Size& content) {
    geo::SliceInput input;
    input.textureRect = Rect(2, 4, 30, 30);
    input.centre = Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f);
    input.contentSize = content;
    input.stretch = geo::sliceStretch(content, Size(30, 30), Size(30, 30), input.centre);
    return input;
}

TEST(SpriteGeometryTest, NineSlicePiecesKeepTheCapsAndStretchTheCentre) {
    const geo::SlicePieces pieces = geo::slicePieces(sliceOf30(Size(90, 60)));
    // Bottom row: the bottom of the texture rect.
    expectRectNear(pieces.textureRects[0], 2, 24, 10, 10);
    expectRectNear(pieces.vertexRects[0], 0, 0, 10, 10);
    expectRectNear(pieces.textureRects[4], 12, 14, 10, 10);
    expectRectNear(pieces.vertexRects[4], 10, 10, 70, 40);
    expectRectNear(pieces.textureRects[8], 22, 4, 10, 10);
    expectRectNear(pieces.vertexRects[8], 80, 50, 10, 10);
}

TEST(SpriteGeometryTest, NineSliceCapsShrinkToHalfTheContentWhenTheyDoNotFit) {
    geo::SliceInput input = sliceOf30(Size(12, 16));
    EXPECT_EQ(input.stretch, Vec2(0, 0));
    const geo::SlicePieces pieces = geo::slicePieces(input);
    expectRectNear(pieces.vertexRects[0], 0, 0, 6, 8);
    expectRectNear(pieces.vertexRects[4], 6, 8, 0, 0);
    expectRectNear(pieces.vertexRects[8], 6, 8, 6, 8);
}

TEST(SpriteGeometryTest, FlippedNineSliceMirrorsTheColumns) {
    geo::SliceInput input = sliceOf30(Size(90, 30));
    input.centre = Rect(0.2f, 1 / 3.0f, 0.5f, 1 / 3.0f);
    input.stretch = geo::sliceStretch(input.contentSize, Size(30, 30), Size(30, 30), input.centre);
    input.flippedX = true;
    const geo::SlicePieces pieces = geo::slicePieces(input);
    // Left cap 6, right cap 9: flipped, the left piece sits at the right.
    expectRectNear(pieces.vertexRects[0], 84, 0, 6, 10);
    expectRectNear(pieces.vertexRects[1], 9, 0, 75, 10);
    expectRectNear(pieces.vertexRects[2], 0, 0, 9, 10);
}

TEST(SpriteGeometryTest, RotatedNineSliceTakesTheRotatedTexturePieces) {
    geo::SliceInput input = sliceOf30(Size(30, 30));
    input.textureRect = Rect(0, 0, 30, 60);
    input.rotated = true;
    input.centre = Rect(0.2f, 0.25f, 0.5f, 0.5f);
    const geo::SlicePieces pieces = geo::slicePieces(input);
    // The region lies 60 wide and 30 high in the texture: sprite rows run
    // along the texture's x, sprite columns down its y.
    expectRectNear(pieces.textureRects[0], 0, 0, 6, 15);
    expectRectNear(pieces.textureRects[2], 0, 21, 9, 15);
    expectRectNear(pieces.textureRects[6], 45, 0, 6, 15);
}

}  // namespace
}  // namespace lark

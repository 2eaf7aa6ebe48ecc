// The arithmetic of a sprite's vertices: how its texture rect, trim data,
// content size, nine-slice centre and flips become quad corners, texture
// coordinates, a stretch factor and the nine pieces of a nine-slice sprite.
//
// Plain functions of their inputs, so the sprite decides when to run them
// and the numbers can be checked without a texture or a GL context. Sizes
// and rects are in points unless a name says pixels; texture rects have
// their origin at the top-left of the texture, centre rects are fractions
// of the texture rect with their origin at the bottom-left.
#pragma once

#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {
namespace sprite_geometry {

// The number of pieces of a nine-slice sprite: three rows of three.
constexpr int kSlicePieces = 9;

// A component that is not a positive finite number (zero, negative, NaN,
// infinite) becomes 0, so a degenerate size never spreads NaN or infinity
// into vertices.
Vec2 clampStretch(const Vec2& stretch);

// The stretch of a single quad: the content size over the untrimmed size.
Vec2 quadStretch(const Size& contentSize, const Size& untrimmedSize);

// The stretch of a nine-slice centre: the room the content size leaves
// between the caps (the trimmed margins included) over the centre's size.
Vec2 sliceStretch(const Size& contentSize, const Size& untrimmedSize, const Size& rectSize,
                  const Rect& centre);

// Where the texture rect sits inside the untrimmed box: the trim offset
// (mirrored on flipped axes) plus the centring margin.
Vec2 offsetPosition(const Vec2& unflippedOffset, const Size& untrimmedSize, const Size& rectSize,
                    bool flippedX, bool flippedY);

// Corners at (x1, y1) bottom-left to (x2, y2) top-right, z 0; colours and
// texture coordinates stay.
void setCorners(V3F_C4B_T2F_Quad* quad, float x1, float y1, float x2, float y2);

// Corners of the rect of `size` at `offset`, placed by the 2D part of
// `transform` (its rotation, scale, skew and translation in x and y), all at
// depth `z`; colours and texture coordinates stay.
void setTransformedCorners(V3F_C4B_T2F_Quad* quad, const Mat4& transform, const Vec2& offset,
                           const Size& size, float z);

// Texture coordinates of a region given in pixels (in its unrotated size)
// of a texture of `texturePixels`; a region stored rotated 90 degrees
// clockwise is read back upright. Nothing changes for an empty texture.
void setTexCoords(V3F_C4B_T2F_Quad* quad, const Rect& rectInPixels, const Size& texturePixels, bool rotated,
                  bool flippedX, bool flippedY);

// The nine pieces, numbered row from the bottom times 3 plus column from
// the left: the texture rect each shows (unrotated sizes, as setTexCoords
// takes them) and the rect it covers in the sprite, before the offset.
struct SlicePieces {
    Rect textureRects[kSlicePieces];
    Rect vertexRects[kSlicePieces];
};

struct SliceInput {
    Rect textureRect;
    bool rotated = false;
    Rect centre;
    Vec2 stretch;
    Size contentSize;
    bool flippedX = false;
    bool flippedY = false;
};

SlicePieces slicePieces(const SliceInput& input);

}  // namespace sprite_geometry
}  // namespace lark

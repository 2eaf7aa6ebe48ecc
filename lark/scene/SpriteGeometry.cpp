/*
 * Computes quad corners, texture coordinates and nine-slice layouts from plain numbers, keeping no
 * state between calls. A caller first gets a stretch factor from quadStretch or sliceStretch, then
 * passes the nine-slice one to slicePieces, which pairs a texture rect with a vertex rect for each
 * piece. Those rects then go through setTexCoords and setCorners one quad at a time. Flips are
 * split between the steps: slicePieces mirrors the order of the pieces, and setTexCoords mirrors
 * the image inside each.
 */
#include "lark/scene/SpriteGeometry.h"

#include <cmath>
#include <utility>

namespace lark {
namespace sprite_geometry {
namespace {

float positiveOrZero(float value) {
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// The stretch of one axis of a nine-slice centre.
float sliceAxisStretch(float content, float untrimmed, float rect, float centreOrigin, float centreSize) {
    const float centre = rect * centreSize;
    // Content 200, untrimmed and rect 100 and a centre from 0.25 to 0.75 leave 200 - 0 - 25 - 25 =
    // 150 of room over a centre of 50, a stretch of 3. An empty centre divides by zero;
    // clampStretch in the caller turns the infinity or NaN into 0.
    const float room =
        content - (untrimmed - rect) - rect * centreOrigin - rect * (1.0f - centreOrigin - centreSize);
    return room / centre;
}

// Start and length of the three columns (or rows) of a nine-slice sprite.
// The caps shrink to half the content each when they do not fit together;
// a flip mirrors the order.
struct SliceAxis {
    float start[3];
    float length[3];
};

SliceAxis sliceAxis(float rectSize, float centreFrom, float centreTo, float stretch, float content,
                    bool flipped) {
    float lowCap = centreFrom * rectSize;
    float highCap = (1.0f - centreTo) * rectSize;
    const float centre = stretch * (centreTo - centreFrom) * rectSize;
    // Caps of 30 and 30 in a content of 40 become 20 and 20. The negated comparison also takes
    // this branch when a value is NaN.
    if (!(lowCap + highCap <= content)) {
        lowCap = content / 2.0f;
        highCap = content / 2.0f;
    }
    // With caps 20 and 30 around a centre of 50, a flip starts the pieces at 80, 30 and 0 while
    // their lengths stay 20, 50 and 30. The index keeps naming the same piece of the image; its
    // place is what moves.
    const float first = flipped ? highCap : lowCap;
    SliceAxis axis;
    axis.start[0] = flipped ? first + centre : 0.0f;
    axis.start[1] = first;
    axis.start[2] = flipped ? 0.0f : first + centre;
    axis.length[0] = lowCap;
    axis.length[1] = centre;
    axis.length[2] = highCap;
    return axis;
}

}  // namespace

Vec2 clampStretch(const Vec2& stretch) {
    return Vec2(positiveOrZero(stretch.x), positiveOrZero(stretch.y));
}

Vec2 quadStretch(const Size& contentSize, const Size& untrimmedSize) {
    // An untrimmed side of zero gives infinity or NaN here, which clampStretch turns into 0.
    return clampStretch(
        Vec2(contentSize.width / untrimmedSize.width, contentSize.height / untrimmedSize.height));
}

Vec2 sliceStretch(const Size& contentSize, const Size& untrimmedSize, const Size& rectSize,
                  const Rect& centre) {
    return clampStretch(Vec2(sliceAxisStretch(contentSize.width, untrimmedSize.width, rectSize.width,
                                              centre.origin.x, centre.size.width),
                             sliceAxisStretch(contentSize.height, untrimmedSize.height, rectSize.height,
                                              centre.origin.y, centre.size.height)));
}

Vec2 offsetPosition(const Vec2& unflippedOffset, const Size& untrimmedSize, const Size& rectSize,
                    bool flippedX, bool flippedY) {
    // For an untrimmed width of 100, a rect width of 60 and an offset of 5, the result is 5 + 20 =
    // 25, or -5 + 20 = 15 when flipped.
    return Vec2(
        (flippedX ? -unflippedOffset.x : unflippedOffset.x) + (untrimmedSize.width - rectSize.width) / 2.0f,
        (flippedY ? -unflippedOffset.y : unflippedOffset.y) +
            (untrimmedSize.height - rectSize.height) / 2.0f);
}

void setCorners(V3F_C4B_T2F_Quad* quad, float x1, float y1, float x2, float y2) {
    quad->bl.vertices = Vec3(x1, y1, 0.0f);
    quad->br.vertices = Vec3(x2, y1, 0.0f);
    quad->tl.vertices = Vec3(x1, y2, 0.0f);
    quad->tr.vertices = Vec3(x2, y2, 0.0f);
}

void setTransformedCorners(V3F_C4B_T2F_Quad* quad, const Mat4& transform, const Vec2& offset,
                           const Size& size, float z) {
    const float x1 = offset.x;
    const float y1 = offset.y;
    const float x2 = x1 + size.width;
    const float y2 = y1 + size.height;
    const float* m = transform.m;
    auto place = [m, z](V3F_C4B_T2F& vertex, float x, float y) {
        // The matrix is stored by columns, so m[12] and m[13] are the translation. The depth comes
        // from the argument, not from the matrix.
        vertex.vertices = Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], z);
    };
    place(quad->bl, x1, y1);
    place(quad->br, x2, y1);
    place(quad->tl, x1, y2);
    place(quad->tr, x2, y2);
}

void setTexCoords(V3F_C4B_T2F_Quad* quad, const Rect& rectInPixels, const Size& texturePixels, bool rotated,
                  bool flippedX, bool flippedY) {
    const float width = texturePixels.width;
    const float height = texturePixels.height;
    // Both sizes are divisors below; the negated tests also stop NaN.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return;
    }
    float rw = rectInPixels.size.width;
    float rh = rectInPixels.size.height;
    if (rotated) {
        // The rect carries the upright size, while a rotated region lies on its side in the
        // texture: 60 by 20 upright occupies 20 by 60 there.
        std::swap(rw, rh);
    }
    float left = rectInPixels.origin.x / width;
    float right = (rectInPixels.origin.x + rw) / width;
    float top = rectInPixels.origin.y / height;
    float bottom = (rectInPixels.origin.y + rh) / height;
    // A rotated region turns the sprite's axes onto the texture's other
    // ones, so each flip mirrors the other texture axis.
    if (rotated ? flippedY : flippedX) {
        std::swap(left, right);
    }
    if (rotated ? flippedX : flippedY) {
        std::swap(top, bottom);
    }
    if (rotated) {
        // The sprite's bottom edge runs down the left side of the stored region, so bottom-left
        // reads the region's top-left corner.
        quad->bl.texCoords = Tex2F{left, top};
        quad->br.texCoords = Tex2F{left, bottom};
        quad->tl.texCoords = Tex2F{right, top};
        quad->tr.texCoords = Tex2F{right, bottom};
    } else {
        quad->bl.texCoords = Tex2F{left, bottom};
        quad->br.texCoords = Tex2F{right, bottom};
        quad->tl.texCoords = Tex2F{left, top};
        quad->tr.texCoords = Tex2F{right, top};
    }
}

SlicePieces slicePieces(const SliceInput& in) {
    const float cx1 = in.centre.origin.x;
    const float cx2 = in.centre.origin.x + in.centre.size.width;
    const float cy1 = in.centre.origin.y;
    const float cy2 = in.centre.origin.y + in.centre.size.height;
    const float rectW = in.textureRect.size.width;
    const float rectH = in.textureRect.size.height;

    // The centre as fractions along the texture's own axes: a rotated
    // region runs the sprite's rows along the texture's x.
    float tx1 = cx1;
    float tx2 = cx2;
    float ty1 = cy1;
    float ty2 = cy2;
    float sw = rectW;
    float sh = rectH;
    if (in.rotated) {
        tx1 = cy1;
        tx2 = cy2;
        // The sprite's x runs down the texture while these fractions count from the bottom, hence
        // the complement. With a rect width of 100 and a centre from 0.2 to 0.7, h becomes 30, 50,
        // 20, and h[2] is the sprite's left column.
        ty1 = 1.0f - cx2;
        ty2 = 1.0f - cx1;
        sw = rectH;
        sh = rectW;
    }
    const float w[3] = {tx1 * sw, (tx2 - tx1) * sw, (1.0f - tx2) * sw};
    const float h[3] = {ty1 * sh, (ty2 - ty1) * sh, (1.0f - ty2) * sh};
    const float u[3] = {in.textureRect.origin.x, in.textureRect.origin.x + w[0],
                        in.textureRect.origin.x + w[0] + w[1]};
    // Heights are numbered from the bottom but v grows downwards from the top, so the sums begin
    // with h[2].
    const float v[3] = {in.textureRect.origin.y, in.textureRect.origin.y + h[2],
                        in.textureRect.origin.y + h[2] + h[1]};

    // Placement follows the sprite's own axes, so the rect's width and height are not swapped for
    // a rotated region.
    const SliceAxis columns = sliceAxis(rectW, cx1, cx2, in.stretch.x, in.contentSize.width, in.flippedX);
    const SliceAxis rows = sliceAxis(rectH, cy1, cy2, in.stretch.y, in.contentSize.height, in.flippedY);

    SlicePieces pieces;
    for (int r = 0; r < 3; ++r) {
        for (int q = 0; q < 3; ++q) {
            const int k = 3 * r + q;
            // The rotated case takes rows from u and columns from v, and gives the size upright
            // because setTexCoords swaps it again.
            pieces.textureRects[k] =
                in.rotated ? Rect(u[r], v[q], h[2 - q], w[r]) : Rect(u[q], v[2 - r], w[q], h[r]);
            pieces.vertexRects[k] = Rect(columns.start[q], rows.start[r], columns.length[q], rows.length[r]);
        }
    }
    return pieces;
}

}  // namespace sprite_geometry
}  // namespace lark

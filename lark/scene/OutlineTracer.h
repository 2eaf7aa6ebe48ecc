// OutlineTracer: the outline of the opaque pixels of an RGBA8888 bitmap,
// walked with marching squares from the first solid pixel of a rect.
//
// A pixel is solid when the threshold is below its alpha byte (0..255). The
// walk treats the rect's last row and column as empty, so an outline stays
// inside the rect once it is grown back by the expansion step. Points come
// out in points (pixels / scale factor), y up from the rect's bottom edge.
//
// The bitmap is borrowed and only read; rects are clamped to it first, so no
// rect reads outside the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class OutlineTracer {
public:
    enum class Outcome {
        Traced,
        // Every pixel of the rect is transparent (or the rect is empty).
        NoSolidPixel,
        // Solid pixels lie only where the walk cannot start (the rect's last
        // row or column): the outline is the rect itself.
        NoStartingSquare,
        // The walk did not come back to its start within the steps any closed
        // outline of the rect needs: the outline is the rect itself.
        Unclosed,
    };

    struct Result {
        Outcome outcome = Outcome::NoSolidPixel;
        std::vector<Vec2> points;
    };

    // rgba holds width x height pixels of 4 bytes, alpha last.
    OutlineTracer(const unsigned char* rgba, uint32_t width, uint32_t height, float scaleFactor);

    // The rect (pixels) widened to whole pixels and cut to the bitmap; an
    // empty rect when it misses the bitmap or is not finite.
    Rect clampToBitmap(const Rect& rect) const;

    Result trace(const Rect& rect, float threshold) const;

private:
    struct PixelRect {
        int64_t x = 0;
        int64_t y = 0;
        int64_t width = 0;
        int64_t height = 0;
    };

    bool isSolid(int64_t x, int64_t y, float threshold) const;
    // Marching-squares value of the lattice point (cx, cy): 1, 2, 4, 8 for the
    // solid pixels up-left, up-right, down-left, down-right of it.
    int squareValue(const PixelRect& rect, int64_t cx, int64_t cy, float threshold) const;
    Result march(const PixelRect& rect, int64_t startX, int64_t startY, float threshold) const;
    Vec2 toPoint(const PixelRect& rect, int64_t cx, int64_t cy) const;
    Result rectOutline(const PixelRect& rect, Outcome outcome) const;

    const unsigned char* _rgba;
    uint32_t _width;
    uint32_t _height;
    float _scaleFactor;
};

}  // namespace lark

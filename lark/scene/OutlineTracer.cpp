/*
 * Finds the first usable solid pixel in a clamped rect and follows the edge of its shape from
 * lattice point to lattice point until it is back at the start. trace scans row by row and hands
 * the starting corner to march, which asks squareValue for the four pixels around each corner and
 * turns that into a step. Corners become output points through toPoint, and rectOutline supplies
 * the fallback shape when no walk can start or close. The walk's state is local to march, so a
 * trace leaves nothing behind in the object.
 */
#include "lark/scene/OutlineTracer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace lark {
namespace {

struct Step {
    int x = 0;
    int y = 0;
    bool operator==(const Step& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Step& other) const { return !(*this == other); }
};

// Steps are in bitmap rows, which count downward, so up is -1 in y; toPoint flips the axis later.
constexpr Step kUp{0, -1};
constexpr Step kDown{0, 1};
constexpr Step kLeft{-1, 0};
constexpr Step kRight{1, 0};

// The two saddle squares (9 and 6) are crossed twice by one outline; which
// way the walk turns alternates between the first and the second visit.
Step saddleStep(std::unordered_set<uint64_t>& visited, uint64_t position, Step first, Step second) {
    // Erasing on the second visit makes the choice alternate: first, second, then first again.
    if (visited.erase(position) > 0) {
        return second;
    }
    visited.insert(position);
    return first;
}

}  // namespace

OutlineTracer::OutlineTracer(const unsigned char* rgba, uint32_t width, uint32_t height, float scaleFactor)
    : _rgba(rgba), _width(width), _height(height), _scaleFactor(scaleFactor) {}

Rect OutlineTracer::clampToBitmap(const Rect& rect) const {
    const float values[4] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    // A null bitmap gives an empty rect too, so trace's loops do not run and no pixel is read.
    if (_rgba == nullptr || !std::all_of(std::begin(values), std::end(values),
                                         [](float value) { return std::isfinite(value); })) {
        return Rect::ZERO;
    }
    const float width = static_cast<float>(_width);
    const float height = static_cast<float>(_height);
    const float left = std::clamp(std::floor(rect.origin.x), 0.0f, width);
    const float bottom = std::clamp(std::floor(rect.origin.y), 0.0f, height);
    // Using left as the lower limit keeps the width from going negative. For x = 2.3 and width 4.4
    // in a bitmap 100 wide, left is 2, right is ceil(6.7) = 7 and the width is 5.
    const float right = std::clamp(std::ceil(rect.origin.x + rect.size.width), left, width);
    const float top = std::clamp(std::ceil(rect.origin.y + rect.size.height), bottom, height);
    return Rect(left, bottom, right - left, top - bottom);
}

bool OutlineTracer::isSolid(int64_t x, int64_t y, float threshold) const {
    // Coordinates are signed because the corners at the bitmap's edge ask for pixels at -1; those
    // count as empty.
    if (x < 0 || y < 0 || x >= int64_t(_width) || y >= int64_t(_height)) {
        return false;
    }
    // In a bitmap 10 wide, pixel (3, 2) has its alpha at (2 * 10 + 3) * 4 + 3 = 95.
    const size_t offset = (size_t(y) * _width + size_t(x)) * 4 + 3;
    return threshold < float(_rgba[offset]);
}

int OutlineTracer::squareValue(const PixelRect& rect, int64_t cx, int64_t cy, float threshold) const {
    // Only pixels up to the rect's second-to-last row and column count.
    const auto counts = [&](int64_t x, int64_t y) {
        // With rect.x = 0 and a width of 8, columns 0 to 6 count and column 7 reads as empty.
        return x >= rect.x && x <= rect.x + rect.width - 2 && y >= rect.y && y <= rect.y + rect.height - 2 &&
               isSolid(x, y, threshold);
    };
    int value = 0;
    if (counts(cx - 1, cy - 1)) value += 1;
    if (counts(cx, cy - 1)) value += 2;
    if (counts(cx - 1, cy)) value += 4;
    if (counts(cx, cy)) value += 8;
    return value;
}

OutlineTracer::Result OutlineTracer::trace(const Rect& rect, float threshold) const {
    const Rect clamped = clampToBitmap(rect);
    const PixelRect pixels{int64_t(clamped.origin.x), int64_t(clamped.origin.y), int64_t(clamped.size.width),
                           int64_t(clamped.size.height)};
    bool sawSolid = false;
    for (int64_t y = pixels.y; y < pixels.y + pixels.height; ++y) {
        for (int64_t x = pixels.x; x < pixels.x + pixels.width; ++x) {
            if (!isSolid(x, y, threshold)) {
                continue;
            }
            // The lattice point below-left of the pixel; a square of value 0
            // (a pixel the walk ignores) gives no step to start with.
            const int value = squareValue(pixels, x, y + 1, threshold);
            // Values 0 and 15 have no edge between solid and empty to follow.
            if (value != 0 && value != 15) {
                return march(pixels, x, y + 1, threshold);
            }
            sawSolid = true;
        }
    }
    if (sawSolid) {
        return rectOutline(pixels, Outcome::NoStartingSquare);
    }
    return Result();
}

OutlineTracer::Result OutlineTracer::march(const PixelRect& rect, int64_t startX, int64_t startY,
                                           float threshold) const {
    // A closed outline passes each lattice point of the rect at most twice.
    const uint64_t maxSteps = 2 * uint64_t(rect.width + 2) * uint64_t(rect.height + 2) + 4;
    // The stride is larger than any lattice x in the walk, so two points cannot share a key: at
    // width 10, point (3, 2) gives 2 * 12 + 3 = 27.
    const uint64_t stride = uint64_t(_width) + 2;
    std::unordered_set<uint64_t> saddles9;
    std::unordered_set<uint64_t> saddles6;
    Result result;
    result.outcome = Outcome::Traced;
    int64_t cx = startX;
    int64_t cy = startY;
    Step previous;
    for (uint64_t steps = 0;; ++steps) {
        if (steps == maxSteps) {
            return rectOutline(rect, Outcome::Unclosed);
        }
        const uint64_t position = uint64_t(cy) * stride + uint64_t(cx);
        Step step = previous;
        // Each direction keeps a solid pixel on the left of the walk. A value of 2 has only the
        // up-right pixel solid, so the step goes right along that pixel's bottom edge. Changing
        // one case alone would break the direction of travel that the others rely on.
        switch (squareValue(rect, cx, cy, threshold)) {
            case 1:
            case 5:
            case 13:
                step = kUp;
                break;
            case 8:
            case 10:
            case 11:
                step = kDown;
                break;
            case 4:
            case 12:
            case 14:
                step = kLeft;
                break;
            case 2:
            case 3:
            case 7:
                step = kRight;
                break;
            case 9:
                step = saddleStep(saddles9, position, kUp, kDown);
                break;
            case 6:
                step = saddleStep(saddles6, position, kRight, kLeft);
                break;
            default:
                break;
        }
        cx += step.x;
        cy += step.y;
        // The point is recorded after the move, so the starting corner comes last. A lone solid
        // pixel at (0, 0) in an 8 x 8 rect at scale 1 gives (1, 7), (1, 8), (0, 8), (0, 7).
        const Vec2 point = toPoint(rect, cx, cy);
        // A straight run keeps only its end.
        if (step == previous && !result.points.empty()) {
            result.points.back() = point;
        } else {
            result.points.push_back(point);
        }
        previous = step;
        if (cx == startX && cy == startY) {
            return result;
        }
    }
}

Vec2 OutlineTracer::toPoint(const PixelRect& rect, int64_t cx, int64_t cy) const {
    // With rect.y = 10, height 20, cy = 15 and scale 2, y is (20 - 15 + 10) / 2 = 7.5.
    return Vec2(float(cx - rect.x) / _scaleFactor, float(rect.height - cy + rect.y) / _scaleFactor);
}

OutlineTracer::Result OutlineTracer::rectOutline(const PixelRect& rect, Outcome outcome) const {
    Result result;
    result.outcome = outcome;
    // The corners run in the same direction as a traced outline: top left, bottom left, bottom
    // right, top right with y up.
    result.points = {toPoint(rect, rect.x, rect.y), toPoint(rect, rect.x, rect.y + rect.height),
                     toPoint(rect, rect.x + rect.width, rect.y + rect.height),
                     toPoint(rect, rect.x + rect.width, rect.y)};
    return result;
}

}  // namespace lark

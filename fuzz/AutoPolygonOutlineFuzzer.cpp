// The AutoPolygon pipeline over an alpha bitmap from the input: the outline
// traced, simplified, grown and cut to the rect, then triangulated. Input:
// width and height bytes (1 to 64 pixels), a threshold byte, an epsilon byte
// (tenths of a point, 0 to 25.5), four signed bytes of a rect (x, y, width,
// height; all zero for the whole bitmap), a scale byte (1 to 4), then one
// alpha byte per pixel (padded with zeros).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/math/Rect.h"
#include "lark/scene/OutlineExpander.h"
#include "lark/scene/OutlineSimplifier.h"
#include "lark/scene/OutlineTracer.h"
#include "lark/scene/PolygonTriangulator.h"

namespace lark {
namespace fuzz {
namespace {

bool within(const std::vector<Vec2>& points, float width, float height) {
    for (const Vec2& point : points) {
        if (!(point.x >= 0.0f && point.x <= width && point.y >= 0.0f && point.y <= height)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void fuzzAutoPolygonOutline(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t width = 1 + input.byte() % 64;
    const uint32_t height = 1 + input.byte() % 64;
    const float threshold = float(input.byte());
    const float epsilon = float(input.byte()) / 10.0f;
    const float x = float(int8_t(input.byte()));
    const float y = float(int8_t(input.byte()));
    const float w = float(int8_t(input.byte()));
    const float h = float(int8_t(input.byte()));
    const float scale = 1.0f + float(input.byte() % 4);
    const Bytes alpha = input.take(size_t(width) * height);
    std::vector<unsigned char> rgba(size_t(width) * height * 4, 0);
    for (size_t i = 0; i < alpha.size(); ++i) {
        rgba[i * 4 + 3] = alpha[i];
    }

    const OutlineTracer tracer(rgba.data(), width, height, scale);
    const Rect whole(0.0f, 0.0f, float(width), float(height));
    const Rect rect = tracer.clampToBitmap(x == 0 && y == 0 && w == 0 && h == 0 ? whole : Rect(x, y, w, h));
    fuzzCheck(rect.origin.x >= 0 && rect.origin.y >= 0 && rect.getMaxX() <= float(width) &&
                  rect.getMaxY() <= float(height),
              "AutoPolygonOutline", "the clamped rect lies in the bitmap");
    const float pointsWide = rect.size.width / scale;
    const float pointsHigh = rect.size.height / scale;

    const OutlineTracer::Result traced = tracer.trace(rect, threshold);
    fuzzCheck(traced.outcome != OutlineTracer::Outcome::Unclosed, "AutoPolygonOutline",
              "every outline closes");
    fuzzCheck(within(traced.points, pointsWide, pointsHigh), "AutoPolygonOutline",
              "the outline lies in the rect");
    if (traced.points.size() < 3) {
        return;
    }
    const std::vector<Vec2> simplified = simplifyOutline(traced.points, epsilon);
    if (simplified.size() < 3) {
        return;
    }
    const ExpandedOutline expanded = expandOutline(simplified, epsilon, pointsWide, pointsHigh);
    if (expanded.outcome != ExpandedOutline::Outcome::Expanded) {
        return;
    }
    // Clipper's tenths: the cut may round a coordinate by a hair.
    fuzzCheck(within(expanded.points, pointsWide + 1e-3f, pointsHigh + 1e-3f), "AutoPolygonOutline",
              "the grown outline lies in the rect");
    const std::vector<Vec2> corners = triangulateOutline(expanded.points);
    fuzzCheck(corners.size() % 3 == 0, "AutoPolygonOutline", "three corners per triangle");
}

}  // namespace fuzz
}  // namespace lark

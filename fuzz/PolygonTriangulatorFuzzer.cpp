// triangulateOutline over an outline from the input. Input: a mode byte
// (bit 0: raw floats, else small grid coordinates), then the points: two
// signed bytes each on the grid (so repeats, collinear runs and crossings are
// common), or two raw little-endian floats each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/scene/PolygonTriangulator.h"

namespace lark {
namespace fuzz {
namespace {

constexpr size_t kMaxPoints = 512;

float rawFloat(FuzzInput& input) {
    const uint32_t bits = input.u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void fuzzPolygonTriangulator(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool raw = (input.byte() & 1) != 0;
    std::vector<Vec2> outline;
    while (input.remaining() > 0 && outline.size() < kMaxPoints) {
        if (raw) {
            const float x = rawFloat(input);
            outline.emplace_back(x, rawFloat(input));
        } else {
            const float x = float(int8_t(input.byte()));
            outline.emplace_back(x, float(int8_t(input.byte())));
        }
    }

    const std::vector<Vec2> corners = triangulateOutline(outline);
    fuzzCheck(corners.size() % 3 == 0, "PolygonTriangulator", "three corners per triangle");
    fuzzCheck(outline.size() < 3 || corners.size() <= 3 * (outline.size() - 2), "PolygonTriangulator",
              "at most n - 2 triangles");
    for (const Vec2& corner : corners) {
        fuzzCheck(std::find(outline.begin(), outline.end(), corner) != outline.end(), "PolygonTriangulator",
                  "every corner is an outline point");
    }
}

}  // namespace fuzz
}  // namespace lark

// The grid the UI benchmarks lay their 1,000 nodes out on: 20 x 20 points
// each, 40 to a row in 24-point cells from the bottom-left corner of the
// 960 x 640 window.
#pragma once

#include "lark/base/math/Vec2.h"

namespace lark {
namespace bench {

constexpr int kGridWindowWidth = 960;
constexpr int kGridWindowHeight = 640;
constexpr int kGridCount = 1000;
constexpr int kGridColumns = 40;
constexpr float kGridCell = 24.0f;
constexpr float kGridSide = 20.0f;

// Where the i-th node goes.
inline Vec2 gridCellOf(int i) {
    return Vec2(static_cast<float>(i % kGridColumns) * kGridCell,
                static_cast<float>(i / kGridColumns) * kGridCell);
}

}  // namespace bench
}  // namespace lark

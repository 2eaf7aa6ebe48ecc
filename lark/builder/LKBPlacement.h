// Where a document's numbers land: positions by placement type and sizes
// by size type, both against a container size, and the process-wide
// resolution scale that scaled positions, sizes, scales and floats follow.
#pragma once

#include <cstdint>

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {
class Node;
}

namespace larkbuilder {

// 1.0 until set; set before documents are read (main thread only).
float currentResolutionScale();
void setResolutionScale(float scale);

// (0, 0) for an unknown placement type; percent results are truncated
// toward zero.
lark::Vec2 absolutePosition(const lark::Vec2& point, int32_t placementType, const lark::Size& containerSize);

// Logs "Unknown LKB type." and keeps the numbers for an unknown size type.
lark::Size relativeSize(const lark::Size& size, int32_t sizeType, const lark::Size& containerSize);

// Scale type 1 multiplies both by the resolution scale.
lark::Vec2 scaledPair(float x, float y, int32_t scaleType);

// Sets the node's scale from a pair read with its scale type.
void applyRelativeScale(lark::Node* node, float scaleX, float scaleY, int32_t scaleType);

}  // namespace larkbuilder

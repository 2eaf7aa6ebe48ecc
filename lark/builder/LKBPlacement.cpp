/*
 * Turns the positions, sizes and scales a document codes into the values nodes take, with the
 * coded type choosing the rule. Corner and inset types measure from the container, percent types
 * take a share of it, and scaled types multiply by one factor shared by the whole program. That
 * factor is read at each call, so setResolutionScale affects later conversions only.
 */
#include "lark/builder/LKBPlacement.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"

namespace larkbuilder {

namespace {

float gResolutionScale = 1.0f;

// W * value / 100, truncated toward zero (in floats: a document's numbers
// may lie beyond every integer type).
float percentOf(float whole, float value) {
    // For a whole of 333 and a value of 50 this cuts 166.5 to 166; a value of -50 gives -166.
    return std::trunc(whole * value / 100.0f);
}

}  // namespace

float currentResolutionScale() {
    return gResolutionScale;
}

void setResolutionScale(float scale) {
    gResolutionScale = scale;
}

lark::Vec2 absolutePosition(const lark::Vec2& point, int32_t placementType, const lark::Size& container) {
    switch (static_cast<LKBPositionKind>(placementType)) {
        case LKBPositionKind::BOTTOM_LEFT:
            return point;
        case LKBPositionKind::TOP_LEFT:
            return lark::Vec2(point.x, container.height - point.y);
        case LKBPositionKind::TOP_RIGHT:
            return lark::Vec2(container.width - point.x, container.height - point.y);
        case LKBPositionKind::BOTTOM_RIGHT:
            return lark::Vec2(container.width - point.x, point.y);
        case LKBPositionKind::PERCENT:
            return lark::Vec2(percentOf(container.width, point.x), percentOf(container.height, point.y));
        case LKBPositionKind::SCALED:
            return point * gResolutionScale;
    }
    // Reached for a type outside the cases above: the point is dropped for the origin, without the
    // log line relativeSize writes.
    return lark::Vec2::ZERO;
}

lark::Size relativeSize(const lark::Size& size, int32_t sizeType, const lark::Size& container) {
    switch (static_cast<LKBSizeKind>(sizeType)) {
        case LKBSizeKind::ABSOLUTE:
            return size;
        case LKBSizeKind::PERCENT:
            return lark::Size(percentOf(container.width, size.width),
                              percentOf(container.height, size.height));
        case LKBSizeKind::INSET:
            // A container of 480 by 320 and a size of 20 by 10 give 460 by 310.
            return lark::Size(container.width - size.width, container.height - size.height);
        case LKBSizeKind::WIDTH_PERCENT:
            return lark::Size(percentOf(container.width, size.width), size.height);
        case LKBSizeKind::HEIGHT_PERCENT:
            return lark::Size(size.width, percentOf(container.height, size.height));
        case LKBSizeKind::SCALED:
            return lark::Size(size.width * gResolutionScale, size.height * gResolutionScale);
    }
    lark::log("Unknown LKB type.");
    return size;
}

lark::Vec2 scaledPair(float x, float y, int32_t scaleType) {
    // Type 1 alone applies the factor; with other types the pair comes back as it was.
    if (scaleType == 1) {
        return lark::Vec2(x * gResolutionScale, y * gResolutionScale);
    }
    return lark::Vec2(x, y);
}

void applyRelativeScale(lark::Node* node, float scaleX, float scaleY, int32_t scaleType) {
    const lark::Vec2 scale = scaledPair(scaleX, scaleY, scaleType);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
}

}  // namespace larkbuilder

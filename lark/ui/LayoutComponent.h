// Keeps a node's position and size relative to its parent.
//
// A node carries it under the name "__ui_layout". Per axis the node is
// pinned to an edge of the parent at a margin, centred, or placed at a
// fraction of the parent's size; its size is a fraction of the parent's or
// stretched between the two margins. Setting position or size through the
// component recomputes the margins; refreshLayout recomputes position and
// size from margins and percents for the current parent size and then
// refreshes the components of the node's children (Helper::doLayout), so
// one refresh at the root adapts a whole tree made for another screen.
//
// Turning a percent on turns the edge of its axis off and the reverse; a
// percent size and a stretched size exclude each other. The operations that
// need the parent do only what they can without one. Non-finite sizes and
// percents are refused with a log line. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Component.h"

namespace lark {

class Node;

namespace ui {

class LayoutComponent : public Component {
public:
    enum class HorizontalEdge : int32_t {
        NONE = 0,
        LEFT = 1,
        RIGHT = 2,
        CENTER = 3,
    };
    enum class VerticalEdge : int32_t {
        NONE = 0,
        BOTTOM = 1,
        TOP = 2,
        CENTER = 3,
    };

    // The name the component is kept under.
    static const char* const kComponentName;

    // Autoreleased; null on failure.
    static LayoutComponent* create();
    // The node's layout component, created and added when it has none; null
    // for a null node or when creation fails.
    static LayoutComponent* bindLayoutComponent(Node* node);

    LayoutComponent();
    ~LayoutComponent() override;
    bool init() override;

    // --- the owner's geometry, through the component
    Vec2 getPosition() const;
    void setPosition(const Vec2& position);
    Vec2 getAnchorPosition() const;
    // Moves the anchor without moving the owner on screen.
    void setAnchorPosition(const Vec2& anchor);
    Size getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);

    // --- edges and margins
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setHorizontalEdge(HorizontalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(VerticalEdge edge);
    float getLeftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    // --- percent position
    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentXEnabled(bool enabled);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    void setPositionPercentYEnabled(bool enabled);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    // --- percent and stretched size
    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentWidthEnabled(bool enabled);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool enabled);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);
    // Both percent flags at once.
    void setUsingPercentContentSize(bool enabled);
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchWidthEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setStretchHeightEnabled(bool enabled);

    // Position and size from margins and percents for the parent's current
    // size, then the children's components; nothing while inactive or
    // without a parent.
    void refreshLayout();
    // Off freezes the owner where it is.
    void setActiveEnabled(bool enabled) { _isActive = enabled; }
    bool isActiveEnabled() const { return _isActive; }
    // On: only the percents of an axis without an edge apply.
    void setPercentOnlyEnabled(bool enabled) { _isPercentOnly = enabled; }
    bool isPercentOnlyEnabled() const { return _isPercentOnly; }

private:
    Node* ownerParent() const;
    void recomputeHorizontalMargins();
    void recomputeVerticalMargins();
    // The owner's children laid out in turn.
    void layoutOwnerChildren();

    HorizontalEdge _horizontalEdge;
    VerticalEdge _verticalEdge;
    float _leftMargin;
    float _rightMargin;
    float _bottomMargin;
    float _topMargin;
    bool _usingPositionPercentX;
    float _positionPercentX;
    bool _usingPositionPercentY;
    float _positionPercentY;
    bool _usingStretchWidth;
    bool _usingStretchHeight;
    float _percentWidth;
    bool _usingPercentWidth;
    float _percentHeight;
    bool _usingPercentHeight;
    bool _isActive;
    bool _isPercentOnly;
};

}  // namespace ui
}  // namespace lark

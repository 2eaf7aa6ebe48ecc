/*
 * Keeps a node's position and size tied to its parent through stored margins, percents and mode
 * flags. Setters for position and size write the owner first and then derive percents and margins
 * from it, so the stored rules describe where the owner stands. The flag setters only choose which
 * rule applies and move nothing. refreshLayout goes the other way: it feeds the stored rules of
 * each axis to refreshAxis, writes the result to the owner and then lays out the children. Set the
 * geometry while the parent has its design size, then refresh after the parent's size changes.
 */
#include "lark/ui/LayoutComponent.h"

#include <algorithm>
#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/scene/Node.h"
#include "lark/ui/Helper.h"
#include "lark/ui/PagedLayoutProtocol.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

namespace {

// False, with a log line naming the setter, for a value that would make the
// owner's geometry NaN.
bool acceptValue(const char* setter, float value) {
    // isfinite turns down both infinities as well as NaN. Once stored, such a value would return
    // on each later refresh through the products with the parent's size.
    if (std::isfinite(value)) {
        return true;
    }
    log("LayoutComponent::%s: refused %g", setter, static_cast<double>(value));
    return false;
}

}  // namespace

const char* const LayoutComponent::kComponentName = "__ui_layout";

LayoutComponent* LayoutComponent::create() {
    return createAutoreleased<LayoutComponent>();
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // A component of another type under this name counts as not found, so the code goes on to add
    // a new one.
    if (auto* found = dynamic_cast<LayoutComponent*>(node->getComponent(kComponentName))) {
        return found;
    }
    LayoutComponent* component = create();
    // When the node refuses the component, the autorelease pool is left to dispose of it and the
    // caller gets null.
    if (component == nullptr || !node->addComponent(component)) {
        return nullptr;
    }
    return component;
}

LayoutComponent::LayoutComponent()
    : _horizontalEdge(HorizontalEdge::NONE),
      _verticalEdge(VerticalEdge::NONE),
      _leftMargin(0.0f),
      _rightMargin(0.0f),
      _bottomMargin(0.0f),
      _topMargin(0.0f),
      _usingPositionPercentX(false),
      _positionPercentX(0.0f),
      _usingPositionPercentY(false),
      _positionPercentY(0.0f),
      _usingStretchWidth(false),
      _usingStretchHeight(false),
      _percentWidth(0.0f),
      _usingPercentWidth(false),
      _percentHeight(0.0f),
      _usingPercentHeight(false),
      _isActive(true),
      _isPercentOnly(false) {
    // The name has to be in place before the component is added, because bindLayoutComponent looks
    // it up by this name.
    _name = kComponentName;
}

LayoutComponent::~LayoutComponent() = default;

bool LayoutComponent::init() {
    return Component::init();
}

// Null for a component without an owner as well as for an owner without a parent. A non-null
// result therefore proves that _owner is set, and callers dereference _owner on that ground.
Node* LayoutComponent::ownerParent() const {
    return _owner != nullptr ? _owner->getParent() : nullptr;
}

// --- margins from the owner's geometry

void LayoutComponent::recomputeHorizontalMargins() {
    const Node* parent = ownerParent();
    if (parent == nullptr) {
        return;
    }
    const float x = _owner->getPosition().x;
    const float anchor = _owner->getAnchorPoint().x;
    const float width = _owner->getContentSize().width;
    // The owner's near side lies anchor * width before its position and the far side (1 - anchor)
    // * width after it. In a parent 400 wide, an owner 100 wide with anchor 0.5 at x 120 gets a
    // left margin of 70 and a right margin of 400 - 170 = 230; 70 + 100 + 230 makes up the 400
    // again.
    _leftMargin = x - anchor * width;
    _rightMargin = parent->getContentSize().width - (x + (1.0f - anchor) * width);
}

void LayoutComponent::recomputeVerticalMargins() {
    const Node* parent = ownerParent();
    if (parent == nullptr) {
        return;
    }
    const float y = _owner->getPosition().y;
    const float anchor = _owner->getAnchorPoint().y;
    const float height = _owner->getContentSize().height;
    // The vertical axis grows upwards, so the near end is the bottom and the far end the top.
    _bottomMargin = y - anchor * height;
    _topMargin = parent->getContentSize().height - (y + (1.0f - anchor) * height);
}

// --- the owner's geometry

Vec2 LayoutComponent::getPosition() const {
    return _owner != nullptr ? _owner->getPosition() : Vec2::ZERO;
}

// Percents and margins are recorded whichever mode is on. A mode turned on later then starts from
// the place the owner already has.
void LayoutComponent::setPosition(const Vec2& position) {
    if (_owner == nullptr) {
        return;
    }
    const Node* parent = ownerParent();
    if (parent == nullptr) {
        // With no parent there is nothing to measure against, so the earlier percents and margins
        // stay as they were.
        _owner->setPosition(position);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    Vec2 placed = position;
    if (parentSize.width != 0.0f) {
        _positionPercentX = placed.x / parentSize.width;
    } else {
        _positionPercentX = 0.0f;
        // A parent of zero width gives no fraction, and dividing by it would yield infinity or
        // NaN. If x follows the percent, the owner goes to 0, which is what refreshAxis computes
        // for that parent; otherwise the requested x stands.
        if (_usingPositionPercentX || _horizontalEdge == HorizontalEdge::CENTER) {
            placed.x = 0.0f;
        }
    }
    if (parentSize.height != 0.0f) {
        _positionPercentY = placed.y / parentSize.height;
    } else {
        _positionPercentY = 0.0f;
        if (_usingPositionPercentY || _verticalEdge == VerticalEdge::CENTER) {
            placed.y = 0.0f;
        }
    }
    _owner->setPosition(placed);
    // This has to follow the write to the owner, since the margins are read back from its
    // geometry.
    recomputeHorizontalMargins();
    recomputeVerticalMargins();
}

Vec2 LayoutComponent::getAnchorPosition() const {
    return _owner != nullptr ? _owner->getAnchorPoint() : Vec2::ZERO;
}

void LayoutComponent::setAnchorPosition(const Vec2& anchor) {
    if (_owner == nullptr) {
        return;
    }
    // The shift is measured from the bounding box, before and after. For an unscaled, unrotated
    // 100 by 40 owner at (10, 20), going from anchor (0, 0) to (0.5, 0.5) moves the box origin to
    // (-40, 0). The difference (50, 20) is added back and the position becomes (60, 40).
    const Rect before = _owner->getBoundingBox();
    _owner->setAnchorPoint(anchor);
    const Rect after = _owner->getBoundingBox();
    // Going through the component's setPosition also renews percents and margins for the new
    // anchor.
    setPosition(_owner->getPosition() + (before.origin - after.origin));
}

Size LayoutComponent::getSize() const {
    return _owner != nullptr ? _owner->getContentSize() : Size::ZERO;
}

void LayoutComponent::setSize(const Size& size) {
    // Both sides are checked before anything is written, so a size with one bad side is refused
    // whole.
    if (!acceptValue("setSize", size.width) || !acceptValue("setSize", size.height) || _owner == nullptr) {
        return;
    }
    const Node* parent = ownerParent();
    if (parent == nullptr) {
        _owner->setContentSize(size);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    Size sized = size;
    if (parentSize.width != 0.0f) {
        _percentWidth = sized.width / parentSize.width;
    } else {
        _percentWidth = 0.0f;
        // Matches what refreshAxis yields for a parent of zero extent. A stretched size on a
        // CENTER axis is left out because there it comes from the margins and not from the
        // percent.
        if (_usingPercentWidth || (_horizontalEdge != HorizontalEdge::CENTER && _usingStretchWidth)) {
            sized.width = 0.0f;
        }
    }
    if (parentSize.height != 0.0f) {
        _percentHeight = sized.height / parentSize.height;
    } else {
        _percentHeight = 0.0f;
        if (_usingPercentHeight || (_verticalEdge != VerticalEdge::CENTER && _usingStretchHeight)) {
            sized.height = 0.0f;
        }
    }
    _owner->setContentSize(sized);
    recomputeHorizontalMargins();
    recomputeVerticalMargins();
}

float LayoutComponent::getSizeWidth() const {
    return getSize().width;
}

void LayoutComponent::setSizeWidth(float width) {
    if (!acceptValue("setSizeWidth", width) || _owner == nullptr) {
        return;
    }
    // Starts from the current size so that the height survives; only the horizontal margins need
    // renewing afterwards.
    Size sized = _owner->getContentSize();
    sized.width = width;
    if (const Node* parent = ownerParent()) {
        const float parentWidth = parent->getContentSize().width;
        if (parentWidth != 0.0f) {
            _percentWidth = width / parentWidth;
        } else {
            _percentWidth = 0.0f;
            if (_usingPercentWidth) {
                sized.width = 0.0f;
            }
        }
    }
    _owner->setContentSize(sized);
    recomputeHorizontalMargins();
}

float LayoutComponent::getSizeHeight() const {
    return getSize().height;
}

void LayoutComponent::setSizeHeight(float height) {
    if (!acceptValue("setSizeHeight", height) || _owner == nullptr) {
        return;
    }
    Size sized = _owner->getContentSize();
    sized.height = height;
    if (const Node* parent = ownerParent()) {
        const float parentHeight = parent->getContentSize().height;
        if (parentHeight != 0.0f) {
            _percentHeight = height / parentHeight;
        } else {
            _percentHeight = 0.0f;
            if (_usingPercentHeight) {
                sized.height = 0.0f;
            }
        }
    }
    _owner->setContentSize(sized);
    recomputeVerticalMargins();
}

// --- flags that exclude each other

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    _horizontalEdge = edge;
    // Only a real edge switches the percent off. Going back to NONE does not switch it on again,
    // so the axis then has no position rule until one is chosen.
    if (edge != HorizontalEdge::NONE) {
        _usingPositionPercentX = false;
    }
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    _verticalEdge = edge;
    if (edge != VerticalEdge::NONE) {
        _usingPositionPercentY = false;
    }
}

void LayoutComponent::setPositionPercentXEnabled(bool enabled) {
    _usingPositionPercentX = enabled;
    // Turning the percent off leaves the edge as it is, which is already NONE if the percent was
    // on.
    if (enabled) {
        _horizontalEdge = HorizontalEdge::NONE;
    }
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled) {
    _usingPositionPercentY = enabled;
    if (enabled) {
        _verticalEdge = VerticalEdge::NONE;
    }
}

void LayoutComponent::setPercentWidthEnabled(bool enabled) {
    _usingPercentWidth = enabled;
    // Both size modes share _percentWidth, so changing from one to the other keeps the stored
    // fraction.
    if (enabled) {
        _usingStretchWidth = false;
    }
}

void LayoutComponent::setPercentHeightEnabled(bool enabled) {
    _usingPercentHeight = enabled;
    if (enabled) {
        _usingStretchHeight = false;
    }
}

void LayoutComponent::setStretchWidthEnabled(bool enabled) {
    _usingStretchWidth = enabled;
    if (enabled) {
        _usingPercentWidth = false;
    }
}

void LayoutComponent::setStretchHeightEnabled(bool enabled) {
    _usingStretchHeight = enabled;
    if (enabled) {
        _usingPercentHeight = false;
    }
}

void LayoutComponent::setUsingPercentContentSize(bool enabled) {
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

// --- values that move the owner at once

void LayoutComponent::setPositionPercentX(float percent) {
    if (!acceptValue("setPositionPercentX", percent)) {
        return;
    }
    // Stored even when it can't be applied yet; the next refreshLayout picks it up.
    _positionPercentX = percent;
    const Node* parent = ownerParent();
    // A centred axis also takes its position from the percent, so a CENTER owner moves to parent
    // width * percent, which is the middle only at 0.5.
    if ((_usingPositionPercentX || _horizontalEdge == HorizontalEdge::CENTER) && parent != nullptr) {
        _owner->setPositionX(parent->getContentSize().width * percent);
        recomputeHorizontalMargins();
    }
}

void LayoutComponent::setPositionPercentY(float percent) {
    if (!acceptValue("setPositionPercentY", percent)) {
        return;
    }
    _positionPercentY = percent;
    const Node* parent = ownerParent();
    if ((_usingPositionPercentY || _verticalEdge == VerticalEdge::CENTER) && parent != nullptr) {
        _owner->setPositionY(parent->getContentSize().height * percent);
        recomputeVerticalMargins();
    }
}

void LayoutComponent::setPercentWidth(float percent) {
    if (!acceptValue("setPercentWidth", percent)) {
        return;
    }
    _percentWidth = percent;
    const Node* parent = ownerParent();
    // A stretched width does not react here. It uses the new percent at the next refreshLayout.
    if (_usingPercentWidth && parent != nullptr) {
        Size sized = _owner->getContentSize();
        sized.width = parent->getContentSize().width * percent;
        _owner->setContentSize(sized);
        recomputeHorizontalMargins();
    }
}

void LayoutComponent::setPercentHeight(float percent) {
    if (!acceptValue("setPercentHeight", percent)) {
        return;
    }
    _percentHeight = percent;
    const Node* parent = ownerParent();
    if (_usingPercentHeight && parent != nullptr) {
        Size sized = _owner->getContentSize();
        sized.height = parent->getContentSize().height * percent;
        _owner->setContentSize(sized);
        recomputeVerticalMargins();
    }
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    // Each axis is checked on its own: with (NaN, 0.5) the width keeps its old percent and the
    // height still takes 0.5.
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

// --- refreshing

namespace {

// One axis of the component, whichever it is: the edge (NONE 0, the near
// edge 1, the far edge 2, CENTER 3, as both edge kinds number them), the
// margins at the near (left, bottom) and far (right, top) ends, and the
// percents and flags of the axis.
struct AxisRule {
    // refreshLayout fills this struct by position. Swapping neighbouring fields of one type would
    // still compile and would silently mix up margins or flags.
    int32_t edge;
    float nearMargin;
    float farMargin;
    bool usingPositionPercent;
    float positionPercent;
    bool usingStretch;
    bool usingPercent;
    // The fraction of the parent's extent, read for a percent size and for a stretched one too,
    // except where a centred axis stretches between its margins.
    float percent;
    bool percentOnly;
};

// refreshLayout casts both edge enums to these numbers, so they have to be changed together.
constexpr int32_t kNoEdge = 0;
constexpr int32_t kNearEdge = 1;
constexpr int32_t kFarEdge = 2;
constexpr int32_t kCentre = 3;

// The owner's extent and position along the axis for the parent's extent.
void refreshAxis(const AxisRule& rule, float parentExtent, float anchor, float* extent, float* position) {
    if (rule.edge == kNoEdge) {
        // Without an edge a stretched axis takes the percent for its extent and holds the near
        // margin. Percent-only mode falls through to the plain percent rules.
        if (rule.usingStretch && !rule.percentOnly) {
            *extent = parentExtent * rule.percent;
            *position = rule.nearMargin + anchor * *extent;
            return;
        }
        if (rule.usingPositionPercent) {
            *position = parentExtent * rule.positionPercent;
        }
        if (rule.usingPercent) {
            *extent = parentExtent * rule.percent;
        }
        return;
    }
    // Percent-only mode leaves an axis with an edge untouched, both position and extent.
    if (rule.percentOnly) {
        return;
    }
    if (rule.edge == kCentre) {
        // Fills the room between the margins: a parent of 500 with margins 40 and 60 gives 400,
        // and with anchor 0.5 the position is 40 + 200 = 240. A parent of 80 would give -20, which
        // is raised to 0.
        if (rule.usingStretch) {
            *extent = std::max(parentExtent - rule.nearMargin - rule.farMargin, 0.0f);
            *position = rule.nearMargin + anchor * *extent;
        } else {
            if (rule.usingPercent) {
                *extent = parentExtent * rule.percent;
            }
            *position = parentExtent * rule.positionPercent;
        }
        return;
    }
    // The extent must be settled first, because both positions below depend on it. For the far
    // edge, a parent of 500, a margin of 20, an extent of 100 and anchor 0.5 give 500 - (20 + 50)
    // = 430, so the far side ends at 480.
    if (rule.usingPercent || rule.usingStretch) {
        *extent = parentExtent * rule.percent;
    }
    if (rule.edge == kNearEdge) {
        *position = rule.nearMargin + anchor * *extent;
    } else if (rule.edge == kFarEdge) {
        *position = parentExtent - (rule.farMargin + (1.0f - anchor) * *extent);
    }
}

}  // namespace

// Reads margins and percents but does not rewrite them, so the same rules serve again for the next
// parent size.
void LayoutComponent::refreshLayout() {
    const Node* parent = ownerParent();
    if (!_isActive || parent == nullptr) {
        return;
    }
    const Size& parentSize = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    // Both axes work on local copies, so the owner is written only once everything is computed.
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();
    refreshAxis({static_cast<int32_t>(_horizontalEdge), _leftMargin, _rightMargin, _usingPositionPercentX,
                 _positionPercentX, _usingStretchWidth, _usingPercentWidth, _percentWidth, _isPercentOnly},
                parentSize.width, anchor.x, &size.width, &position.x);
    refreshAxis({static_cast<int32_t>(_verticalEdge), _bottomMargin, _topMargin, _usingPositionPercentY,
                 _positionPercentY, _usingStretchHeight, _usingPercentHeight, _percentHeight, _isPercentOnly},
                parentSize.height, anchor.y, &size.height, &position.y);
    // Owner and component stay alive through the refits, whatever a size
    // change of the owner or a child's component does to them.
    Node* owner = _owner;
    const ScopedRetain heldOwner(owner);
    const ScopedRetain self(this);
    owner->setPosition(position);
    owner->setContentSize(size);
    layoutOwnerChildren();
}

void LayoutComponent::layoutOwnerChildren() {
    // The owner is checked again because setting its size in refreshLayout may have detached this
    // component.
    if (_owner == nullptr) {
        return;
    }
    if (auto* paged = dynamic_cast<PagedLayoutProtocol*>(_owner)) {
        paged->forceDoLayout();
        // The loop walks a list of its own, so a page that changes the owner's pages while being
        // laid out does not disturb it.
        const Vector<Widget*> pages(paged->getLayoutPages());
        for (Widget* page : pages) {
            Helper::doLayout(page);
        }
        return;
    }
    Helper::doLayout(_owner);
}

}  // namespace ui
}  // namespace lark

// lark::ui::ListView: item geometry, the closest-item queries, jumps and
// scrolls to items, and magnetic snapping.
#include <cmath>

#include "lark/ui/ListView.h"

namespace lark {
namespace ui {

// Gives one ratio that snapping applies both to the view and to the item, so equal points meet: x
// runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top. Both snapping
// callers leave before asking when the type is NONE.
Vec2 ListView::magneticAnchor(MagneticType type) {
    switch (type) {
        case MagneticType::NONE:
            return Vec2(0.0f, 0.0f);
        case MagneticType::CENTER:
            return Vec2(0.5f, 0.5f);
        case MagneticType::BOTH_ENDS:
            // The top left corner serves either direction: a horizontal list takes its left end
            // from it, a vertical one its top end. startMagneticSnap uses it as it is, while a
            // fling first picks one end from its movement.
            return Vec2(0.0f, 1.0f);
        case MagneticType::LEFT:
            return Vec2(0.0f, 0.5f);
        case MagneticType::RIGHT:
            return Vec2(1.0f, 0.5f);
        case MagneticType::TOP:
            return Vec2(0.5f, 1.0f);
        case MagneticType::BOTTOM:
            return Vec2(0.5f, 0.0f);
    }
    // The cases cover each enumerator, so this is reached just for a value cast from outside the
    // enum.
    return Vec2::ZERO;
}

// Relies on the item's place from the last layout. An item with its left edge at 120 and a width
// of 80 gives x = 160 for an anchor of 0.5.
Vec2 ListView::itemAnchorPosition(Widget* item, const Vec2& anchor) {
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftBoundary() + size.width * anchor.x,
                item->getBottomBoundary() + size.height * anchor.y);
}

// Subtracting the item's point from the view's point gives a container position, not a distance to
// move. In a view 300 wide with both ratios 0.5, an item at 400 that is 100 wide gives 150 - 450 =
// -300. The result is not held to the scroll boundaries here.
Vec2 ListView::itemDestination(const Vec2& positionRatioInView, Widget* item,
                               const Vec2& itemAnchorPoint) const {
    const Vec2 onView(_contentSize.width * positionRatioInView.x,
                      _contentSize.height * positionRatioInView.y);
    return onView - itemAnchorPosition(item, itemAnchorPoint);
}

// --- closest items

Widget* ListView::findClosestItem(const Vec2& target, const Vec2& anchor, std::ptrdiff_t first,
                                  float firstDistance, std::ptrdiff_t last, float lastDistance) {
    // A binary search over a range whose ends' distances are known; ties
    // go to the lower index. Items lie in order, so the distance has one
    // valley along the list.
    while (last - first > 1) {
        // Each pass keeps the half beside the nearer end and measures one item. With centres at
        // 50, 150, 250, 350 and 450 and a target of 270, the ends are 220 and 180 away, so item 2
        // (20 away) becomes the first; then item 3 (80 away) becomes the last, and item 2 is
        // returned.
        const std::ptrdiff_t middle = (first + last) / 2;
        const float middleDistance = (target - itemAnchorPosition(getItem(middle), anchor)).length();
        if (firstDistance <= lastDistance) {
            last = middle;
            lastDistance = middleDistance;
        } else {
            first = middle;
            firstDistance = middleDistance;
        }
    }
    return firstDistance <= lastDistance ? getItem(first) : getItem(last);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) {
    if (_items.empty()) {
        return nullptr;
    }
    // With a single item both ends are index 0, the search loop does not run and that item is
    // returned.
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(_items.size()) - 1;
    const float firstDistance = (targetPosition - itemAnchorPosition(getItem(0), itemAnchorPoint)).length();
    const float lastDistance = (targetPosition - itemAnchorPosition(getItem(last), itemAnchorPoint)).length();
    return findClosestItem(targetPosition, itemAnchorPoint, 0, firstDistance, last, lastDistance);
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) {
    // Turns a point of the view into the container's space, where the items are measured. With the
    // container at x = -200 and a view 300 wide, ratio 0.5 gives 150 + 200 = 350.
    const Vec2& inner = getInnerContainerPosition();
    const Vec2 target(_contentSize.width * positionRatioInView.x - inner.x,
                      _contentSize.height * positionRatioInView.y - inner.y);
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// Compares item centres with the view's left edge, so an item partly scrolled out can still be the
// answer: with the edge at 60 in the container and centres at 50 and 150, the first item wins. The
// three queries below work the same way at their own edges.
Widget* ListView::getLeftmostItemInCurrentView() {
    if (_direction != Direction::HORIZONTAL) {
        return nullptr;
    }
    return getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getRightmostItemInCurrentView() {
    if (_direction != Direction::HORIZONTAL) {
        return nullptr;
    }
    return getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getTopmostItemInCurrentView() {
    if (_direction != Direction::VERTICAL) {
        return nullptr;
    }
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getBottommostItemInCurrentView() {
    if (_direction != Direction::VERTICAL) {
        return nullptr;
    }
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.5f));
}

// --- jumps and scrolls to items

void ListView::jumpToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView,
                          const Vec2& itemAnchorPoint) {
    Widget* item = getItem(itemIndex);
    if (item == nullptr) {
        return;
    }
    // Must come before the destination is computed, which reads the items' edges. An index outside
    // the list has already returned, so it costs no layout.
    doLayout();
    Vec2 destination = itemDestination(positionRatioInView, item, itemAnchorPoint);
    // Without bounce nothing would bring the content back, so the overshoot is measured for the
    // planned move and added as a correction before jumping.
    if (!_bounceEnabled) {
        destination += outOfBoundaryAmount(destination - getInnerContainerPosition());
    }
    jumpContentTo(destination);
}

void ListView::scrollToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView,
                            const Vec2& itemAnchorPoint) {
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(std::ptrdiff_t itemIndex, const Vec2& positionRatioInView,
                            const Vec2& itemAnchorPoint, float timeInSec) {
    Widget* item = getItem(itemIndex);
    if (item == nullptr) {
        return;
    }
    // As a jump does: items added since the last layout have no place yet
    // (a scroll asked before the first frame would go nowhere).
    doLayout();
    autoScrollTo(itemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

// --- magnetic behaviour

Vec2 ListView::outOfBoundaryAmount(const Vec2& addition) {
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_ENDS) {
        return ScrollView::outOfBoundaryAmount(addition);
    }
    const Vec2 view(_contentSize.width, _contentSize.height);
    const Size& firstSize = _items.at(0)->getContentSize();
    const Size& lastSize = _items.at(_items.size() - 1)->getContentSize();
    const Vec2 firstItem(firstSize.width, firstSize.height);
    const Vec2 lastItem(lastSize.width, lastSize.height);
    Vec2 first = Vec2::ZERO;
    Vec2 last = Vec2::ZERO;
    switch (_magneticType) {
        case MagneticType::CENTER:
            // Half the free space on each side lets an end item reach the middle. In a view 300
            // wide, a first item of 100 gives 100 and a last item of 60 gives 120.
            first = (view - firstItem) / 2.0f;
            last = (view - lastItem) / 2.0f;
            break;
        case MagneticType::LEFT:
        case MagneticType::TOP:
            last = view - lastItem;
            break;
        case MagneticType::RIGHT:
        case MagneticType::BOTTOM:
            first = view - firstItem;
            break;
        default:
            break;
    }
    // The boundaries are widened for this computation only.
    const float left = _leftBoundary;
    const float right = _rightBoundary;
    const float top = _topBoundary;
    const float bottom = _bottomBoundary;
    // With boundaries at 0 and 300 and the amounts above, the left one moves to 100 and the right
    // one to 180: the first item then spans 100 to 200 and the last 120 to 180, both centred on
    // 150.
    _leftBoundary += first.x;
    _rightBoundary -= last.x;
    _topBoundary -= first.y;
    _bottomBoundary += last.y;
    // The base method works from the boundary fields, so they stay changed across this call. A
    // return added before the restoring lines would leave them shifted, and the next call would
    // shift them again.
    const Vec2 amount = ScrollView::outOfBoundaryAmount(addition);
    _leftBoundary = left;
    _rightBoundary = right;
    _topBoundary = top;
    _bottomBoundary = bottom;
    return amount;
}

void ListView::startDeceleratingScroll(const Vec2& delta, const Vec2& initialVelocity) {
    Vec2 adjusted = delta;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjusted = flattenToDirection(delta);
        // A fling that ends beyond an edge is left to the bounce.
        if (outOfBoundaryAmount(adjusted) == Vec2::ZERO) {
            MagneticType type = _magneticType;
            if (type == MagneticType::BOTH_ENDS) {
                if (_direction == Direction::VERTICAL) {
                    // Content moving up brings items in at the bottom, so that end is the one to
                    // align; moving down aligns the top. The horizontal case follows the same
                    // reasoning.
                    type = adjusted.y > 0.0f ? MagneticType::BOTTOM : MagneticType::TOP;
                } else if (_direction == Direction::HORIZONTAL) {
                    type = adjusted.x > 0.0f ? MagneticType::LEFT : MagneticType::RIGHT;
                }
            }
            const Vec2 anchor = magneticAnchor(type);
            const Vec2& inner = getInnerContainerPosition();
            const Vec2 magneticPoint(_contentSize.width * anchor.x - inner.x,
                                     _contentSize.height * anchor.y - inner.y);
            // Moving the content by a distance shifts the magnetic point the opposite way inside
            // it, hence the minus. With the point at 350 and a move of -130, the item nearest to
            // 480 is sought; if its centre is at 450, the move becomes 350 - 450 = -100.
            Widget* item = getClosestItemToPosition(magneticPoint - adjusted, anchor);
            if (item != nullptr) {
                adjusted = magneticPoint - itemAnchorPosition(item, anchor);
            }
        }
    }
    ScrollView::startDeceleratingScroll(adjusted, initialVelocity);
}

void ListView::handleRelease(Touch* touch) {
    // The base goes first because it may start a scroll of its own; snapping on top of that would
    // replace it.
    ScrollView::handleRelease(touch);
    if (!_autoScrolling) {
        startMagneticSnap();
    }
}

void ListView::setMagneticType(MagneticType type) {
    _magneticType = type;
    markItemsChanged();
    startMagneticSnap();
}

void ListView::startMagneticSnap() {
    if (_items.empty() || _magneticType == MagneticType::NONE) {
        return;
    }
    const Vec2 anchor = magneticAnchor(_magneticType);
    const Vec2& inner = getInnerContainerPosition();
    const Vec2 magneticPoint(_contentSize.width * anchor.x - inner.x,
                             _contentSize.height * anchor.y - inner.y);
    // The same anchor picks the item and places it. The index is looked up because scrollToItem
    // takes one, and scrollToItem ignores the -1 that a null item would give.
    Widget* item = getClosestItemToPosition(magneticPoint, anchor);
    scrollToItem(getIndex(item), anchor, anchor);
}

}  // namespace ui
}  // namespace lark

// lark::ui::Layout: keyboard focus moving through the children.
//
// Along a horizontal layout left and right move to the previous and next
// child, along a vertical one up and down; the other directions, and moving
// past either end, leave the layout through the enclosing layouts unless a
// layout with loop focus wraps around. Focus arriving at a layout goes on to
// the child nearest to (or farthest from) the widget that had it.
#include <cfloat>
#include <cmath>
#include <vector>

#include "lark/ui/Layout.h"

namespace lark {
namespace ui {

namespace {

// A null node gives null, as dynamic_cast does, so callers pass a parent on without checking it
// first.
Layout* focusLayoutOf(Node* node) {
    return dynamic_cast<Layout*>(node);
}

Widget* focusWidgetOf(Node* node) {
    return dynamic_cast<Widget*>(node);
}

// False for null and for nodes that are not widgets, which lets the searches below run over mixed
// children.
bool isFocusEnabledWidget(Node* node) {
    Widget* widget = focusWidgetOf(node);
    return widget != nullptr && widget->isFocusEnabled();
}

// Clears a flag when the scope ends, however it ends.
class FocusHandOver {
public:
    // Nesting two of these on one flag would let the inner one clear it too early, so the caller
    // tests the flag first. The flag must outlive the object.
    explicit FocusHandOver(bool* flag) : _flag(flag) { *_flag = true; }
    ~FocusHandOver() { *_flag = false; }
    FocusHandOver(const FocusHandOver&) = delete;
    FocusHandOver& operator=(const FocusHandOver&) = delete;

private:
    bool* _flag;
};

}  // namespace

// Works in two modes. When focus is arriving (_isFocusPassing) or the layout holds it itself, the
// focus is handed to a child or on to the parent. Otherwise current is a child that focus is
// leaving, and the direction decides between stepping along the layout and going out of it.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (_isFocusPassing || isFocused()) {
        Layout* parent = focusLayoutOf(_parent);
        // Cleared before any return, since a flag left set would make the next ordinary move look
        // like an arrival.
        _isFocusPassing = false;
        // A hand-over that comes back here while this layout is still
        // handing over goes round in a circle (layouts without a
        // focus-enabled leaf pass it back and forth): it ends here.
        if (_handingFocusOver) {
            return current;
        }
        FocusHandOver handOver(&_handingFocusOver);
        if (_passFocusToChild) {
            Widget* next = passFocusToChildWidget(direction, current);
            if (next == nullptr) {
                return nullptr;
            }
            // A layout as the answer means that no leaf took the focus, so the search goes on in
            // the parent with this layout as the place it came from. Without a parent the layout
            // itself is the answer.
            if (focusLayoutOf(next) != nullptr && parent != nullptr) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return next;
        }
        if (parent == nullptr) {
            return this;
        }
        // Makes the parent take the arriving branch even though it does not hold the focus.
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (current == nullptr) {
        return nullptr;
    }
    // A plain widget without focus is given back unchanged. A layout is let through, because
    // layouts name themselves as current when they send focus outwards.
    if (!current->isFocused() && focusLayoutOf(current) == nullptr) {
        return current;
    }
    // previous tells a step back from a step forward, along tells whether the direction follows
    // the stacking. For a horizontal layout LEFT sets both, RIGHT only along, and UP and DOWN
    // neither.
    bool previous = false;
    bool along = false;
    switch (_layoutType) {
        case Type::HORIZONTAL:
            previous = direction == FocusDirection::LEFT;
            along = previous || direction == FocusDirection::RIGHT;
            if (!along && direction != FocusDirection::UP && direction != FocusDirection::DOWN) {
                return current;
            }
            break;
        case Type::VERTICAL:
            previous = direction == FocusDirection::UP;
            along = previous || direction == FocusDirection::DOWN;
            if (!along && direction != FocusDirection::LEFT && direction != FocusDirection::RIGHT) {
                return current;
            }
            break;
        default:
            return current;
    }
    if (along) {
        return previous ? focusPrevious(direction, current) : focusNext(direction, current);
    }
    // Across the layout: out of it, unless it is at the edge of every
    // enclosing layout and none of them wraps around.
    if (!isAtContainerEdge(this, direction) || hasLoopingAncestor(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

// Returns the leaf that got the focus, or a layout when none was found, which
// findNextFocusedWidget takes as the sign to go on elsewhere.
Widget* Layout::passFocusToChildWidget(FocusDirection direction, Widget* current) {
    if (!hasFocusEnabledChild()) {
        return this;
    }
    Widget* previous = _focusedWidget;
    // The rule is chosen anew on each arrival because it depends on where the focus comes from.
    chooseChildSearchRule(direction, previous);
    const int index = _childSearchRule ? _childSearchRule(direction, previous) : firstFocusEnabledIndex();
    Widget* next = widgetAtOrAfterIndex(index);
    if (next == nullptr) {
        return this;
    }
    if (Layout* layout = focusLayoutOf(next)) {
        // A nested layout is entered the same way as this one, so the descent repeats until it
        // reaches a leaf; the leaf's own layout sends the event.
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    // The answer outlives whatever the focus callbacks release, until the
    // frame ends.
    next->retain();
    next->autorelease();
    dispatchFocusEvent(current, next);
    return next;
}

// Compares the old focus with the first leaf. Going RIGHT from x 50 towards a leaf at x 200, the
// focus enters from the near side and the nearest child is right. From x 300 it has jumped back,
// as after a wrap, and the farthest child is taken.
void Layout::chooseChildSearchRule(FocusDirection direction, Widget* baseWidget) {
    Widget* leaf = firstLeafWidget();
    // With no base or no leaf there is nothing to compare, and a rule set earlier stays in force.
    if (baseWidget == nullptr || leaf == nullptr) {
        return;
    }
    const Vec2 base = getFocusCenter(baseWidget);
    const Vec2 first = getFocusCenter(leaf);
    bool nearest = false;
    switch (direction) {
        case FocusDirection::LEFT:
            nearest = base.x > first.x;
            break;
        case FocusDirection::RIGHT:
            nearest = base.x <= first.x;
            break;
        case FocusDirection::UP:
            nearest = base.y < first.y;
            break;
        case FocusDirection::DOWN:
            nearest = base.y > first.y;
            break;
        default:
            return;
    }
    if (nearest) {
        // The rule captures this, so it must not be used after the layout is gone.
        _childSearchRule = [this](FocusDirection d, Widget* base) { return findNearestChildIndex(d, base); };
    } else {
        _childSearchRule = [this](FocusDirection d, Widget* base) { return findFarthestChildIndex(d, base); };
    }
}

// --- moving along the layout

Widget* Layout::focusNext(FocusDirection direction, Widget* current) {
    return focusStep(direction, current, true);
}

Widget* Layout::focusPrevious(FocusDirection direction, Widget* current) {
    return focusStep(direction, current, false);
}

// Walks from current in one direction until a widget accepts the focus, the layout is left, or the
// walk has come round.
Widget* Layout::focusStep(FocusDirection direction, Widget* current, bool forward) {
    Widget* const start = current;
    const Vector<Node*>& children = getChildren();
    // Widgets skipped because focus is off for them; a walk that comes
    // back to one of them finds nothing more and ends where it began.
    std::vector<const Widget*> skipped;
    for (;;) {
        const auto count = static_cast<std::ptrdiff_t>(children.size());
        const std::ptrdiff_t position = children.getIndex(current);
        // When current is not among the children its position is negative: forward then begins at
        // the front, while backward stays below zero and is treated as past the start.
        const std::ptrdiff_t index = forward ? position + 1 : (position < 0 ? -2 : position - 1);
        Widget* candidate = nullptr;
        if (forward ? index < count : index >= 0) {
            candidate = widgetAtOrAfterIndex(static_cast<int>(index));
            if (candidate == nullptr) {
                return current;
            }
        } else if (_loopFocus) {
            // Without this test a loop over disabled children would be pointless. It also
            // guarantees that the lookup below finds a widget, as candidate is used without a null
            // check.
            if (!hasFocusEnabledChild()) {
                return focusFallback(current);
            }
            candidate = widgetAtOrAfterIndex(forward ? 0 : static_cast<int>(count - 1));
        } else {
            // At the end of this layout the focus may still go on if an outer layout has a further
            // child or wraps around. The search for a wrapping one starts above this layout, whose
            // own loop flag is already known to be off.
            if (!isAtContainerEdge(current, direction) || hasLoopingAncestor(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            return focusFallback(current);
        }
        if (candidate->isFocusEnabled()) {
            if (Layout* layout = focusLayoutOf(candidate)) {
                // Marks the nested layout as receiving, so that it picks one of its own children
                // instead of stepping.
                layout->_isFocusPassing = true;
                return layout->findNextFocusedWidget(direction, layout);
            }
            // The losing widget named is the last one skipped; the widget
            // base stands the focused widget in for one without focus.
            candidate->retain();
            candidate->autorelease();
            dispatchFocusEvent(current, candidate);
            return candidate;
        }
        for (const Widget* seen : skipped) {
            if (seen == candidate) {
                return start;
            }
        }
        // With loop focus and children A, B and C all disabled, a walk from A skips B, C and A,
        // meets B again and returns A.
        skipped.push_back(candidate);
        // The next step is counted from the skipped widget; otherwise the same candidate would
        // come up again.
        current = candidate;
    }
}

Widget* Layout::focusFallback(Widget* current) const {
    // A layout stays the answer so that callers can see no leaf was found; for a plain widget the
    // focus stays with its present holder.
    return focusLayoutOf(current) != nullptr ? current : _focusedWidget;
}

// Climbs from widget through the enclosing layouts and is true only if none of them has a further
// child in the direction. For the last child of a row inside a column, RIGHT is true: the row is
// at its end and the column does not run sideways. For a middle child the first level already
// answers false.
bool Layout::isAtContainerEdge(Widget* widget, FocusDirection direction) const {
    for (Widget* child = widget; child != nullptr;) {
        Layout* parent = focusLayoutOf(child->getParent());
        // The climb ends at the first parent that is not a layout, even if there are layouts
        // further up.
        if (parent == nullptr) {
            return true;
        }
        const Vector<Node*>& siblings = parent->getChildren();
        const std::ptrdiff_t index = siblings.getIndex(child);
        const auto last = static_cast<std::ptrdiff_t>(siblings.size()) - 1;
        bool goOn = false;
        switch (parent->getLayoutType()) {
            case Type::HORIZONTAL:
                switch (direction) {
                    case FocusDirection::UP:
                    case FocusDirection::DOWN:
                        // Up and down lead across a row, so the row has nothing to offer and the
                        // next level decides.
                        goOn = true;
                        break;
                    case FocusDirection::RIGHT:
                        goOn = index == last;
                        break;
                    case FocusDirection::LEFT:
                        goOn = index == 0;
                        break;
                }
                break;
            case Type::VERTICAL:
                switch (direction) {
                    case FocusDirection::LEFT:
                    case FocusDirection::RIGHT:
                        goOn = true;
                        break;
                    case FocusDirection::DOWN:
                        goOn = index == last;
                        break;
                    case FocusDirection::UP:
                        goOn = index == 0;
                        break;
                }
                break;
            default:
                // In other layout types the order of the children says nothing about direction, so
                // they count as not at the edge.
                break;
        }
        if (!goOn) {
            return false;
        }
        child = parent;
    }
    return true;
}

// Starts at the parent of widget, so the widget's own loop flag does not count. The caller decides
// whether the search includes this layout by passing a child of it or the layout itself.
bool Layout::hasLoopingAncestor(Widget* widget, FocusDirection direction) const {
    if (widget == nullptr) {
        return false;
    }
    for (Layout* layout = focusLayoutOf(widget->getParent()); layout != nullptr;
         layout = focusLayoutOf(layout->getParent())) {
        if (!layout->isLoopFocus()) {
            continue;
        }
        switch (layout->getLayoutType()) {
            case Type::VERTICAL:
                // Loop focus helps only along the stacking direction; a looping column offers no
                // wrap for LEFT or RIGHT, and the search goes on above it.
                if (direction == FocusDirection::UP || direction == FocusDirection::DOWN) {
                    return true;
                }
                break;
            case Type::HORIZONTAL:
                if (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT) {
                    return true;
                }
                break;
            default:
                return false;
        }
    }
    return false;
}

// --- distances

Vec2 Layout::getFocusCenter(Widget* widget) const {
    // The centre is taken in world space, so widgets under different parents can be compared. A
    // layout is measured by its contents and not by its own content size. The widget must not be
    // null.
    Layout* layout = focusLayoutOf(widget);
    const Size size = layout != nullptr ? layout->getAccumulatedLayoutSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

Size Layout::getAccumulatedLayoutSize() const {
    Size sum = Size::ZERO;
    int count = 0;
    for (Node* child : getChildren()) {
        if (Layout* layout = focusLayoutOf(child)) {
            const Size size = layout->getAccumulatedLayoutSize();
            sum.width += size.width;
            sum.height += size.height;
        } else if (Widget* widget = focusWidgetOf(child)) {
            Size size = widget->getContentSize();
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                const Margin& margin = parameter->getMargin();
                // Half of both margins together is added: margins of 10 and 30 widen the child by
                // 20.
                size.width += (margin.left + margin.right) / 2.0f;
                size.height += (margin.top + margin.bottom) / 2.0f;
            }
            sum.width += size.width;
            sum.height += size.height;
            ++count;
        }
    }
    // Along the stacking direction the children add up; across it one
    // child's extent counts. Without plain widgets the sum stands.
    if (count > 0) {
        const auto n = static_cast<float>(count);
        if (_layoutType == Type::VERTICAL) {
            // Leaves sum / n, the average. Three widgets 100 wide in a column add up to 300, and
            // 300 - 100 * 2 gives 100.
            sum.width -= sum.width / n * (n - 1.0f);
        } else if (_layoutType == Type::HORIZONTAL) {
            sum.height -= sum.height / n * (n - 1.0f);
        }
    }
    return sum;
}

// Goes down through nested layouts and returns the smallest or largest distance between the centre
// of baseWidget and a focus-enabled plain widget.
float Layout::descendantDistance(Widget* baseWidget, bool nearest) const {
    const Vec2 centre = getFocusCenter(baseWidget);
    // If nothing qualifies, this start value is returned. In an enclosing layout it never beats
    // the best so far, so a nested layout without candidates drops out by itself.
    float best = nearest ? FLT_MAX : -FLT_MAX;
    for (Node* child : getChildren()) {
        float length = 0.0f;
        if (Layout* layout = focusLayoutOf(child)) {
            length = layout->descendantDistance(baseWidget, nearest);
        } else if (isFocusEnabledWidget(child)) {
            length = (getFocusCenter(focusWidgetOf(child)) - centre).length();
        } else {
            continue;
        }
        // Whole units: a layout counts its descendants' distances cut down
        // to whole points.
        length = std::trunc(length);
        // The comparison is strict and follows the cut: 10.2 and 10.9 both count as 10.
        if (nearest ? length < best : length > best) {
            best = length;
        }
    }
    return best;
}

float Layout::nearestDescendantDistance(Widget* baseWidget) const {
    return descendantDistance(baseWidget, true);
}

float Layout::farthestDescendantDistance(Widget* baseWidget) const {
    return descendantDistance(baseWidget, false);
}

int Layout::childIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest) {
    // No distance can guide the choice without a base or when the base is this layout, so the
    // first child that takes focus is used.
    if (baseWidget == nullptr || baseWidget == this) {
        return firstFocusEnabledIndex();
    }
    switch (direction) {
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            break;
        default:
            return 0;
    }
    const Vec2 centre = getFocusCenter(baseWidget);
    float best = nearest ? FLT_MAX : -FLT_MAX;
    int found = 0;
    const Vector<Node*>& children = getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        // A nested layout must itself be focus-enabled to be considered here, whereas
        // descendantDistance looks into nested layouts whatever their flag.
        if (!isFocusEnabledWidget(child)) {
            continue;
        }
        const Layout* layout = focusLayoutOf(child);
        const float length = layout != nullptr ? layout->descendantDistance(baseWidget, nearest)
                                               : (getFocusCenter(focusWidgetOf(child)) - centre).length();
        // Ties keep the earlier child.
        if (nearest ? length < best : length > best) {
            found = static_cast<int>(i);
            best = length;
        }
    }
    return found;
}

int Layout::findNearestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return childIndexByDistance(direction, baseWidget, true);
}

int Layout::findFarthestChildIndex(FocusDirection direction, Widget* baseWidget) {
    return childIndexByDistance(direction, baseWidget, false);
}

// --- children

int Layout::firstFocusEnabledIndex() const {
    const Vector<Node*>& children = getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        if (isFocusEnabledWidget(children.at(i))) {
            return static_cast<int>(i);
        }
    }
    // Also 0 when no child takes focus, so the result alone does not show that one was found;
    // callers test hasFocusEnabledChild where it matters.
    return 0;
}

// Looks for widgets of any kind, focus-enabled or not; the caller has to check. Null means that no
// child is a widget.
Widget* Layout::widgetAtOrAfterIndex(int index) const {
    const Vector<Node*>& children = getChildren();
    const size_t start = index > 0 ? static_cast<size_t>(index) : 0;
    for (size_t i = start; i < children.size(); ++i) {
        if (Widget* widget = focusWidgetOf(children.at(i))) {
            return widget;
        }
    }
    // Wraps to the children before the start. With a plain node, a widget and another plain node,
    // index 2 finds nothing up to the end and then returns the widget at 1. The second bound
    // covers an index beyond the last child.
    for (size_t i = 0; i < start && i < children.size(); ++i) {
        if (Widget* widget = focusWidgetOf(children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::firstLeafWidget() const {
    for (Node* child : getChildren()) {
        if (Layout* layout = focusLayoutOf(child)) {
            // A nested layout without a leaf is passed over and the search goes on with its next
            // sibling.
            if (Widget* leaf = layout->firstLeafWidget()) {
                return leaf;
            }
        } else if (Widget* widget = focusWidgetOf(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Looks at direct children only: a focus-enabled nested layout counts even if nothing inside it
// takes focus, which is why a hand-over can come back without a leaf.
bool Layout::hasFocusEnabledChild() const {
    for (Node* child : getChildren()) {
        if (isFocusEnabledWidget(child)) {
            return true;
        }
    }
    return false;
}

}  // namespace ui
}  // namespace lark

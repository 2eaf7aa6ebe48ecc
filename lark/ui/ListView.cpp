// lark::ui::ListView: items, their layout parameters and layout, the
// selection, and cloning.
#include "lark/ui/ListView.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/ui/LayoutParameter.h"

namespace lark {
namespace ui {

ListView* ListView::create() {
    return createAutoreleased<ListView>();
}

Ref* ListView::createInstance() {
    return ListView::create();
}

// An index of -1 means nothing is selected. The layout flag starts set so that the first
// doLayout() places the items.
ListView::ListView()
    : _model(nullptr),
      _gravity(Gravity::CENTER_VERTICAL),
      _magneticType(MagneticType::NONE),
      _magneticAllowedOutOfBoundary(true),
      _itemsMargin(0.0f),
      _scrollTime(1.0f),
      _curSelectedIndex(-1),
      _innerContainerDoLayoutDirty(true) {
    setTouchEnabled(true);
}

ListView::~ListView() {
    _eventCallback = nullptr;
    _items.clear();
    if (_model != nullptr) {
        _model->release();
        _model = nullptr;
    }
}

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    // Goes through this class's setDirection(), which also sets the vertical layout type and
    // requests a layout.
    setDirection(Direction::VERTICAL);
    return true;
}

std::string ListView::getDescription() const {
    return "ListView";
}

// --- children: every widget child is an item

void ListView::addChild(Node* child) {
    if (child != nullptr) {
        addChild(child, child->getLocalZOrder(), child->getName());
    }
}

void ListView::addChild(Node* child, int32_t localZOrder) {
    if (child != nullptr) {
        addChild(child, localZOrder, child->getName());
    }
}

void ListView::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    // The base call comes first because noteAddedItem() checks the child's parent, which is set
    // only once the container has taken it.
    ScrollView::addChild(child, localZOrder, tag);
    noteAddedItem(child);
}

void ListView::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    noteAddedItem(child);
}

void ListView::noteAddedItem(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    // Only a child the container did adopt, and only once.
    if (widget != nullptr && widget->getParent() == _innerContainer && _items.getIndex(widget) < 0) {
        _items.pushBack(widget);
        markItemsChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    auto* widget = dynamic_cast<Widget*>(child);
    // A null child or a widget that is not an item gives -1 here and takes the plain removal at
    // the end.
    const std::ptrdiff_t index = getIndex(widget);
    if (index >= 0) {
        adjustSelectionForRemoval(index);
        // Kept alive until the container has let go of it too.
        widget->retain();
        _items.erase(static_cast<std::size_t>(index));
        markItemsChanged();
        ScrollView::removeChild(child, cleanup);
        widget->release();
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    markItemsChanged();
}

// Keeps the selection on the same item when another one goes. With 3 selected, removing item 1
// makes it 2, removing item 3 clears it to -1, and removing item 5 leaves it at 3.
void ListView::adjustSelectionForRemoval(std::ptrdiff_t index) {
    if (_curSelectedIndex == -1 || index < 0) {
        return;
    }
    if (_curSelectedIndex > index) {
        --_curSelectedIndex;
    } else if (_curSelectedIndex == index) {
        _curSelectedIndex = -1;
    }
}

// --- items

const char* ListView::refusalOf(Widget* item) const {
    // Answers with the reason an item cannot be added, worded for the log, or null when it can.
    if (item == nullptr) {
        return "null item";
    }
    if (item->getParent() != nullptr) {
        return "the item already has a parent";
    }
    return nullptr;
}

void ListView::setItemModel(Widget* model) {
    if (model == nullptr) {
        log("ListView::setItemModel: null model ignored");
        return;
    }
    // Retained before the old model is released: if both are the same widget, releasing first
    // could destroy it.
    model->retain();
    if (_model != nullptr) {
        _model->release();
    }
    _model = model;
}

void ListView::pushBackDefaultItem() {
    if (_model == nullptr) {
        return;
    }
    Widget* item = _model->clone();
    if (item == nullptr) {
        return;
    }
    // The item is not listed yet, so its index is -1 and it gets the gap margin even when it will
    // be the first; doLayout() applies the parameter again with the real index.
    applyItemLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertDefaultItem(std::ptrdiff_t index) {
    if (_model == nullptr) {
        return;
    }
    // A failed clone arrives as null and is refused there with a log line.
    insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    if (const char* refusal = refusalOf(item)) {
        log("ListView::pushBackCustomItem: %s; nothing added", refusal);
        return;
    }
    applyItemLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, std::ptrdiff_t index) {
    const char* refusal = refusalOf(item);
    // An index equal to the size is accepted and appends.
    if (refusal == nullptr && (index < 0 || index > static_cast<std::ptrdiff_t>(_items.size()))) {
        refusal = "index out of range";
    }
    if (refusal != nullptr) {
        log("ListView::insertCustomItem: %s; nothing inserted", refusal);
        return;
    }
    // Keeps the selection on the same item. With 2 selected, inserting at 0, 1 or 2 makes it 3,
    // while inserting at 3 leaves it alone.
    if (_curSelectedIndex != -1 && index <= _curSelectedIndex) {
        ++_curSelectedIndex;
    }
    _items.insert(static_cast<std::size_t>(index), item);
    markItemsChanged();
    // The scroll view's form: into the container, not appended again.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    // Applied after the item is listed, so an insertion at 0 gets no leading gap at once. The item
    // it pushed to index 1 gets its gap in the next doLayout().
    applyItemLayoutParameter(item);
    requestDoLayout();
}

void ListView::removeItem(std::ptrdiff_t index) {
    Widget* item = getItem(index);
    if (item == nullptr) {
        return;
    }
    removeChild(item, true);
    requestDoLayout();
}

void ListView::removeLastItem() {
    // The size is made signed before the subtraction, so an empty list asks for item -1, which
    // getItem() answers with null.
    removeItem(static_cast<std::ptrdiff_t>(_items.size()) - 1);
}

void ListView::removeAllItems() {
    removeAllChildren();
}

Widget* ListView::getItem(std::ptrdiff_t index) const {
    // The sign is tested before the cast below, which would turn a negative index into a huge one.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(_items.size())) {
        return nullptr;
    }
    return _items.at(static_cast<std::size_t>(index));
}

std::ptrdiff_t ListView::getIndex(Widget* item) const {
    if (item == nullptr) {
        return -1;
    }
    return _items.getIndex(item);
}

void ListView::markItemsChanged() {
    // Flags only the out-of-boundary amount; placing the items again is requested separately
    // through requestDoLayout().
    _outOfBoundaryAmountDirty = true;
}

// --- layout

void ListView::requestDoLayout() {
    // Only sets the flag, so a run of insertions or setting changes costs a single pass in the
    // next doLayout().
    _innerContainerDoLayoutDirty = true;
}

void ListView::doLayout() {
    ScrollView::doLayout();
    if (!_innerContainerDoLayoutDirty) {
        return;
    }
    for (std::size_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        // An inserted item joins the container after the others, while the linear managers place
        // children in child order; the z order therefore records each item's place in the list.
        item->setLocalZOrder(static_cast<int32_t>(i));
        applyItemLayoutParameter(item);
    }
    // Sized before it is laid out, because the vertical manager starts from the top of the
    // container's area and works down.
    fitInnerContainerToItems();
    _innerContainer->forceDoLayout();
    // Cleared last, so a request raised while this pass runs is absorbed by it and does not cause
    // another one.
    _innerContainerDoLayoutDirty = false;
}

void ListView::applyItemLayoutParameter(Widget* item) {
    if (item == nullptr) {
        return;
    }
    // Only a linear parameter is read as one; an item with another kind
    // (or none) gets a linear parameter of its own.
    LinearLayoutParameter* parameter = LinearLayoutParameter::of(item->getLayoutParameter());
    // An existing linear parameter is changed in place, so in a vertical or horizontal list a
    // margin the caller had set on it is overwritten. Only a new parameter has to be handed to the
    // item, which happens below once it is filled in.
    const bool fresh = parameter == nullptr;
    if (fresh) {
        parameter = LinearLayoutParameter::create();
        if (parameter == nullptr) {
            return;
        }
    }
    const std::ptrdiff_t index = getIndex(item);
    switch (_direction) {
        case Direction::VERTICAL:
            applyVerticalItemParameter(parameter, index);
            break;
        case Direction::HORIZONTAL:
            applyHorizontalItemParameter(parameter, index);
            break;
        // Without a single axis there is no side for the gap, so the parameter keeps the values it
        // has.
        case Direction::NONE:
        case Direction::BOTH:
            break;
    }
    if (fresh) {
        item->setLayoutParameter(parameter);
    }
}

void ListView::applyVerticalItemParameter(LinearLayoutParameter* parameter, std::ptrdiff_t index) {
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
            break;
        // A gravity meant for the other axis leaves the parameter's own unchanged. The
        // constructor's CENTER_VERTICAL ends here in a vertical list: a new parameter stays at
        // NONE, which the vertical manager places at the left.
        default:
            break;
    }
    // The gap goes above each item except the first. Three items with a margin of 10 get 0, 10 and
    // 10, which matches the two gaps fitInnerContainerToItems() counts.
    parameter->setMargin(index == 0 ? Margin(0.0f, 0.0f, 0.0f, 0.0f)
                                    : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
}

void ListView::applyHorizontalItemParameter(LinearLayoutParameter* parameter, std::ptrdiff_t index) {
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearGravity::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearGravity::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearGravity::CENTER_VERTICAL);
            break;
        default:
            break;
    }
    // The same rule along the other axis: the gap goes to the left of each item except the first.
    parameter->setMargin(index == 0 ? Margin(0.0f, 0.0f, 0.0f, 0.0f)
                                    : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
}

void ListView::fitInnerContainerToItems() {
    const std::size_t count = _items.size();
    // An empty list is handled apart because count is unsigned and 0 - 1 would wrap to a huge
    // number of gaps.
    const float gaps = count > 0 ? static_cast<float>(count - 1) : 0.0f;
    float length = gaps * _itemsMargin;
    if (_direction == Direction::VERTICAL) {
        // Adds the items' heights to the gaps: heights of 40, 50 and 60 with a margin of 10 give
        // 20 + 150 = 170. The width is the list's own.
        for (Widget* item : _items) {
            length += item->getContentSize().height;
        }
        setInnerContainerSize(Size(_contentSize.width, length));
    } else if (_direction == Direction::HORIZONTAL) {
        for (Widget* item : _items) {
            length += item->getContentSize().width;
        }
        setInnerContainerSize(Size(length, _contentSize.height));
    }
}

void ListView::handleSizeChanged() {
    ScrollView::handleSizeChanged();
    // The container takes its cross size from the list's content size, so it has to be fitted
    // again.
    requestDoLayout();
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
        case Direction::VERTICAL:
            setLayoutType(Type::VERTICAL);
            // The items' margins and gravities depend on the direction.
            requestDoLayout();
            break;
        case Direction::HORIZONTAL:
            setLayoutType(Type::HORIZONTAL);
            requestDoLayout();
            break;
        // These two reach the scroll view but keep the layout type that was set before.
        case Direction::NONE:
        case Direction::BOTH:
            break;
        // Reached only by a number cast to the enum; it returns before the scroll view can store
        // the value.
        default:
            log("ListView::setDirection: %d is not a direction; ignored", static_cast<int>(direction));
            return;
    }
    ScrollView::setDirection(direction);
}

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) {
        return;
    }
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    // A NaN or infinite margin would spread into the container's length and the items' positions.
    // Negative margins pass and make neighbouring items overlap.
    if (!std::isfinite(margin)) {
        log("ListView::setItemsMargin: %f is not a margin; it stays %f", margin, _itemsMargin);
        return;
    }
    if (_itemsMargin == margin) {
        return;
    }
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setScrollDuration(float time) {
    // NaN fails this comparison just as negative values do, and the duration stays as it was.
    if (time >= 0.0f) {
        _scrollTime = time;
    }
}

void ListView::addEventListener(const ccListViewCallback& callback) {
    // Replaces the previous listener; an empty callback is skipped when a selection is reported.
    _eventCallback = callback;
}

// --- jumps lay the list out first

#define LARK_LIST_JUMP(name) \
    void ListView::name() {  \
        doLayout();          \
        ScrollView::name();  \
    }
// The container's length is brought up to date only in doLayout(). Without that call, an item
// pushed just before jumpToBottom() would not yet count towards the bottom.
LARK_LIST_JUMP(jumpToBottom)
LARK_LIST_JUMP(jumpToTop)
LARK_LIST_JUMP(jumpToLeft)
LARK_LIST_JUMP(jumpToRight)
LARK_LIST_JUMP(jumpToTopLeft)
LARK_LIST_JUMP(jumpToTopRight)
LARK_LIST_JUMP(jumpToBottomLeft)
LARK_LIST_JUMP(jumpToBottomRight)
#undef LARK_LIST_JUMP

void ListView::jumpToPercentVertical(float percent) {
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent) {
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// --- selection

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The list may be left by the callbacks below: keep it until done.
    const ScopedRetain self(this);
    ScrollView::interceptTouchEvent(event, sender, touch);
    // Moves are left out, so dragging across the list neither changes the selection nor reports
    // one.
    if (_touchEnabled && event != TouchEventType::MOVED && sender != nullptr) {
        // Climbs from the touched widget to its ancestor directly inside the container: touching a
        // button within a row selects the row. If a node that is not a widget comes first, the
        // selection stays as it was.
        for (Node* node = sender; node != nullptr; node = node->getParent()) {
            auto* widget = dynamic_cast<Widget*>(node);
            if (widget == nullptr) {
                break;
            }
            if (widget->getParent() == _innerContainer) {
                _curSelectedIndex = getIndex(widget);
                break;
            }
        }
        // The index above is updated either way; the callbacks run only if the sender is still
        // highlighted after the scroll view has handled the event.
        if (sender->isHighlighted()) {
            notifySelectedItem(event);
        }
    }
}

void ListView::notifySelectedItem(TouchEventType type) {
    // Needed here too, because setCurSelectedIndex() calls this without a guard and the first
    // callback may drop the last reference before the second is read.
    const ScopedRetain self(this);
    const EventType code =
        type == TouchEventType::BEGAN ? EventType::SELECTION_STARTED : EventType::SELECTION_ENDED;
    if (_eventCallback) {
        _eventCallback(this, code);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(code));
    }
}

void ListView::setCurSelectedIndex(int index) {
    // An index without an item is ignored, and that includes -1, so this method cannot clear the
    // selection. A valid index is reported even when it is already the selected one.
    if (getItem(index) == nullptr) {
        return;
    }
    _curSelectedIndex = index;
    notifySelectedItem(TouchEventType::ENDED);
}

// --- cloning

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copyClonedChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) {
        return;
    }
    // Walks a copy of the list, so that nothing done while cloning and adding can disturb the
    // loop. Pushing to the back keeps the model's order.
    const Vector<Widget*> items(model->_items);
    for (Widget* item : items) {
        pushBackCustomItem(item->clone());
    }
}

void ListView::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) {
        return;
    }
    ScrollView::copyWidgetProperties(model);
    if (model->_model != nullptr) {
        // The model widget itself is shared, not cloned: both lists hold a reference to it.
        setItemModel(model->_model);
    }
    // The setters request a new layout when the value differs from this list's own. The selected
    // index is not carried over.
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _eventCallback = model->_eventCallback;
}

}  // namespace ui
}  // namespace lark

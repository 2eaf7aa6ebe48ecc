/*
 * Cycles through a list of sub-items, with only the shown one attached as a child.
 * setSelectedIndex is the central path: it stores the index, detaches the old sub-item and
 * attaches the new one, and activate goes through it before the callback runs. Attaching and
 * detaching can run sub-item code that calls back into the toggle, so state is written before
 * those calls and checked again after. Presses go to the selected sub-item, the enabled state to
 * all of them.
 */
#include "lark/menu/MenuItemToggle.h"

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"

namespace lark {

MenuItemToggle* MenuItemToggle::createWithCallback(const Callback& callback, MenuItem* item, ...) {
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // Reading stops only at a null MenuItem pointer, so callers must end the list with one; a null
    // first item gives an empty list.
    for (MenuItem* next = item; next != nullptr; next = va_arg(args, MenuItem*)) {
        items.pushBack(next);
    }
    va_end(args);
    return createWithCallback(callback, items);
}

MenuItemToggle* MenuItemToggle::createWithCallback(const Callback& callback, const Vector<MenuItem*>& items) {
    MenuItemToggle* toggle = create(nullptr);
    if (toggle == nullptr) {
        return nullptr;
    }
    toggle->setCallback(callback);
    for (MenuItem* item : items) {
        toggle->addSubItem(item);
    }
    // addSubItem only extends the list; this call puts the first sub-item on show. With an empty
    // list it does nothing and the index stays kNoIndex.
    toggle->setSelectedIndex(0);
    return toggle;
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
    return createAutoreleased<MenuItemToggle>(&MenuItemToggle::initWithItem, item);
}

MenuItemToggle::MenuItemToggle() : _selectedIndex(kNoIndex), _shownItem(nullptr) {}

MenuItemToggle::~MenuItemToggle() = default;

bool MenuItemToggle::initWithItem(MenuItem* item) {
    initWithCallback(Callback());
    if (item != nullptr) {
        _subItems.pushBack(item);
    }
    // Without this reset, a toggle whose index is already 0 would treat the next call as no change
    // and show nothing.
    _selectedIndex = kNoIndex;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
    const uint32_t previous = _selectedIndex;
    // Must come before the list is replaced, because _shownItem holds no reference and the old
    // list may be all that keeps the sub-item alive.
    hideShownItem();
    _subItems = items;
    _selectedIndex = kNoIndex;
    // With index 2 and a new list of two, 2 < 2 fails and the first is shown; kNoIndex also leads
    // to 0.
    setSelectedIndex(previous < _subItems.size() ? previous : 0);
}

void MenuItemToggle::hideShownItem() {
    // Cleared first: the item's exit may show another one.
    MenuItem* shown = _shownItem;
    _shownItem = nullptr;
    // Only from this toggle: a sub-item shown elsewhere stays there.
    if (shown != nullptr && shown->getParent() == this) {
        // Removed without cleanup, since the sub-item stays in the list and may be shown again.
        removeChild(shown, false);
    }
}

void MenuItemToggle::show(MenuItem* item) {
    // Code run by addChild could replace the list and drop its reference; this one keeps the item
    // valid until the end of the method.
    const ScopedRetain held(item);
    _shownItem = item;
    addChild(item);
    const Size size = item->getContentSize();
    setContentSize(size);
    // Menu items are anchored at their middle, so an 80 x 40 sub-item is placed at (40, 20) and
    // fills the toggle exactly.
    item->setPosition(size.width / 2.0f, size.height / 2.0f);
}

void MenuItemToggle::setSelectedIndex(uint32_t index) {
    // The empty list is handled before the range check, so index 0 on an empty toggle is not
    // logged as refused.
    if (index == _selectedIndex || _subItems.empty()) {
        return;
    }
    if (index >= _subItems.size()) {
        log("MenuItemToggle::setSelectedIndex: index %u is past the %zu sub-items; refused", index,
            _subItems.size());
        return;
    }
    // Stored before the old sub-item leaves, so that a different choice made during its exit can
    // be recognised by comparing with index below.
    _selectedIndex = index;
    hideShownItem();
    if (_selectedIndex != index || index >= _subItems.size()) {
        // The hidden item's exit chose another item, or other items, itself;
        // what it chose could not join while the hidden one was leaving.
        if (_shownItem != nullptr && _shownItem->getParent() == nullptr) {
            show(_shownItem);
        }
        return;
    }
    show(_subItems.at(index));
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    // kNoIndex is the largest uint32_t and fails this test, so "none shown" gives null.
    return _selectedIndex < _subItems.size() ? _subItems.at(_selectedIndex) : nullptr;
}

void MenuItemToggle::activate() {
    if (_enabled && !_subItems.empty()) {
        // With three sub-items, index 1 leads to 2, and index 2 to (2 + 1) % 3 = 0.
        const auto count = static_cast<uint32_t>(_subItems.size());
        // From "none shown" the next is the first.
        setSelectedIndex(_selectedIndex < count ? (_selectedIndex + 1) % count : 0);
    }
    // Runs after the switch so that the callback reads the new index; the base checks _enabled
    // itself.
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) {
        item->selected();
    }
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) {
        item->unselected();
    }
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    MenuItem::setEnabled(enabled);
    // Hidden sub-items are told too, so whichever is shown next already matches the toggle.
    for (MenuItem* item : _subItems) {
        item->setEnabled(enabled);
    }
}

void MenuItemToggle::cleanup() {
    // A sub-item's cleanup could change the list: walk a retained copy.
    const Vector<MenuItem*> items = _subItems;
    // Sub-items not on show are not children, so Node::cleanup alone would not reach them.
    for (MenuItem* item : items) {
        item->cleanup();
    }
    Node::cleanup();
}

}  // namespace lark

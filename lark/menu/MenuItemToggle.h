// A menu item that shows one of its sub-items at a time and moves on to
// the next each time it is activated.
//
// The sub-items are retained in a list; only the shown one is a child,
// centred in the toggle, which takes its size. Pressing and leaving are
// handed to the shown sub-item; the sub-items' own callbacks are not
// called. An index outside the list is refused with a log line; a toggle
// without sub-items shows nothing and ignores presses. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "lark/base/Vector.h"
#include "lark/menu/MenuItem.h"

namespace lark {

class MenuItemToggle : public MenuItem {
public:
    // Autoreleased. The sub-items come as a list ending with null, or a
    // vector; the first one is shown.
    static MenuItemToggle* createWithCallback(const Callback& callback, MenuItem* item, ...);
    static MenuItemToggle* createWithCallback(const Callback& callback, const Vector<MenuItem*>& items);
    static MenuItemToggle* create(MenuItem* item = nullptr);

    MenuItemToggle();
    ~MenuItemToggle() override;

    // Only while enabled: the next sub-item is shown (after the last, the
    // first), then the callback runs and sees the new index.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // Every sub-item is cleaned up too, also those not on show.
    void cleanup() override;

    // Without a callback; a non-null item becomes the first sub-item and is
    // shown. Always true.
    bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    // Replaces the list; the sub-item at the same index of the new list is
    // shown (the first when the new list is shorter, none when empty).
    void setSubItems(const Vector<MenuItem*>& items);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }

    // Shows the sub-item at `index`. Nothing happens for the index already
    // shown or without sub-items; an index past the list is refused with a
    // log line.
    void setSelectedIndex(uint32_t index);
    uint32_t getSelectedIndex() const { return _selectedIndex; }
    // The sub-item at the selected index; null when there is none.
    MenuItem* getSelectedItem() const;

    MenuItemToggle(const MenuItemToggle&) = delete;
    MenuItemToggle& operator=(const MenuItemToggle&) = delete;

private:
    static constexpr uint32_t kNoIndex = UINT32_MAX;

    void hideShownItem();
    // Makes the item the shown one: a child, centred, giving its size.
    void show(MenuItem* item);

    Vector<MenuItem*> _subItems;
    uint32_t _selectedIndex;
    // The sub-item on show (kept alive by _subItems), or null.
    MenuItem* _shownItem;
};

}  // namespace lark

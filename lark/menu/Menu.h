// A window-sized layer of menu items that follows one finger at a time.
//
// The menu's origin is the centre of the window. A touch that begins on an
// enabled, visible item selects it and is claimed (and swallowed); moving
// onto another item or off all items moves the selection; lifting the
// finger unselects the item and activates it; a cancelled touch only
// unselects. The selection is dropped when the selected item is removed
// and when the menu leaves the running scene, so a removed item is never
// activated. The align functions move the items into a column, a row or a
// grid, once. Implementation: Menu.cpp (items and touches), MenuLayout.cpp
// (the align functions). Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/menu/MenuItem.h"
#include "lark/scene/Layer.h"

namespace lark {

class Camera;

class Menu : public Layer {
public:
    enum class State : int32_t { WAITING = 0, TRACKING_TOUCH = 1 };

    // Autoreleased; null when initialisation fails. The items come as a
    // list ending with null (no items when the first is null), an argument
    // list already started after its first item, or a vector.
    static Menu* create();
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    Menu();
    ~Menu() override;

    // Clear the selection first when they remove the selected item.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Unselects a pressed item and forgets the touch.
    void onExit() override;
    bool init() override;
    // "<Menu | Tag = %d>".
    std::string getDescription() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // The operations added to Layer's, in this order. A disabled menu
    // refuses new touches.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    // The first enabled, visible item (in child order) whose content
    // rectangle the touch hits, seen through the camera; null for none.
    virtual MenuItem* getItemForTouch(Touch* touch, Camera* camera);

    // Window-sized, centred on the window, the items added with Z orders
    // 0, 1, 2, ... and a swallowing one-by-one touch listener ordered by
    // this menu in the scene graph.
    bool initWithArray(const Vector<MenuItem*>& items);

    // A column centred on the origin, first child on top; scaled heights
    // and `padding` points between items (5 by default).
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    // A row centred on the origin, first child on the left.
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows of rows[r] items each, spread across the window's width. Counts
    // below 1, or counts that do not add up to the number of children, are
    // refused with a log line and nothing moves.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // Columns of columns[c] items each; refused as above.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

protected:
    // The selected item while it is still one of the children, else null.
    MenuItem* trackedItem() const;
    // Back to waiting: no selection, no camera.
    void stopTracking();

    bool _enabled;
    State _state;
    // Not retained: dropped whenever it stops being a child.
    MenuItem* _selectedItem;
    // The camera the tracked touch began under; retained while tracking.
    Camera* _selectedWithCamera;
};

}  // namespace lark

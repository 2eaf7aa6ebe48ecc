// The base of menu items: a node that knows whether it is enabled and
// selected and calls its callback when activated.
//
// A lark::Menu drives items through selected, unselected and activate as a
// finger presses, leaves and lifts; subclasses show those states (a zoom,
// an image, a sub-item). A disabled item is never activated. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/scene/Node.h"

namespace lark {

class MenuItem;

// Data of the menu-clicked event that activate() hands a script engine of
// the secondary kind.
struct MenuItemScriptData {
    MenuItem* item;
};

class MenuItem : public Node {
public:
    // Called with the activated item.
    using Callback = std::function<void(Ref*)>;

    // Type of the menu-clicked script event.
    static constexpr int32_t kMenuClickedScriptEvent = 1;

    // Autoreleased; without a callback, or with one.
    static MenuItem* create();
    static MenuItem* create(const Callback& callback);

    MenuItem();
    ~MenuItem() override;

    // "<MenuItem | tag = %d>".
    std::string getDescription() const override;

    // The operations added to Node's, in this order.
    // Only while enabled: the callback with this item, then the script
    // event for a script engine of the secondary kind.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    // Anchor (0.5, 0.5), enabled, not selected; always true.
    bool initWithCallback(const Callback& callback);
    void setCallback(const Callback& callback) { _callback = callback; }

    // The content rectangle in the parent's space, unrotated and unscaled.
    Rect rect() const;

    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

protected:
    // Puts `child` in the place of `*slot`: the new node becomes a retained
    // child anchored at (0, 0), the old one is removed with cleanup and
    // released. A node that already has a parent is refused with a log line
    // ("<operation>: the <what> already has a parent; the item keeps its
    // <what>") and false.
    bool replaceChildSlot(Node** slot, Node* child, const char* operation, const char* what);

    bool _selected;
    bool _enabled;
    Callback _callback;
};

}  // namespace lark

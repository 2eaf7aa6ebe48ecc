// The base of the older control widgets (button, slider, stepper, switch,
// potentiometer, colour pickers): a layer with one touch listener, three
// flags (enabled, selected, highlighted), a state, and nine kinds of
// control event sent to target-action pairs in registration order. Scripts
// register through the same pairs.
//
// Targets are not retained: whoever registers a target removes it before
// the target goes. A control that a callback releases lives until its
// dispatch ends, and callbacks may add or remove targets meanwhile (the
// dispatch walks a snapshot).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "lark/base/Vector.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Layer.h"

namespace lark {
namespace extension {

class Invocation;

class Control : public Layer {
public:
    // The looks a control shows; also the keys of per-state properties.
    enum StateKind : int32_t { IDLE = 1, LIT = 2, INACTIVE = 4 };

    // The event bits, a 9-bit mask.
    enum EventFlag : int32_t {
        PRESS_DOWN = 1 << 0,
        MOVE_WITHIN = 1 << 1,
        MOVE_OUTSIDE = 1 << 2,
        MOVE_INTO = 1 << 3,
        MOVE_OUT_OF = 1 << 4,
        LIFT_WITHIN = 1 << 5,
        LIFT_OUTSIDE = 1 << 6,
        PRESS_CANCELLED = 1 << 7,
        VALUE_UPDATED = 1 << 8,
    };
    static constexpr int kEventBitCount = 9;

    // A member function of the target, given the sender and the event bit.
    using ActionHandler = void (Ref::*)(Ref* sender, EventFlag event);

    // Null when init fails.
    static Control* create();

    Control();
    ~Control() override;

    std::string getDescription() const override { return "<Control>"; }

    // Passed on to every child.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    bool init() override;

    // The base claims no touch.
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // State 1 when enabled, 4 when not.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Lays the control's parts out for its state; nothing in the base.
    virtual void needsLayout() {}
    // Calls the targets of each bit of the mask, lowest bit first.
    virtual void sendActionsForControlEvents(int events);
    // One pair per bit of the mask (bits above 8 are ignored).
    virtual void addTargetWithActionForControlEvents(Ref* target, ActionHandler action, int events);
    // A null target or action matches any; both null empty the bits.
    virtual void removeTargetWithActionForControlEvents(Ref* target, ActionHandler action, int events);
    // The touch in this control's space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // Whether the touch lies in the control's bounding box (edges count).
    virtual bool isTouchInside(Touch* touch);
    virtual int getState() const { return _state; }

    // False when an ancestor is hidden.
    bool hasVisibleParents() const;

    // The pairs registered for one event bit (an empty list when none).
    const Vector<Invocation*>& getInvocations(int eventBit) { return invocationsForEvent(eventBit); }

    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

protected:
    Vector<Invocation*>& invocationsForEvent(int eventBit);
    void addTargetForEvent(Ref* target, ActionHandler action, int eventBit);
    void removeTargetForEvent(Ref* target, ActionHandler action, int eventBit);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    std::unordered_map<int, Vector<Invocation*>> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    int _state = IDLE;
    // Dispatches under way, and the pairs removed meanwhile.
    int _dispatchDepth = 0;
    Vector<Ref*> _retiredInvocations;
};

// What a control hands a script engine with its control events.
struct ControlScriptData {
    Control* control;
    const int* events;
};

}  // namespace extension
}  // namespace lark

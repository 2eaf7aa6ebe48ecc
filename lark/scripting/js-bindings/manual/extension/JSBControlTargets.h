// Script functions as control-event targets of the older controls. Each
// registration is a JSB_ControlButtonTarget: a Ref the control calls with
// (sender, event bit), which calls the script function with the target
// object as `this` and (control, event bit) as arguments.
//
// A control's user object (a JSBinding::ArrayRef) owns every target ever
// added to it; the registry below finds a registration again by (target,
// function, events) of one control for removal and refuses duplicates. The registry holds
// its keys through traced handles (the collector moves objects), never as
// raw JSObject*; a target that dies takes its registry entry with it and,
// when its control still lives (its user object replaced), takes itself
// out of the control so that no event reaches a freed target. Main thread
// only.
#pragma once

#include <jsapi.h>

#include <memory>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/extensions/Control.h"
#include "lark/scripting/js-bindings/manual/JSBNativeWatch.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"

class JSB_ControlButtonTarget : public lark::Ref {
public:
    JSB_ControlButtonTarget(JSContext* cx, JS::HandleValue target, JS::HandleValue callback, int events,
                            lark::extension::Control* control, JS::HandleObject controlObject);
    ~JSB_ControlButtonTarget() override;

    // The control's action.
    void onEvent(lark::Ref* sender, lark::extension::Control::EventFlag event);
    static lark::extension::Control::ActionHandler action();

    // Whether this registration is (target, callback, events).
    bool matches(const lark::extension::Control* control, const JS::Value& target, const JS::Value& callback,
                 int events) const;
    bool hasTarget(const JS::Value& target) const;
    int events() const { return _events; }

private:
    std::shared_ptr<JSFunctionWrapper> _callback;
    int _events = 1;
    JSBPersistentValue _callbackObject;
    JSBPersistentValue _target;
    JSBNativeWatch _control;
};

// Every script registration of the process, in the order they were made.
class ControlTargetRegistry {
public:
    static ControlTargetRegistry& shared();

    void add(JSB_ControlButtonTarget* target) { _entries.push_back(target); }
    // The first registration of (target, callback, events), or null.
    JSB_ControlButtonTarget* find(const lark::extension::Control* control, const JS::Value& target,
                                  const JS::Value& callback, int events) const;
    // Erases the first registration of (target, callback, events) and
    // returns it, or null.
    JSB_ControlButtonTarget* take(const lark::extension::Control* control, const JS::Value& target,
                                  const JS::Value& callback, int events);
    void erase(const JSB_ControlButtonTarget* target);
    // The registrations of one target object.
    std::size_t countOf(const JS::Value& target) const;

private:
    std::vector<JSB_ControlButtonTarget*> _entries;
};

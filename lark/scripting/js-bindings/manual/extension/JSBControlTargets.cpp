/*
 * Carries control events to script functions and keeps track of which registration belongs to
 * which control. A target stores the function twice: wrapped with its `this` object for calling,
 * and as a plain value for comparing. An event enters through onEvent, which finds the sender's
 * script object and invokes the wrapper. The registry is one shared list of unowned pointers,
 * searched by control, target, function and mask. A target's destructor leaves both the control
 * and that list, so neither keeps a pointer to a dead target.
 */
#include "lark/scripting/js-bindings/manual/extension/JSBControlTargets.h"

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

using lark::extension::Control;

namespace {

// Identity for objects (functions included), equality of the plain
// values (null, undefined) otherwise.
bool sameValue(const JSBPersistentValue& held, const JS::Value& value) {
    return held.get() == value;
}

// Lets a null or undefined target become a null `this` object, since toObject() may be called on
// object values only.
JSObject* objectOrNull(JS::HandleValue value) {
    return value.isObject() ? &value.toObject() : nullptr;
}

}  // namespace

JSB_ControlButtonTarget::JSB_ControlButtonTarget(JSContext* cx, JS::HandleValue target,
                                                 JS::HandleValue callback, int events, Control* control,
                                                 JS::HandleObject controlObject)
    : _events(events), _callbackObject(callback), _target(target), _control(control, controlObject) {
    // Rooted because creating the wrapper can allocate, and a collection at that point may move
    // the object.
    JS::RootedObject thisObject(cx, objectOrNull(target));
    _callback = jsb_share_wrapper(new JSFunctionWrapper(cx, thisObject, callback));
}

JSB_ControlButtonTarget::~JSB_ControlButtonTarget() {
    // During the control's own teardown the watch is meant to answer null, so the destructor calls
    // back only into a control that still lives.
    if (auto* control = _control.alive<Control>()) {
        control->removeTargetWithActionForControlEvents(this, action(), _events);
    }
    // Does nothing when take() has already removed the entry.
    ControlTargetRegistry::shared().erase(this);
}

Control::ActionHandler JSB_ControlButtonTarget::action() {
    // Converts a member of this class to the base handler type, which is valid because the control
    // is given only JSB_ControlButtonTarget objects with it. Adding and removing both use this
    // function, so the control compares equal handlers.
    return static_cast<Control::ActionHandler>(&JSB_ControlButtonTarget::onEvent);
}

void JSB_ControlButtonTarget::onEvent(lark::Ref* sender, Control::EventFlag event) {
    // Entered before any script value is touched, because the control calls this from native code.
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSNativeProxy* proxy = sender != nullptr ? jsb_find_proxy_by_native(sender) : nullptr;
    // The function's first argument is the control's script object, so an event whose sender has
    // none is logged and dropped.
    if (proxy == nullptr || proxy->jsobj == nullptr) {
        lark::log("Failed to get proxy for control button %p", static_cast<void*>(sender));
        return;
    }
    JSContext* cx = entered.cx();
    // The script may remove this target, or replace the control's user
    // object and with it this target: both wait for the frame's drain.
    JS::RootedValueArray<2> args(cx);
    args[0].setObject(*proxy->jsobj);
    args[1].setInt32(static_cast<int32_t>(event));
    JS::RootedValue ignored(cx);
    _callback->invoke(args, &ignored);
}

bool JSB_ControlButtonTarget::matches(const lark::extension::Control* control, const JS::Value& target,
                                      const JS::Value& callback, int events) const {
    // Masks have to be equal, not merely overlap: a registration made with 3 is not found by
    // asking for 1, and adding 1 beside it makes a second registration.
    return events == _events && _control.watches(control) && sameValue(_target, target) &&
           sameValue(_callbackObject, callback);
}

bool JSB_ControlButtonTarget::hasTarget(const JS::Value& target) const {
    return sameValue(_target, target);
}

ControlTargetRegistry& ControlTargetRegistry::shared() {
    static ControlTargetRegistry registry;
    return registry;
}

JSB_ControlButtonTarget* ControlTargetRegistry::find(const lark::extension::Control* control,
                                                     const JS::Value& target, const JS::Value& callback,
                                                     int events) const {
    for (JSB_ControlButtonTarget* entry : _entries) {
        if (entry->matches(control, target, callback, events)) {
            return entry;
        }
    }
    return nullptr;
}

JSB_ControlButtonTarget* ControlTargetRegistry::take(const lark::extension::Control* control,
                                                     const JS::Value& target, const JS::Value& callback,
                                                     int events) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if ((*it)->matches(control, target, callback, events)) {
            JSB_ControlButtonTarget* found = *it;
            // Erasing invalidates the iterator, so the pointer is copied first and the loop is
            // left right after.
            _entries.erase(it);
            return found;
        }
    }
    return nullptr;
}

void ControlTargetRegistry::erase(const JSB_ControlButtonTarget* target) {
    auto it = std::find(_entries.begin(), _entries.end(), target);
    if (it != _entries.end()) {
        _entries.erase(it);
    }
}

std::size_t ControlTargetRegistry::countOf(const JS::Value& target) const {
    // Counts across all controls and masks: one object registered on two controls, twice on the
    // first with different masks, gives 3.
    return static_cast<std::size_t>(std::count_if(
        _entries.begin(), _entries.end(), [&target](const auto* entry) { return entry->hasTarget(target); }));
}

// Script functions as targets of a control's events.
#include "lark/extensions/Control.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBindingRefs.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/extension/JSBControlTargets.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtensionParts.h"

using lark::extension::Control;

namespace {

// The control of `this` and the event mask of both calls; null after a
// failure.
Control* controlCall(JSContext* cx, const JS::CallArgs& args, const char* bindingName, int32_t* events) {
    // A wrapper whose native object is gone yields null here, so the script gets an error and no
    // stale pointer is used.
    auto* control = jsb_this_native<Control>(args, nullptr);
    if (control == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return nullptr;
    }
    // Exactly three arguments are demanded here because both callers index args[0] and args[1]
    // without a length check of their own.
    if (args.length() != 3) {
        jsb_wrong_argument_count(cx, nullptr, args.length(), 3);
        return nullptr;
    }
    if (!jsval_to_int32(cx, args[2], events)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing control event");
        return nullptr;
    }
    // The conversion may have run script that let the control go.
    control = jsb_this_native<Control>(args, nullptr);
    if (control == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
    }
    // Set once for both callers, which then simply return true, whether or not they changed a
    // registration.
    args.rval().setUndefined();
    return control;
}

bool js_lark_LKControl_addTargetWithActionForControlEvents(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t events = 0;
    Control* control = controlCall(cx, args, __func__, &events);
    if (control == nullptr) {
        return false;
    }
    const char* const scriptName = "Control.addTargetWithActionForControlEvents";
    // A null target is accepted and the function is then called without a target object as `this`;
    // the function itself has to be callable.
    if (!jsb_check_object_argument(cx, scriptName, 1, args[0], JSBNullArgument::kAccepted) ||
        !jsb_check_function_argument(cx, scriptName, 2, args[1])) {
        return false;
    }
    ControlTargetRegistry& registry = ControlTargetRegistry::shared();
    // Adding the same target, function and mask to one control twice succeeds but leaves one
    // registration, so an event calls the function once. The test comes before anything is
    // allocated or linked, so a repeat has nothing to undo.
    if (registry.find(control, args[0], args[1], events) != nullptr) {
        return true;
    }
    JS::RootedObject controlObject(cx, &args.thisv().toObject());
    auto* target = new JSB_ControlButtonTarget(cx, args[0], args[1], events, control, controlObject);
    // The array takes ownership, and the release below gives up the reference from `new`. The
    // order matters: releasing first would destroy the target before anything else held it.
    JSBinding::userObjectHolder<JSBinding::ArrayRef>(control)->data.pushBack(target);
    target->release();
    JS::RootedValue owner(cx, args.thisv());
    jsb_link_script_values(owner, args[1]);
    control->addTargetWithActionForControlEvents(target, JSB_ControlButtonTarget::action(), events);
    // The registry keeps a plain pointer without a reference; the target's destructor erases it.
    registry.add(target);
    return true;
}

bool js_lark_LKControl_removeTargetWithActionForControlEvents(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    int32_t events = 0;
    Control* control = controlCall(cx, args, __func__, &events);
    if (control == nullptr) {
        return false;
    }
    // Taking the entry out at once lets the same triple be registered again. The target itself
    // stays in the control's array, so a script function that removes its own registration does
    // not free the object whose onEvent is still running.
    JSB_ControlButtonTarget* target = ControlTargetRegistry::shared().take(control, args[0], args[1], events);
    JS::RootedValue owner(cx, args.thisv());
    jsb_unlink_script_values(owner, args[1]);
    // A registration never made removes nothing: the control reads a null
    // target as "any target", which would detach every script registration
    // of those events.
    if (target != nullptr) {
        // The handler and mask are the ones passed when adding; take() has already matched the
        // mask exactly.
        control->removeTargetWithActionForControlEvents(target, JSB_ControlButtonTarget::action(), events);
    }
    return true;
}

const JSFunctionSpec kControlFunctions[] = {
    JS_FN("addTargetWithActionForControlEvents", js_lark_LKControl_addTargetWithActionForControlEvents, 3,
          kJsbEnumerable),
    JS_FN("removeTargetWithActionForControlEvents", js_lark_LKControl_removeTargetWithActionForControlEvents,
          3, kJsbEnumerable),
    JS_FS_END};

}  // namespace

// Goes by the native class name, so the prototype of that class has to be registered before this
// runs.
void jsb_register_control_bindings(JSContext* cx) {
    jsb_install_on_prototype(cx, "lark::extension::Control", kControlFunctions);
}

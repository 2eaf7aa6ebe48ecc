/*
 * Extends the prototypes of the layout parameter and the edit box with hand-written natives. The
 * margin setter and getter share one order of sides, so a record from the getter can be changed
 * and passed back to the setter. The delegate setter wraps a script object in a native delegate,
 * points the box at it and leaves its ownership with the box's user object. Registration installs
 * both function tables on prototypes that must already exist.
 */
#include "lark/scripting/js-bindings/manual/ui/JSBUIBindings.h"

#include <js/Conversions.h>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ui/JSBEditBoxDelegate.h"
#include "lark/ui/EditBox.h"
#include "lark/ui/LayoutParameter.h"

namespace {

// The order matches the sides arrays and the arguments of the Margin constructor; changing it here
// alone would swap sides.
constexpr const char* kMarginSides[] = {"left", "top", "right", "bottom"};

bool plainFailure(JSContext* cx, const char* message) {
    // The message goes through "%s", so a percent sign in it is not read as a format. The false
    // result lets callers return this call directly, with the error pending.
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// The record form: an object whose four sides are numbers. Anything else
// is refused rather than stored as zeros or NaN.
bool marginFromRecord(JSContext* cx, JS::HandleValue record, float sides[4]) {
    if (!record.isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &record.toObject());
    for (int i = 0; i < 4; ++i) {
        JS::RootedValue side(cx);
        // Reading a property can run a script getter; if it throws, its error stays pending and
        // the read stops.
        if (!JS_GetProperty(cx, object, kMarginSides[i], &side)) {
            return false;
        }
        // A missing side reads as undefined and is refused here. With {left: 1, top: 2} the loop
        // stops at "right" after writing two sides, so the caller must discard the array on
        // failure.
        if (!side.isNumber()) {
            return false;
        }
        sides[i] = static_cast<float>(side.toNumber());
    }
    return true;
}

// The layout parameter bound to `this`, or null after the logged failure
// "Invalid Native Object" naming the binding.
#define JSB_THIS_LAYOUT_PARAMETER(var)                                     \
    auto* var = jsb_this_native<lark::ui::LayoutParameter>(args, nullptr); \
    JSB_PRECONDITION2(var != nullptr, cx, false, "Invalid Native Object")

// Accepts either one record or four separate values: {left: 1, top: 2, right: 3, bottom: 4} and
// (1, 2, 3, 4) store the same margin. Nothing is stored until every side has been converted, so a
// failure leaves the old margin whole.
bool js_lark_LayoutParameter_setMargin(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_THIS_LAYOUT_PARAMETER(parameter);
    float sides[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (argc == 1) {
        if (!marginFromRecord(cx, args[0], sides)) {
            // A pending error (a throwing getter) is left as it is.
            jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "%s : Error processing arguments",
                                       __func__);
            return false;
        }
    } else if (argc == 4) {
        for (unsigned i = 0; i < 4; ++i) {
            double side = 0.0;
            if (!jsb_to_number(cx, args[i], &side)) {
                return false;
            }
            sides[i] = static_cast<float>(side);
        }
    } else {
        return plainFailure(cx, "Invalid number of arguments");
    }
    // The conversions may have run script that let the parameter go.
    parameter = jsb_this_native<lark::ui::LayoutParameter>(args, nullptr);
    JSB_PRECONDITION2(parameter != nullptr, cx, false, "Invalid Native Object");
    parameter->setMargin(lark::ui::Margin(sides[0], sides[1], sides[2], sides[3]));
    args.rval().setUndefined();
    return true;
}

bool js_lark_LayoutParameter_getMargin(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_THIS_LAYOUT_PARAMETER(parameter);
    if (argc != 0) {
        return plainFailure(cx, "Invalid number of arguments");
    }
    const lark::ui::Margin& margin = parameter->getMargin();
    // The margin is a reference, so its sides are copied out before the record is allocated and
    // nothing later depends on the parameter staying alive.
    const float sides[4] = {margin.left, margin.top, margin.right, margin.bottom};
    JS::RootedObject record(cx, JS_NewPlainObject(cx));
    if (record == nullptr) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        JS::RootedValue side(cx, JS::DoubleValue(sides[i]));
        // The properties are writable but cannot be deleted. The record is a copy, so editing it
        // changes the layout only once it is passed to setMargin.
        if (!JS_DefineProperty(cx, record, kMarginSides[i], side, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            return false;
        }
    }
    args.rval().setObject(*record);
    return true;
}

bool js_lark_LKEditBox_setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject editBoxObject(cx);
    auto* editBox = jsb_delegate_setter_target<lark::ui::EditBox>(cx, args, __func__, "EditBox.setDelegate",
                                                                  "_delegate", &editBoxObject);
    if (editBox == nullptr) {
        return false;
    }
    auto* delegate = new JSB_EditBoxDelegate(args[0], editBox, editBoxObject);
    // Installed before the old one goes, so the box never points at a
    // released delegate.
    editBox->setDelegate(delegate);
    // Replacing the user object may destroy the previous delegate; its destructor then sees that
    // the box points elsewhere and leaves the new pointer alone.
    editBox->setUserObject(delegate);
    // Gives up the reference held since creation, leaving the user object as the owner. Releasing
    // before setUserObject could free the delegate while the box points at it.
    delegate->release();
    return true;
}

const JSFunctionSpec kLayoutParameterFunctions[] = {
    JS_FN("setMargin", js_lark_LayoutParameter_setMargin, 1, kJsbEnumerable),
    JS_FN("getMargin", js_lark_LayoutParameter_getMargin, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kEditBoxFunctions[] = {
    JS_FN("setDelegate", js_lark_LKEditBox_setDelegate, 1, kJsbEnumerable), JS_FS_END};

}  // namespace

// Does nothing on a null context or global. The prototypes are looked up by native type name, so
// these strings must match the names used when the classes were registered.
void register_lark_js_ui(JSContext* cx, JS::HandleObject global) {
    if (cx == nullptr || global == nullptr) {
        return;
    }
    jsb_install_on_prototype(cx, "lark::ui::LayoutParameter", kLayoutParameterFunctions);
    jsb_install_on_prototype(cx, "lark::ui::EditBox", kEditBoxFunctions);
}

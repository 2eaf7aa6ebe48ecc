// `setCallback` of the MenuItem prototype: a script function (and the
// `this` it runs with) as the item's activation callback.
#include <js/Object.h>

#include <memory>
#include <utility>

#include "lark/menu/MenuItem.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMenuBindings.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

constexpr const char* kBinding = "js_lark_MenuItem_setCallback";

// Calls the function with the item's script object. The wrapper lives
// inside the item's callback, so it goes (and lets the function and its
// `this` go) when the item dies or gets another callback. A function that
// throws is reported by the wrapper; the item carries on.
lark::MenuItem::Callback itemCallback(std::shared_ptr<JSFunctionWrapper> function) {
    return [function = std::move(function)](lark::Ref* sender) {
        JSBHostRealm entered;
        if (!entered.ok()) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValue item(cx);
        jsbg_to_ref(cx, sender, "lark::MenuItem", &item);
        JS::RootedValue result(cx);
        function->invoke(JS::HandleValueArray(item), &result);
    };
}

}  // namespace

bool js_lark_MenuItem_setCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::MenuItem, item, cx, args, nullptr, kBinding);
    if (argc < 1 || argc > 2) {
        return jsb_wrong_argument_count(cx, kBinding, argc, 1);
    }
    const bool isFunction = args[0].isObject() && JS_ObjectIsFunction(&args[0].toObject());
    const bool hasTarget = argc == 2 && !args[1].isNullOrUndefined();
    JSB_PRECONDITION2((isFunction || args[0].isNullOrUndefined()) && (!hasTarget || args[1].isObject()), cx,
                      false, "%s : Error processing arguments", kBinding);
    if (!isFunction) {
        item->setCallback(nullptr);
        args.rval().setUndefined();
        return true;
    }
    // Linked under the item's script object: the function and its target
    // live as long as the item does.
    JS::RootedObject itemObject(cx, &args.thisv().toObject());
    JS::RootedObject target(cx, hasTarget ? &args[1].toObject() : itemObject.get());
    JS::RootedValue owner(cx, JS::ObjectValue(*itemObject));
    auto function = jsb_share_wrapper(new JSFunctionWrapper(cx, target, args[0], owner));
    item->setCallback(itemCallback(std::move(function)));
    args.rval().setUndefined();
    return true;
}

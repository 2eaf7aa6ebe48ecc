// The menu factories and grid layouts, and where every menu binding goes.
#include "lark/scripting/js-bindings/manual/JSBMenuBindings.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <new>

#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItem.h"
#include "lark/menu/MenuItemToggle.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

enum class ItemsRead { kOk, kNoNative, kNotAnItem, kFailed };

// One value as a live menu item, appended (retained) to `items`.
ItemsRead appendItem(JS::HandleValue value, lark::Vector<lark::MenuItem*>* items) {
    lark::Ref* native = value.isObject() ? jsb_ref_native_of(&value.toObject()) : nullptr;
    if (native == nullptr) {
        return ItemsRead::kNoNative;
    }
    auto* item = dynamic_cast<lark::MenuItem*>(native);
    if (item == nullptr) {
        // Another class's native taken for an item would be misread.
        return ItemsRead::kNotAnItem;
    }
    items->pushBack(item);
    return ItemsRead::kOk;
}

// The items the arguments stand for, in order: each argument one item, or
// one array argument holding them. The vector retains each item as it is
// read, so script run by an element's getter cannot free one already read.
ItemsRead readItemList(JSContext* cx, const JS::CallArgs& args, lark::Vector<lark::MenuItem*>* items) {
    bool isArray = false;
    if (args.length() == 1 && args[0].isObject() && jsb_ref_native_of(&args[0].toObject()) == nullptr &&
        JS::IsArrayObject(cx, args[0], &isArray) && isArray) {
        JSConversionBudget budget;
        ItemsRead read = ItemsRead::kOk;
        const bool walked = jsb_for_each_element(cx, args[0], budget, [&](JS::HandleValue element) {
            read = appendItem(element, items);
            return read == ItemsRead::kOk;
        });
        return walked || read != ItemsRead::kOk ? read : ItemsRead::kFailed;
    }
    JS_ClearPendingException(cx);
    for (unsigned i = 0; i < args.length(); ++i) {
        const ItemsRead read = appendItem(args[i], items);
        if (read != ItemsRead::kOk) {
            return read;
        }
    }
    return ItemsRead::kOk;
}

// The same, failing the binding at the first argument without a native
// ("Invalid Native Object") or with a native that is no menu item ("Error
// processing arguments"); nothing is made then.
bool readItems(JSContext* cx, const JS::CallArgs& args, lark::Vector<lark::MenuItem*>* items,
               const char* bindingName) {
    const ItemsRead read = readItemList(cx, args, items);
    if (read == ItemsRead::kOk) {
        return true;
    }
    jsb_report_binding_failure(
        cx, __FILE__, __LINE__, bindingName,
        read == ItemsRead::kNoNative ? "Invalid Native Object" : "Error processing arguments");
    return false;
}

// The counts of a grid layout, one per argument, as values.
bool alignItems(JSContext* cx, unsigned argc, JS::Value* vp, const char* bindingName,
                void (lark::Menu::*align)(const lark::ValueVector&)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (jsb_this_native<lark::Menu>(args, nullptr) == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return false;
    }
    lark::ValueVector counts;
    const bool converted = jsvals_to_value_vector(cx, JS::HandleValueArray(args), &counts);
    // Reading an object's properties runs its getters, which may have let
    // the menu die.
    auto* menu = jsb_this_native<lark::Menu>(args, nullptr);
    if (menu == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return false;
    }
    if (JS_IsExceptionPending(cx)) {
        return false;
    }
    if (!converted) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing arguments");
        return false;
    }
    (menu->*align)(counts);
    args.rval().setUndefined();
    return true;
}

const JSFunctionSpec kMenuMethods[] = {
    JS_FN("alignItemsInRows", js_lark_Menu_alignItemsInRows, 1, kJsbEnumerable),
    JS_FN("alignItemsInColumns", js_lark_Menu_alignItemsInColumns, 1, kJsbEnumerable), JS_FS_END};
const JSFunctionSpec kMenuItemMethods[] = {
    JS_FN("setCallback", js_lark_MenuItem_setCallback, 2, kJsbEnumerable), JS_FS_END};
const JSFunctionSpec kMenuStatics[] = {JS_FN("_create", js_lark_Menu_create, 0, kJsbReadOnly), JS_FS_END};
const JSFunctionSpec kMenuItemToggleStatics[] = {
    JS_FN("_create", js_lark_MenuItemToggle_create, 1, kJsbReadOnly), JS_FS_END};

}  // namespace

bool js_lark_Menu_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    lark::Vector<lark::MenuItem*> items;
    if (!readItems(cx, args, &items, __func__)) {
        return false;
    }
    auto* menu = new (std::nothrow) lark::Menu();
    if (menu == nullptr || !menu->initWithArray(items)) {
        if (menu != nullptr) {
            menu->release();
        }
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "wrong number of arguments");
        return false;
    }
    return jsb_return_new_ref(cx, args, menu, "lark::Menu", __func__);
}

bool js_lark_MenuItemToggle_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc == 0) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "wrong number of arguments");
        return false;
    }
    lark::Vector<lark::MenuItem*> items;
    if (!readItems(cx, args, &items, __func__)) {
        return false;
    }
    auto* toggle = new (std::nothrow) lark::MenuItemToggle();
    if (toggle == nullptr || !toggle->initWithItem(nullptr)) {
        if (toggle != nullptr) {
            toggle->release();
        }
        jsb_report_binding_failure(cx, __FILE__, __LINE__, __func__, "wrong number of arguments");
        return false;
    }
    for (lark::MenuItem* item : items) {
        toggle->addSubItem(item);
    }
    toggle->setSelectedIndex(0);
    return jsb_return_new_ref(cx, args, toggle, "lark::MenuItemToggle", __func__);
}

bool js_lark_Menu_alignItemsInRows(JSContext* cx, unsigned argc, JS::Value* vp) {
    return alignItems(cx, argc, vp, __func__, &lark::Menu::alignItemsInRowsWithArray);
}

bool js_lark_Menu_alignItemsInColumns(JSContext* cx, unsigned argc, JS::Value* vp) {
    return alignItems(cx, argc, vp, __func__, &lark::Menu::alignItemsInColumnsWithArray);
}

void jsb_install_menu_bindings(JSContext* cx, JS::HandleObject lk) {
    if (cx == nullptr || lk == nullptr) {
        return;
    }
    jsb_install_on_prototype(cx, "lark::Menu", kMenuMethods);
    jsb_install_on_prototype(cx, "lark::MenuItem", kMenuItemMethods);
    jsb_install_on_class(cx, lk, "Menu", kMenuStatics);
    jsb_install_on_class(cx, lk, "MenuItemToggle", kMenuItemToggleStatics);
}

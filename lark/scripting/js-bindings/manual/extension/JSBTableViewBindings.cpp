// Script delegates and data sources of the older scroll view and the table
// view, and the table's script-side initialisers.
#include "lark/extensions/TableView.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBindingRefs.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtensionParts.h"
#include "lark/scripting/js-bindings/manual/extension/JSBTableDelegates.h"

using lark::extension::ScrollView;
using lark::extension::TableView;

namespace {

// Ties script objects to the native scroll and table views as delegates and data sources, and
// builds tables from script. Each setter wraps the script object in a native adapter, points the
// view at it, then leaves the adapter in a holder on the view, which keeps it alive. A scroll view
// uses its single user object for that; a table uses a dictionary, with the delegate and the data
// source under separate keys, so that setting one leaves the other in place. The two table
// initialisers share the argument checks and install the data source before they load any cells.
constexpr const char* kDelegateKey = "TableViewDelegate";
constexpr const char* kDataSourceKey = "TableViewDataSource";

// The message goes through "%s", so a percent sign in it is not read as a format. The result is
// false with an exception pending, which is how a native tells the engine that it failed.
bool plainFailure(JSContext* cx, const char* message) {
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// The data source every table call hands over: an object whose methods the
// table asks, or null for a table without cells.
bool dataSourceArgument(JSContext* cx, const char* scriptName, JS::HandleValue source) {
    // Callers run this before they build an adapter, so a refused value leaves the table's present
    // data source untouched.
    return jsb_check_object_argument(cx, scriptName, 1, source, JSBNullArgument::kAccepted);
}

// A new data source for the script object, owned by the table's
// dictionary from the start (an earlier one released after the table
// stopped pointing at it); an installed table delegate stays.
void installDataSource(JSContext* cx, TableView* table, JS::HandleObject tableObject,
                       JS::HandleValue source) {
    auto* dataSource = new JSB_TableViewDataSource(source, table, tableObject);
    table->setDataSource(dataSource);
    // The insert replaces an earlier entry under the same key and may free that adapter. Done
    // before setDataSource, it would leave the table pointing at a freed object for a moment.
    JSBinding::userObjectHolder<JSBinding::DictionaryRef>(table)->data.insert(kDataSourceKey, dataSource);
    // Drops the reference `new` gave; from here the dictionary's reference keeps the adapter
    // alive.
    dataSource->release();
    // The native side is already installed at this point, so a failure to set the property is
    // dropped. An exception left pending while the callers return true would surface later in
    // unrelated script.
    if (!JS_SetProperty(cx, tableObject, "_dataSource", source)) {
        JS_ClearPendingException(cx);
    }
}

bool js_lark_LKScrollView_setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject viewObject(cx);
    // Null means the helper refused the call, so the setter only passes the failure on; args[0] is
    // read after that point alone.
    auto* view = jsb_delegate_setter_target<ScrollView>(cx, args, __func__, "ScrollView.setDelegate",
                                                        "_delegate", &viewObject);
    if (view == nullptr) {
        return false;
    }
    auto* delegate = new JSB_ScrollViewDelegate(args[0], view, viewObject);
    // The qualified name calls ScrollView's own setter even on a view of a derived class that
    // overrides it.
    view->ScrollView::setDelegate(delegate);
    // The view already points at the new delegate here, so the old one can go when the user object
    // is replaced. The release below then gives up the reference from `new`.
    view->setUserObject(delegate);
    delegate->release();
    return true;
}

bool js_lark_LKTableView_setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject tableObject(cx);
    auto* table = jsb_delegate_setter_target<TableView>(cx, args, __func__, "TableView.setDelegate",
                                                        "_delegate", &tableObject);
    if (table == nullptr) {
        return false;
    }
    auto* delegate = new JSB_TableViewDelegate(args[0], table, tableObject);
    table->setDelegate(delegate);
    // Same order as in installDataSource: the table is switched first, the dictionary entry
    // replaced second, the local reference dropped last.
    JSBinding::userObjectHolder<JSBinding::DictionaryRef>(table)->data.insert(kDelegateKey, delegate);
    delegate->release();
    return true;
}

bool js_lark_LKTableView_setDataSource(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* table = jsb_this_native<TableView>(args, nullptr);
    JSB_PRECONDITION2(table != nullptr, cx, false, "Invalid Native Object");
    if (argc != 1) {
        return plainFailure(cx, "wrong number of arguments");
    }
    if (!dataSourceArgument(cx, "TableView.setDataSource", args[0])) {
        return false;
    }
    // toObject() needs an object value; the native table found through `this` has already shown
    // that it is one.
    JS::RootedObject tableObject(cx, &args.thisv().toObject());
    installDataSource(cx, table, tableObject, args[0]);
    args.rval().setUndefined();
    return true;
}

// The view size and the optional container of both initialisers; false
// after a logged failure.
bool initialiserArguments(JSContext* cx, const JS::CallArgs& args, const char* bindingName, lark::Size* size,
                          lark::Node** container) {
    *container = nullptr;
    if (args.length() == 3) {
        *container = jsb_ref_argument<lark::Node>(args[2]);
        // A third argument that yields no native node fails the call. Only a call that leaves it
        // out goes on with a null container.
        if (*container == nullptr) {
            jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
            return false;
        }
    }
    if (!jsval_to_size(cx, args[1], size)) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Error processing arguments");
        return false;
    }
    // The size's getters may have run script that let the container go.
    if (args.length() == 3 && jsb_ref_argument<lark::Node>(args[2]) != *container) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return false;
    }
    return true;
}

bool js_lark_LKTableView_init(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* table = jsb_this_native<TableView>(args, nullptr);
    JSB_PRECONDITION2(table != nullptr, cx, false, "Invalid Native Object");
    if (argc != 2 && argc != 3) {
        return plainFailure(cx, "wrong number of arguments");
    }
    if (!dataSourceArgument(cx, "TableView", args[0])) {
        return false;
    }
    JS::RootedObject tableObject(cx, &args.thisv().toObject());
    installDataSource(cx, table, tableObject, args[0]);
    lark::Size size;
    lark::Node* container = nullptr;
    if (!initialiserArguments(cx, args, __func__, &size, &container)) {
        return false;
    }
    // Converting the size may have run script that let the native table go, so the earlier pointer
    // is not used again; the table is looked up afresh and checked.
    table = jsb_this_native<TableView>(args, nullptr);
    JSB_PRECONDITION2(table != nullptr, cx, false, "Invalid Native Object");
    table->initWithViewSize(size, container);
    // reloadData comes last because it needs both the data source and the view size in place.
    table->reloadData();
    args.rval().setUndefined();
    return true;
}

// Everything that can be refused is checked before the table exists, so a bad call creates
// nothing. The size conversion is also over by then, so no script getter of it can touch the new
// table, and no second lookup as in _init is needed.
bool js_lark_LKTableView_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2 && argc != 3) {
        return plainFailure(cx, "wrong number of arguments");
    }
    if (!dataSourceArgument(cx, "TableView.create", args[0])) {
        return false;
    }
    lark::Size size;
    lark::Node* container = nullptr;
    if (!initialiserArguments(cx, args, __func__, &size, &container)) {
        return false;
    }
    auto* table = new (std::nothrow) TableView();
    // Running out of memory gives the script null and a successful return, not an exception.
    if (table == nullptr) {
        args.rval().setNull();
        return true;
    }
    // The pool takes over the reference from `new`, so the early return below needs no cleanup of
    // its own.
    table->autorelease();
    jsb_set_ref_result(cx, table, "lark::extension::TableView", args.rval());
    // The data source adapter is built around the table's script object; without one the table
    // cannot be set up and the script gets null.
    if (!args.rval().isObject()) {
        args.rval().setNull();
        return true;
    }
    JS::RootedObject tableObject(cx, &args.rval().toObject());
    installDataSource(cx, table, tableObject, args[0]);
    table->initWithViewSize(size, container);
    table->reloadData();
    return true;
}

const JSFunctionSpec kScrollViewFunctions[] = {
    JS_FN("setDelegate", js_lark_LKScrollView_setDelegate, 1, kJsbEnumerable), JS_FS_END};

// The counts set only the `length` a script sees on each function. The natives check argc
// themselves: _init is listed with 1 yet takes two or three arguments.
const JSFunctionSpec kTableViewFunctions[] = {
    JS_FN("setDelegate", js_lark_LKTableView_setDelegate, 1, kJsbEnumerable),
    JS_FN("setDataSource", js_lark_LKTableView_setDataSource, 1, kJsbEnumerable),
    JS_FN("_init", js_lark_LKTableView_init, 1, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kTableViewStatics[] = {JS_FN("create", js_lark_LKTableView_create, 3, kJsbReadOnly),
                                            JS_FS_END};

}  // namespace

// The setters and _init go on the prototypes, where instances find them; create goes on the class
// object, since it is called without an instance.
void jsb_register_table_view_bindings(JSContext* cx, JS::HandleObject lk) {
    jsb_install_on_prototype(cx, "lark::extension::ScrollView", kScrollViewFunctions);
    jsb_install_on_prototype(cx, "lark::extension::TableView", kTableViewFunctions);
    jsb_install_on_class(cx, lk, "TableView", kTableViewStatics);
}

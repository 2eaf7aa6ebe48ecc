/*
 * Forwards scroll and table view callbacks to methods of a script object and turns the answers
 * back into native values. Notifications call the method and ignore whether it exists. Questions
 * enter the script realm themselves, because the rooted answer has to outlive the call and be
 * converted afterwards. If no usable answer comes back, they return a zero size, no cell or a
 * count of 0, and no script exception is passed to the table.
 */
#include "lark/scripting/js-bindings/manual/extension/JSBTableDelegates.h"

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

using lark::extension::ScrollView;
using lark::extension::TableView;
using lark::extension::TableViewCell;

namespace {

// An index as the script sees it: an integer (tables are bounded far below
// 2^31 cells).
JS::Value indexValue(int64_t index) {
    return JS::Int32Value(static_cast<int32_t>(index));
}

}  // namespace

JSB_ScrollViewDelegate::~JSB_ScrollViewDelegate() {
    auto* view = widget<ScrollView>();
    // Clears the view's pointer only if it still refers to this object, so a delegate set later is
    // kept. The qualified names reach ScrollView's own accessors even when the view is of a
    // derived class.
    if (view != nullptr && view->ScrollView::getDelegate() == this) {
        view->ScrollView::setDelegate(nullptr);
    }
}

void JSB_ScrollViewDelegate::scrollViewDidScroll(ScrollView* view) {
    callScript("scrollViewDidScroll", {view});
}

void JSB_ScrollViewDelegate::scrollViewDidZoom(ScrollView* view) {
    callScript("scrollViewDidZoom", {view});
}

JSB_TableViewDelegate::~JSB_TableViewDelegate() {
    auto* table = widget<TableView>();
    // A delegate that has already been replaced must not clear its successor.
    if (table != nullptr && table->getDelegate() == this) {
        table->setDelegate(nullptr);
    }
}

void JSB_TableViewDelegate::scrollViewDidScroll(ScrollView* view) {
    callScript("scrollViewDidScroll", {view});
}

void JSB_TableViewDelegate::scrollViewDidZoom(ScrollView* view) {
    callScript("scrollViewDidZoom", {view});
}

void JSB_TableViewDelegate::tableCellTouched(TableView* table, TableViewCell* cell) {
    callScript("tableCellTouched", {table, cell});
}

void JSB_TableViewDelegate::tableCellHighlight(TableView* table, TableViewCell* cell) {
    callScript("tableCellHighlight", {table, cell});
}

void JSB_TableViewDelegate::tableCellUnhighlight(TableView* table, TableViewCell* cell) {
    callScript("tableCellUnhighlight", {table, cell});
}

void JSB_TableViewDelegate::tableCellWillRecycle(TableView* table, TableViewCell* cell) {
    callScript("tableCellWillRecycle", {table, cell});
}

JSB_TableViewDataSource::~JSB_TableViewDataSource() {
    auto* table = widget<TableView>();
    // As with the delegates, a newer data source stays in place.
    if (table != nullptr && table->getDataSource() == this) {
        table->setDataSource(nullptr);
    }
}

lark::Size JSB_TableViewDataSource::tableCellSizeForIndex(TableView* table, int64_t index) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return lark::Size::ZERO;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue answer(cx);
    // The per-index method is asked first. If that call yields nothing, cellSizeForTable is asked
    // without an index, so one size can serve every cell.
    if (!callScript("tableCellSizeForIndex", {table}, {indexValue(index)}, &answer) &&
        !callScript("cellSizeForTable", {table}, {}, &answer)) {
        return lark::Size::ZERO;
    }
    lark::Size size;
    if (!jsval_to_size(cx, answer, &size)) {
        // Cleared so that a failed conversion does not surface in an unrelated script call later.
        JS_ClearPendingException(cx);
        return lark::Size::ZERO;
    }
    return size;
}

TableViewCell* JSB_TableViewDataSource::tableCellAtIndex(TableView* table, int64_t index) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return nullptr;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue answer(cx);
    if (!callScript("tableCellAtIndex", {table}, {indexValue(index)}, &answer)) {
        return nullptr;
    }
    // The answer has to be the script object of a native cell; anything else, null included, is
    // reported as an error and the table gets null.
    auto* cell = jsb_ref_argument<TableViewCell>(answer);
    if (cell == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, "tableCellAtIndex", "Invalid Native Object");
        // Raised inside a native question: reported here, no script is
        // waiting for it.
        ScriptingCore::reportPendingException(cx);
    }
    return cell;
}

int64_t JSB_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
    JSBHostRealm entered;
    // Without a realm the table is told it is empty, so it has no cells to ask about.
    if (!entered.ok()) {
        return 0;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue answer(cx);
    if (!callScript("numberOfCellsInTableView", {table}, {}, &answer)) {
        return 0;
    }
    int32_t count = 0;
    // A non-number answers no cells (a numeric text is not a count).
    if (!answer.isNumber() || !jsval_to_int32(cx, answer, &count)) {
        JS_ClearPendingException(cx);
        return 0;
    }
    return count;
}

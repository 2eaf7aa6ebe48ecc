// Script objects as the older scroll view's delegate and as the table
// view's delegate and data source. Notifications and questions call the
// script method of the same name, when present, with the script objects
// of the view (and cell) and the index as an integer.
//
// Each is owned by its widget's user object (the scroll view's delegate is
// the user object; a table's user object is a JSBinding::DictionaryRef
// holding "TableViewDelegate" and "TableViewDataSource"); the widget's
// pointer refers to it without owning it. One that dies while its widget
// lives takes itself out of the widget first. Main thread only.
#pragma once

#include <jsapi.h>

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/extensions/TableView.h"
#include "lark/scripting/js-bindings/manual/JSBScriptDelegate.h"

class JSB_ScrollViewDelegate : public lark::Ref,
                               public lark::extension::ScrollViewDelegate,
                               public JSBScriptDelegate {
public:
    JSB_ScrollViewDelegate(JS::HandleValue scriptDelegate, lark::extension::ScrollView* view,
                           JS::HandleObject viewObject)
        : JSBScriptDelegate(scriptDelegate, view, viewObject) {}
    ~JSB_ScrollViewDelegate() override;

    void scrollViewDidScroll(lark::extension::ScrollView* view) override;
    void scrollViewDidZoom(lark::extension::ScrollView* view) override;
};

class JSB_TableViewDelegate : public lark::Ref,
                              public lark::extension::TableViewDelegate,
                              public JSBScriptDelegate {
public:
    JSB_TableViewDelegate(JS::HandleValue scriptDelegate, lark::extension::TableView* table,
                          JS::HandleObject tableObject)
        : JSBScriptDelegate(scriptDelegate, table, tableObject) {}
    ~JSB_TableViewDelegate() override;

    void scrollViewDidScroll(lark::extension::ScrollView* view) override;
    void scrollViewDidZoom(lark::extension::ScrollView* view) override;
    void tableCellTouched(lark::extension::TableView* table, lark::extension::TableViewCell* cell) override;
    void tableCellHighlight(lark::extension::TableView* table, lark::extension::TableViewCell* cell) override;
    void tableCellUnhighlight(lark::extension::TableView* table,
                              lark::extension::TableViewCell* cell) override;
    void tableCellWillRecycle(lark::extension::TableView* table,
                              lark::extension::TableViewCell* cell) override;
};

class JSB_TableViewDataSource : public lark::Ref,
                                public lark::extension::TableViewDataSource,
                                public JSBScriptDelegate {
public:
    JSB_TableViewDataSource(JS::HandleValue scriptSource, lark::extension::TableView* table,
                            JS::HandleObject tableObject)
        : JSBScriptDelegate(scriptSource, table, tableObject) {}
    ~JSB_TableViewDataSource() override;

    lark::Size tableCellSizeForIndex(lark::extension::TableView* table, int64_t index) override;
    lark::extension::TableViewCell* tableCellAtIndex(lark::extension::TableView* table,
                                                     int64_t index) override;
    int64_t numberOfCellsInTableView(lark::extension::TableView* table) override;
};

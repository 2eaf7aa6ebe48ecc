/*
 * Finishes a widget that its script constructor left uninitialised by running its own init.
 */
#include "lark/scripting/js-bindings/manual/ui/JSBWidgetConstruction.h"

#include "lark/base/Log.h"
#include "lark/ui/Widget.h"

void jsb_complete_widget_construction(lark::Ref* native, const char* className) {
    auto* widget = dynamic_cast<lark::ui::Widget*>(native);
    // The cast also gives null for a null native. An initialised widget returns here, so init does
    // not run twice.
    if (widget == nullptr || widget->isInitialized()) {
        return;
    }
    lark::log("jsb: %s: the script constructor left the widget uninitialised; its own init runs", className);
    widget->init();
}

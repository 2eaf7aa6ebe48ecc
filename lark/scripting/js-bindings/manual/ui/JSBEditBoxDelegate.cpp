/*
 * Forwards an edit box's notifications to the script delegate through callScript, and unhooks
 * itself from the box when destroyed.
 */
#include "lark/scripting/js-bindings/manual/ui/JSBEditBoxDelegate.h"

#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/ui/EditBox.h"

JSB_EditBoxDelegate::~JSB_EditBoxDelegate() {
    auto* editBox = widget<lark::ui::EditBox>();
    // The box may already point at a newer delegate; clearing the pointer then would disconnect
    // the replacement.
    if (editBox != nullptr && editBox->getDelegate() == this) {
        editBox->setDelegate(nullptr);
    }
}

void JSB_EditBoxDelegate::editBoxEditingDidBegin(lark::ui::EditBox* editBox) {
    callScript("editBoxEditingDidBegin", {editBox});
}

void JSB_EditBoxDelegate::editBoxEditingDidEnd(lark::ui::EditBox* editBox) {
    callScript("editBoxEditingDidEnd", {editBox});
}

void JSB_EditBoxDelegate::editBoxTextChanged(lark::ui::EditBox* editBox, const std::string& text) {
    // The text can only become a script string inside the realm, so the realm is entered before
    // the conversion. If that fails, the notification is dropped.
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JS::RootedValue textValue(entered.cx(), std_string_to_jsval(entered.cx(), text));
    callScript("editBoxTextChanged", {editBox}, {textValue});
}

void JSB_EditBoxDelegate::editBoxReturn(lark::ui::EditBox* editBox) {
    callScript("editBoxReturn", {editBox});
}

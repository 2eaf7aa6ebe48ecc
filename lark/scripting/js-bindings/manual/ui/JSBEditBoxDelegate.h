// A script object as an edit box's delegate: each notification calls the
// script method of the same name, when the delegate has one, with the edit
// box's script object (and the whole text for a change).
//
// The edit box's user object owns it; the box's delegate pointer refers to
// it without owning it. One that dies while its edit box lives (the user
// object replaced) takes itself out of the box first, so the box never
// calls a freed delegate. Main thread only.
#pragma once

#include <jsapi.h>

#include <string>

#include "lark/base/Ref.h"
#include "lark/scripting/js-bindings/manual/JSBScriptDelegate.h"
#include "lark/ui/EditBox.h"

class JSB_EditBoxDelegate : public lark::Ref, public lark::ui::EditBoxDelegate, public JSBScriptDelegate {
public:
    JSB_EditBoxDelegate(JS::HandleValue scriptDelegate, lark::ui::EditBox* editBox,
                        JS::HandleObject editBoxObject)
        : JSBScriptDelegate(scriptDelegate, editBox, editBoxObject) {}
    ~JSB_EditBoxDelegate() override;

    void editBoxEditingDidBegin(lark::ui::EditBox* editBox) override;
    void editBoxEditingDidEnd(lark::ui::EditBox* editBox) override;
    void editBoxTextChanged(lark::ui::EditBox* editBox, const std::string& text) override;
    void editBoxReturn(lark::ui::EditBox* editBox) override;
};

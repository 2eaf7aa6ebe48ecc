/*
 * Turns a finished press into a flip of the selected state and reports it to up to two callbacks.
 * releaseUpEvent changes the state, runs the base button's release handling and then notifies, so
 * listeners see the new state. Cloning copies the base's properties first, then both callbacks.
 */
#include "lark/ui/CheckBox.h"

#include "lark/base/ScopedRetain.h"

namespace lark {
namespace ui {

CheckBox* CheckBox::create() {
    return createAutoreleased<CheckBox>();
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureSource source) {
    return createAutoreleasedBy<CheckBox>([&](CheckBox* box) {
        return box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                         source);
    });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureSource source) {
    // The cross goes third, after an empty selected background; the two disabled images stay empty
    // as well.
    return create(backGround, "", cross, "", "", source);
}

Ref* CheckBox::createInstance() {
    return CheckBox::create();
}

CheckBox::CheckBox() = default;

CheckBox::~CheckBox() = default;

std::string CheckBox::getDescription() const {
    return "CheckBox";
}

void CheckBox::releaseUpEvent() {
    // A callback may drop the last outside reference to the box; this hold keeps _isSelected
    // readable in the last line.
    const ScopedRetain self(this);
    setSelected(!_isSelected);
    AbstractCheckButton::releaseUpEvent();
    notifySelectionChanged(_isSelected);
}

void CheckBox::notifySelectionChanged(bool selected) {
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Held here too, for calls that do not come through releaseUpEvent: the second callback is
    // read after the first has run.
    const ScopedRetain self(this);
    if (_checkBoxEventCallback) {
        _checkBoxEventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

Widget* CheckBox::createCloneInstance() {
    return CheckBox::create();
}

void CheckBox::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (model == nullptr) {
        return;
    }
    AbstractCheckButton::copyWidgetProperties(model);
    // The clone reports to the same listeners as the model, but passes itself as the sender.
    _checkBoxEventCallback = model->_checkBoxEventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

}  // namespace ui
}  // namespace lark

/*
 * Passes a change of selection to the button's own callbacks and then to its group, and maintains
 * the link between the two. That link has two sides: the button's plain pointer to the group, and
 * the group's set of buttons pointing at it. setGroup changes both together, so adding, removing,
 * cloning and destroying a button go through it.
 */
#include "lark/ui/RadioButton.h"

#include "lark/base/ScopedRetain.h"
#include "lark/ui/RadioButtonGroup.h"

namespace lark {
namespace ui {

RadioButton* RadioButton::create() {
    return createAutoreleased<RadioButton>();
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureSource source) {
    return createAutoreleasedBy<RadioButton>([&](RadioButton* button) {
        return button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                            source);
    });
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross,
                                 TextureSource source) {
    return create(backGround, "", cross, "", "", source);
}

Ref* RadioButton::createInstance() {
    return RadioButton::create();
}

RadioButton::RadioButton() : _group(nullptr) {}

RadioButton::~RadioButton() {
    // Takes the button out of the group's set; otherwise the group's destructor would write to a
    // freed button.
    setGroup(nullptr);
}

std::string RadioButton::getDescription() const {
    return "RadioButton";
}

void RadioButton::setGroup(RadioButtonGroup* group) {
    if (group == _group) {
        return;
    }
    // The old group forgets the button first. If it kept the entry, its destructor would later
    // clear a pointer that by then names another group.
    if (_group != nullptr) {
        _group->notePointingButton(this, false);
    }
    _group = group;
    if (_group != nullptr) {
        _group->notePointingButton(this, true);
    }
}

void RadioButton::releaseUpEvent() {
    releaseToSelect();
}

void RadioButton::notifySelectionChanged(bool selected) {
    // A callback may drop the last other reference to the button, which is still used below.
    const ScopedRetain self(this);
    const EventType type = selected ? EventType::BUTTON_SELECTED : EventType::BUTTON_UNSELECTED;
    if (_radioButtonEventCallback) {
        _radioButtonEventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
    // The callbacks may have ended the group: its end cleared the pointer.
    if (selected && _group != nullptr) {
        // The group answers by calling notifySelectionChanged(false) on the previous member; that
        // call ends after its callbacks, so the two do not recurse.
        _group->onChangedRadioButtonSelect(this);
    }
}

Widget* RadioButton::createCloneInstance() {
    return RadioButton::create();
}

void RadioButton::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<RadioButton*>(widget);
    if (model == nullptr) {
        return;
    }
    AbstractCheckButton::copyWidgetProperties(model);
    _radioButtonEventCallback = model->_radioButtonEventCallback;
    _ccEventCallback = model->_ccEventCallback;
    // The clone knows the group without being a member: the group never
    // selects it.
    setGroup(model->_group);
}

}  // namespace ui
}  // namespace lark

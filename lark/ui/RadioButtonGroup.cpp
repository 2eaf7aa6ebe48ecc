/*
 * Keeps one selection over a list of retained buttons and reports its changes. A button that was
 * turned on calls onChangedRadioButtonSelect; code calls setSelectedButton, which switches the
 * buttons itself and then uses the same method to report. Either way the previous member goes
 * through deselect and reports before the group does. Callbacks run between these steps and may
 * change the members, so membership is tested again after them.
 */
#include "lark/ui/RadioButtonGroup.h"

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/ui/RadioButton.h"

namespace lark {
namespace ui {

RadioButtonGroup* RadioButtonGroup::create() {
    return createAutoreleased<RadioButtonGroup>();
}

RadioButtonGroup::RadioButtonGroup() : _selectedRadioButton(nullptr), _allowedNoSelection(false) {}

RadioButtonGroup::~RadioButtonGroup() {
    // Buttons outliving the group must not reach it any more.
    for (RadioButton* button : _pointingButtons) {
        // Cleared directly, because setGroup(nullptr) would call notePointingButton and erase from
        // the set this loop is walking.
        button->_group = nullptr;
    }
    _pointingButtons.clear();
    _selectedRadioButton = nullptr;
    _radioButtons.clear();
}

std::string RadioButtonGroup::getDescription() const {
    return "RadioButtonGroup";
}

void RadioButtonGroup::notePointingButton(RadioButton* button, bool pointing) {
    if (pointing) {
        _pointingButtons.insert(button);
    } else {
        _pointingButtons.erase(button);
    }
}

// --- members

void RadioButtonGroup::addRadioButton(RadioButton* radioButton) {
    if (radioButton == nullptr || _radioButtons.contains(radioButton)) {
        return;
    }
    radioButton->setGroup(this);
    // Must come before the selection below, since setSelectedButton ignores a button that is not
    // in the list.
    _radioButtons.pushBack(radioButton);
    if (!_allowedNoSelection && _selectedRadioButton == nullptr) {
        setSelectedButton(radioButton);
    }
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton) {
    if (radioButton == nullptr || !_radioButtons.contains(radioButton)) {
        return;
    }
    // A member of a cloned group points at the model: that stays.
    if (radioButton->_group == this) {
        // Done before deselect, so callbacks run by the deselection already get null from
        // getGroup().
        radioButton->setGroup(nullptr);
    }
    if (radioButton == _selectedRadioButton) {
        deselect();
    }
    _radioButtons.eraseObject(radioButton);
    if (!_allowedNoSelection && _selectedRadioButton == nullptr && !_radioButtons.empty()) {
        // The literal 0 matches the int overload exactly, so it means index 0 and not a null
        // button. With members A and B and A selected, removing A makes B index 0, and the group
        // reports (B, 0).
        setSelectedButton(0);
    }
}

void RadioButtonGroup::removeAllRadioButtons() {
    // A pass may select the next first member. With A, B, C, A selected and no empty selection
    // allowed, the group reports B, then C; once C goes the list is empty and the group reports
    // nothing more.
    while (!_radioButtons.empty()) {
        removeRadioButton(_radioButtons.front());
    }
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _radioButtons.size()) {
        return nullptr;
    }
    return _radioButtons.at(static_cast<size_t>(index));
}

int RadioButtonGroup::getSelectedButtonIndex() const {
    return static_cast<int>(_radioButtons.getIndex(_selectedRadioButton));
}

// --- selection

void RadioButtonGroup::deselect() {
    RadioButton* previous = _selectedRadioButton;
    if (previous != nullptr) {
        // The group's selection pointer does not retain, and a callback may remove the button from
        // the list that does.
        previous->retain();
        previous->setSelected(false);
        previous->notifySelectionChanged(false);
        if (_selectedRadioButton == previous) {
            _selectedRadioButton = nullptr;
        }
        previous->release();
    }
    _selectedRadioButton = nullptr;
}

void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton) {
    const ScopedRetain self(this);
    // Equal when setSelectedButton has already moved the selection, and then only the reports
    // below remain. After a tap on another member they differ, and the previous one still has to
    // be switched off.
    if (radioButton != _selectedRadioButton) {
        // Only a member may become the selection the group points to
        // without holding it.
        if (radioButton != nullptr && !_radioButtons.contains(radioButton)) {
            return;
        }
        deselect();
        // A report may have removed the button meanwhile.
        if (radioButton == nullptr || _radioButtons.contains(radioButton)) {
            _selectedRadioButton = radioButton;
        }
    }
    if (_radioButtonGroupEventCallback) {
        const int index = static_cast<int>(_radioButtons.getIndex(radioButton));
        _radioButtonGroupEventCallback(_selectedRadioButton, index, EventType::SELECTION_CHANGED);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(EventType::SELECTION_CHANGED));
    }
}

void RadioButtonGroup::setSelectedButton(int index) {
    RadioButton* button = getRadioButtonByIndex(index);
    if (button == nullptr) {
        log("RadioButtonGroup::setSelectedButton: no member at index %d", index);
        return;
    }
    setSelectedButton(button);
}

void RadioButtonGroup::setSelectedButton(RadioButton* radioButton) {
    if (radioButton != nullptr && !_radioButtons.contains(radioButton)) {
        return;
    }
    if (radioButton == nullptr && !_allowedNoSelection) {
        return;
    }
    setSelectedButtonWithoutEvent(radioButton);
    // Passes the current selection, not the argument: a callback during the step above may have
    // removed the button, which could then be freed.
    onChangedRadioButtonSelect(_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index) {
    RadioButton* button = getRadioButtonByIndex(index);
    if (button == nullptr) {
        log("RadioButtonGroup::setSelectedButtonWithoutEvent: no member at index %d", index);
        return;
    }
    setSelectedButtonWithoutEvent(button);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton) {
    if ((radioButton == nullptr && !_allowedNoSelection) || radioButton == _selectedRadioButton) {
        return;
    }
    if (radioButton != nullptr && !_radioButtons.contains(radioButton)) {
        return;
    }
    deselect();
    if (radioButton != nullptr && _radioButtons.contains(radioButton)) {
        _selectedRadioButton = radioButton;
        radioButton->setSelected(true);
    }
}

void RadioButtonGroup::setAllowedNoSelection(bool allowedNoSelection) {
    _allowedNoSelection = allowedNoSelection;
    if (!_allowedNoSelection && _selectedRadioButton == nullptr && !_radioButtons.empty()) {
        setSelectedButton(_radioButtons.front());
    }
}

// --- cloning

Widget* RadioButtonGroup::createCloneInstance() {
    return RadioButtonGroup::create();
}

void RadioButtonGroup::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<RadioButtonGroup*>(widget);
    if (model == nullptr) {
        return;
    }
    _radioButtonGroupEventCallback = model->_radioButtonGroupEventCallback;
    _ccEventCallback = model->_ccEventCallback;
    _allowedNoSelection = model->_allowedNoSelection;
    // The members are shared, not cloned, and keep pointing at the model.
    _radioButtons = model->_radioButtons;
    // The copied list retains this member too, so the plain pointer stays valid while the member
    // is in it. A tap on the member still reaches the model, not this clone.
    _selectedRadioButton = model->_selectedRadioButton;
}

}  // namespace ui
}  // namespace lark

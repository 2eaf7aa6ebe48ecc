// The group of radio buttons: an invisible widget that holds radio buttons
// (retained, in the order added) and keeps at most one of them selected,
// and at least one unless an empty selection is allowed.
//
// Changes are reported as (selected member or null, its index or -1,
// SELECTION_CHANGED) through the group's callback, then through the
// widget's generic event callback with 0. Buttons that are not members are
// never selected through the group, also not a clone of a member (which
// knows the group without being a member). The group is not created by name.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "lark/base/Vector.h"
#include "lark/ui/RadioButton.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class RadioButtonGroup : public Widget {
public:
    enum class EventType : int32_t {
        SELECTION_CHANGED = 0,
    };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton* button, int index, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static RadioButtonGroup* create();

    RadioButtonGroup();
    // Members are released and left without a group.
    ~RadioButtonGroup() override;

    // --- new operations, in slot order
    // -1 when nothing is selected.
    virtual int getSelectedButtonIndex() const;
    // The index forms take the member at the index; an index outside the
    // members is ignored with a log line.
    virtual void setSelectedButton(int index);
    // Selects the member (null clears the selection when allowed), then
    // reports the selection even when it did not change.
    virtual void setSelectedButton(RadioButton* radioButton);
    virtual void setSelectedButtonWithoutEvent(int index);
    // The previous member reports BUTTON_UNSELECTED; the new one reports
    // nothing, nor does the group.
    virtual void setSelectedButtonWithoutEvent(RadioButton* radioButton);
    // Null is ignored. The first member is selected at once unless an empty
    // selection is allowed.
    virtual void addRadioButton(RadioButton* radioButton);
    // Null and non-members are ignored. Removing the selected member
    // selects the new first one unless an empty selection is allowed.
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();

    // --- widget overrides
    // "RadioButtonGroup".
    std::string getDescription() const override;

    int32_t getNumberOfRadioButtons() const { return static_cast<int32_t>(_radioButtons.size()); }
    // Null for an index outside the members.
    RadioButton* getRadioButtonByIndex(int index) const;
    void setAllowedNoSelection(bool allowedNoSelection);
    bool isAllowedNoSelection() const { return _allowedNoSelection; }
    void addEventListener(const ccRadioButtonGroupCallback& callback) {
        _radioButtonGroupEventCallback = callback;
    }

protected:
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    friend class RadioButton;

    // A member reported itself selected.
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    // The selected member (if any) deselected and reported; none selected.
    void deselect();

    // Every button whose group pointer names this group: the members, and
    // clones of members (which point here without being members). The
    // group's end clears their pointers; a button's end takes it out.
    void notePointingButton(RadioButton* button, bool pointing);

    Vector<RadioButton*> _radioButtons;
    std::unordered_set<RadioButton*> _pointingButtons;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
    RadioButton* _selectedRadioButton;
    bool _allowedNoSelection;
};

}  // namespace ui
}  // namespace lark

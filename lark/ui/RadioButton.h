// The radio button: a two-state image button that a tap can only turn on,
// usually a member of a RadioButtonGroup that keeps at most one member
// selected.
//
// A tap on an unselected button selects it and reports BUTTON_SELECTED
// (through the button's callback, then the widget's generic event
// callback), and the group deselects the previous member, which reports
// BUTTON_UNSELECTED, before the group reports the change. The button knows
// its group without holding it; a group that goes first leaves its members
// without a group. The object factory creates it under "RadioButton"
// (registerWidgetTypes). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/ui/AbstractCheckButton.h"

namespace lark {
namespace ui {

class RadioButtonGroup;

class RadioButton : public AbstractCheckButton {
public:
    enum class EventType : int32_t {
        BUTTON_SELECTED = 0,
        BUTTON_UNSELECTED = 1,
    };
    using ccRadioButtonCallback = std::function<void(RadioButton* button, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static RadioButton* create();
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled,
                               TextureSource source = TextureSource::FILE);
    // The pressed and disabled images empty.
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureSource source = TextureSource::FILE);
    // For the object factory.
    static Ref* createInstance();

    RadioButton();
    ~RadioButton() override;

    // "RadioButton".
    std::string getDescription() const override;

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    // The group the button was added to, or null.
    RadioButtonGroup* getGroup() const { return _group; }

protected:
    // The widget's release, then, when not selected, selected and reported.
    void releaseUpEvent() override;
    // Reports to the callbacks and, when selected, to the group.
    void notifySelectionChanged(bool selected) override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    friend class RadioButtonGroup;

    // Keeps the group's list of the buttons that point to it in step.
    void setGroup(RadioButtonGroup* group);

    ccRadioButtonCallback _radioButtonEventCallback;
    RadioButtonGroup* _group;
};

}  // namespace ui
}  // namespace lark

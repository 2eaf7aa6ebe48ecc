// The check box: a two-state image button that a tap toggles, reporting
// selected (0) or unselected (1) through its own callback and then through
// the widget's generic event callback.
//
// The toggle happens when a touch is released on the box: a touch that ends
// elsewhere (or that a scroll view took over) leaves it as it was. The
// object factory creates it under "CheckBox" (registerWidgetTypes). Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/ui/AbstractCheckButton.h"

namespace lark {
namespace ui {

class CheckBox : public AbstractCheckButton {
public:
    enum class EventType : int32_t {
        SELECTED = 0,
        UNSELECTED = 1,
    };
    using ccCheckBoxCallback = std::function<void(Ref* sender, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled,
                            TextureSource source = TextureSource::FILE);
    // The pressed and disabled images empty.
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureSource source = TextureSource::FILE);
    // For the object factory.
    static Ref* createInstance();

    CheckBox();
    ~CheckBox() override;

    // "CheckBox".
    std::string getDescription() const override;

    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

protected:
    // Toggles, then the widget's release (touch and click callbacks), then
    // the report.
    void releaseUpEvent() override;
    void notifySelectionChanged(bool selected) override;
    Widget* createCloneInstance() override;
    // The base's copy, then the callbacks.
    void copyWidgetProperties(Widget* model) override;

private:
    ccCheckBoxCallback _checkBoxEventCallback;
};

}  // namespace ui
}  // namespace lark

// A colour picker: a hue ring and a saturation/brightness square drawn from
// one sprite sheet ("extensions/LKControlColourPickerSpriteSheet.plist" and
// ".png"). It keeps the colour as HSV, shows it as its own node colour and
// sends VALUE_UPDATED whenever the user changes it (setColor sends nothing).
//
// A missing sheet or missing frames make init fail (logged) before the
// picker changes anything.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"
#include "lark/extensions/ControlSupport.h"

namespace lark {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

class ControlColourPicker : public Control {
public:
    static constexpr const char* kSheetFile = "extensions/LKControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSheetImage = "extensions/LKControlColourPickerSpriteSheet.png";

    // Null when the sheet or a frame is missing.
    static ControlColourPicker* create();

    ControlColourPicker();
    ~ControlColourPicker() override;

    std::string getDescription() const override { return "<ControlColourPicker>"; }

    // The colour shown and picked; sends nothing.
    void setColor(const Color3B& colour) override;
    bool init() override;
    // The sub-pickers take the touches.
    bool onTouchBegan(Touch* touch, Event* event) override;
    // Also the sub-pickers.
    void setEnabled(bool enabled) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    const ColourHSV& getHSV() const { return _hsv; }

    void hueSliderValueChanged(Ref* sender, Control::EventFlag event);
    void colourSliderValueChanged(Ref* sender, Control::EventFlag event);
    // The sub-pickers show the current colour.
    void syncPickers();

protected:
    // The node colour from the HSV, without recomputing the HSV.
    void showHsv();
    void unhookPickers();

    ColourHSV _hsv;
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
};

}  // namespace extension
}  // namespace lark

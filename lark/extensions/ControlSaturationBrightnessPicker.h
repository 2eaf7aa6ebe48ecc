// The colour picker's square: a dragger chooses saturation (full at the
// box's left edge) and brightness (full at its top); the square's
// background is tinted with the current hue. Its sprites live in the sheet
// (the target given at init) and are not retained here.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"
#include "lark/extensions/ControlSupport.h"

namespace lark {

class Sprite;

namespace extension {

class ControlSaturationBrightnessPicker : public Control {
public:
    // Null when the sheet lacks the square's frames.
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& position);

    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    std::string getDescription() const override { return "<ControlSaturationBrightnessPicker>"; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    // Dims the dragger when disabled.
    void setEnabled(bool enabled) override;

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, const Vec2& position);
    // The background in the hue at full saturation and brightness (red for
    // an undefined hue).
    virtual void tintForHue(const ColourHSV& hsv);
    virtual void placeDraggerForHsv(const ColourHSV& hsv);

    // Onto the square's circle, then the values from the box-clamped point.
    void moveDraggerTo(const Vec2& position);
    // Only a location within the circle moves the dragger (and sends).
    bool tryDraggerAt(const Vec2& location);

protected:
    Vec2 circleCentre() const;
    float circleRadius() const;

    float _saturation = 0.0f;
    float _brightness = 0.0f;
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 35;
    int _boxSize = 0;
};

}  // namespace extension
}  // namespace lark

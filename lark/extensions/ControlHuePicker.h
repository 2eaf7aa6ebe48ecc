// The colour picker's hue ring: a knob that runs around a ring drawn from
// the picker's sprite sheet. Its sprites live in the sheet (the target
// given at init), not in the picker.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"

namespace lark {

class Sprite;

namespace extension {

class ControlHuePicker : public Control {
public:
    // Null when the sheet lacks the ring or knob frames.
    static ControlHuePicker* create(Node* target, const Vec2& position);

    ControlHuePicker();
    ~ControlHuePicker() override;

    std::string getDescription() const override { return "<ControlHuePicker>"; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    // Dims the knob when disabled.
    void setEnabled(bool enabled) override;

    // The ring's lower-left corner at `position` of the target.
    virtual bool initWithTargetAndPos(Node* target, const Vec2& position);
    virtual float getHue() const { return _hue; }
    // An undefined hue (not a number, or -1 for black) puts the knob at 0.
    virtual void setHue(float hue);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float percentage);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    // Moves the knob towards the location (in the picker's space) and
    // sends VALUE_UPDATED.
    void moveSliderTo(const Vec2& location);
    // Only a location on the ring's band moves the knob.
    bool trySliderAt(const Vec2& location);

protected:
    Vec2 ringCentre() const;

    float _hue = 0.0f;
    float _huePercentage = 0.0f;
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
};

}  // namespace extension
}  // namespace lark

// A two-part control, minus and plus side by side, that steps a value by
// a step once per tap, or repeatedly while a part is held (auto-repeat),
// optionally wrapping from one end of the range to the other. Each part is
// a sprite carrying a "-" or "+" label, greyed when it cannot step further.
//
// A cancelled touch stops the auto-repeat and restores the tints. Values,
// bounds and steps that are not finite are refused (logged).
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"

namespace lark {

class Label;
class Sprite;

namespace extension {

class ControlStepper : public Control {
public:
    enum StepperPart : int32_t { MINUS_PART = 0, PLUS_PART = 1, NO_PART = 2 };

    // Null when a sprite is null or the initialisation fails.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ControlStepper();
    ~ControlStepper() override;

    std::string getDescription() const override { return "<ControlStepper>"; }

    // The auto-repeat tick.
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimum);
    virtual void setMaximumValue(double maximum);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    virtual void setStepValue(double step);
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);
    void startAutorepeat();
    void stopAutorepeat();
    void updateLayoutUsingTouchLocation(const Vec2& location);

    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    bool getWraps() const { return _wraps; }
    StepperPart getTouchedPart() const { return _touchedPart; }

protected:
    // Both sprites back to white; the part whose sprite is greyed.
    void tintParts(StepperPart pressed);

    double _value = 0.0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0.0;
    double _maximumValue = 0.0;
    double _stepValue = 0.0;
    bool _touchInsideFlag = false;
    StepperPart _touchedPart = NO_PART;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;
    Sprite* _plusSprite = nullptr;
    Label* _minusLabel = nullptr;
    Label* _plusLabel = nullptr;
};

}  // namespace extension
}  // namespace lark

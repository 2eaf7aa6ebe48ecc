// A rotary knob: a track, a radial progress timer that fills with the value
// and a thumb that turns with it. Turning a finger around the knob's centre
// changes the value by the angle swept; one full turn spans the range.
// Every assignment of the value sends VALUE_UPDATED.
//
// A cancelled touch ends the turn (the value stays). Values that are not
// finite are refused (logged); an empty range shows no progress.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"

namespace lark {

class ProgressTimer;
class Sprite;

namespace extension {

class ControlPotentiometer : public Control {
public:
    // Null when a file does not load or the initialisation fails.
    static ControlPotentiometer* create(const std::string& trackFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    ControlPotentiometer();
    ~ControlPotentiometer() override;

    std::string getDescription() const override { return "<ControlPotentiometer>"; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;
    // Strictly closer to the centre than half the smaller side.
    bool isTouchInside(Touch* touch) override;

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    void setValue(float value);
    float getValue() const { return _value; }
    // The value jumps to the maximum.
    void setMinimumValue(float minimum);
    float getMinimumValue() const { return _minimumValue; }
    // The value jumps to the minimum.
    void setMaximumValue(float maximum);
    float getMaximumValue() const { return _maximumValue; }

    // None may be null.
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* track, ProgressTimer* progressTimer,
                                                       Sprite* thumb);
    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);
    float distanceBetweenPointAndPoint(const Vec2& a, const Vec2& b) const;
    // The angle from line B to line A, in degrees, measured from the y axis
    // and clockwise positive.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginA,
                                                                             const Vec2& endA,
                                                                             const Vec2& beginB,
                                                                             const Vec2& endB) const;

protected:
    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    Sprite* _thumbSprite = nullptr;
    ProgressTimer* _progressTimer = nullptr;
    Vec2 _previousLocation;
};

}  // namespace extension
}  // namespace lark

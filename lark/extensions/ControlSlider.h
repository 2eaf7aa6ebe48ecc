// A horizontal slider: a background that sets the track's length, a
// progress sprite whose visible width follows the value, and a thumb that
// is swapped for a "selected" thumb while dragged. The value stays within
// its range; values chosen by touch also within the allowed range. Every
// assignment of the value sends VALUE_UPDATED.
//
// Values that are not finite are refused (logged). A track of no width or
// an empty range keeps the thumb at the start and the value at the
// minimum.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/extensions/Control.h"

namespace lark {

class Sprite;

namespace extension {

class ControlSlider : public Control {
public:
    // Null when a file does not load or the initialisation fails.
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile, const std::string& selectedThumbFile);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);

    ControlSlider();
    ~ControlSlider() override;

    std::string getDescription() const override { return "<ControlSlider>"; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the drag; the value stays.
    void onTouchCancelled(Touch* touch, Event* event) override;
    // Dims the thumb when disabled.
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The box widened by half a thumb on either side.
    bool isTouchInside(Touch* touch) override;

    // The selected thumb is the thumb's picture tinted grey.
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);
    // None may be null (refused before anything changes).
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);
    virtual void setMaximumValue(float value);
    virtual void setValue(float value);
    virtual void setMinimumValue(float value);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    // The touch in the slider's space, x held on the track.
    Vec2 locationFromTouch(Touch* touch);
    float valueAtLocation(float x) const;

protected:
    // The thumb's normal or selected look, whichever sprites it has.
    void showThumbSelected(bool selected);
    void beginDrag(const Vec2& location);
    void continueDrag(const Vec2& location);
    void endDrag(const Vec2& location);
    // The track's length, and whether the value maps onto it.
    float trackWidth() const;
    bool hasMeasurableTrack() const;

    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    float _minimumAllowedValue = 0.0f;
    float _maximumAllowedValue = 0.0f;
    Sprite* _thumbSprite = nullptr;
    Sprite* _selectedThumbSprite = nullptr;
    Sprite* _progressSprite = nullptr;
    Sprite* _backgroundSprite = nullptr;
};

}  // namespace extension
}  // namespace lark

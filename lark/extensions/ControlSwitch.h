// An on/off switch. Its picture is a ControlSwitchSprite: a sprite of a
// mask texture holding a clipped strip made of the "on" image, the thumb
// and the "off" image (with optional captions), which slides left and
// right inside the mask. A tap toggles the switch; a drag moves the strip
// and the release position decides. Every setOn sends VALUE_UPDATED.
//
// Main thread only.
#pragma once

#include <string>

#include "lark/actions/ActionTween.h"
#include "lark/extensions/Control.h"
#include "lark/scene/Sprite.h"

namespace lark {

class ClippingNode;
class Label;
class Texture2D;

namespace extension {

class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    // Null when a part is missing or the sprite cannot be made.
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite, Label* onLabel, Label* offLabel);

    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

    // The slide, held within the off and on offsets.
    void updateTweenAction(float value, const std::string& key) override;

    virtual float getOnOffset() const { return _onPosition; }
    virtual void setOnOffset(float offset) { _onPosition = offset; }
    virtual float getOffOffset() const { return _offPosition; }
    virtual void setOffOffset(float offset) { _offPosition = offset; }
    virtual Texture2D* getMask() const { return _maskTexture; }
    virtual void setMask(Texture2D* mask);
    virtual int getTextureUniform() const { return _textureLocation; }
    virtual void setTextureUniform(int location) { _textureLocation = location; }
    virtual int getMaskUniform() const { return _maskLocation; }
    virtual void setMaskUniform(int location) { _maskLocation = location; }
    virtual Sprite* getOnImage() const { return _onSprite; }
    virtual void setOnImage(Sprite* sprite);
    virtual Sprite* getOffImage() const { return _offSprite; }
    virtual void setOffImage(Sprite* sprite);
    virtual Sprite* getThumbImage() const { return _thumbSprite; }
    virtual void setThumbImage(Sprite* sprite);
    virtual Label* getOnCaption() const { return _onLabel; }
    virtual void setOnCaption(Label* label);
    virtual Label* getOffCaption() const { return _offLabel; }
    virtual void setOffCaption(Label* label);

    // Mask, on, off and thumb must not be null (refused before anything
    // changes); the captions may be.
    bool initWithMaskAndParts(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                              Label* onLabel, Label* offLabel);
    // Places the strip's parts for the current slide.
    void relayout();

    float getSliderXPosition() const { return _sliderXPosition; }
    void setSliderXPosition(float position);

private:
    float _sliderXPosition = 0.0f;
    float _onPosition = 0.0f;
    float _offPosition = 0.0f;
    Texture2D* _maskTexture = nullptr;
    int _textureLocation = 0;
    int _maskLocation = 0;
    Sprite* _onSprite = nullptr;
    Sprite* _offSprite = nullptr;
    Sprite* _thumbSprite = nullptr;
    Label* _onLabel = nullptr;
    Label* _offLabel = nullptr;
    Sprite* _clipperStencil = nullptr;
};

class ControlSwitch : public Control {
public:
    // Null when a part is missing or the initialisation fails.
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                 Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    ControlSwitch();
    ~ControlSwitch() override;

    std::string getDescription() const override { return "<ControlSwitch>"; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // As an end.
    void onTouchCancelled(Touch* touch, Event* event) override;
    // Only the flag and the opacity: the state stays.
    void setEnabled(bool enabled) override;

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);
    void setOn(bool on);
    // Sends VALUE_UPDATED also when the state did not change.
    void setOn(bool on, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    Vec2 locationFromTouch(Touch* touch);
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

protected:
    void finishTouch(Touch* touch);

    ControlSwitchSprite* _switchSprite = nullptr;
    float _initialTouchXPosition = 0.0f;
    bool _moved = false;
    bool _on = false;
};

}  // namespace extension
}  // namespace lark

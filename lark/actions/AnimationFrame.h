// One entry of a frame animation: the sprite frame it shows, how many of
// the animation's delay units it lasts, and the user info that is posted
// with a notification when Animate shows it (nothing is posted when the
// info is empty). Main thread only.
#pragma once

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"
#include "lark/base/Value.h"

namespace lark {

class SpriteFrame;

class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame() = default;
    ~AnimationFrame() override;

    // A new frame showing a clone of the sprite frame (none when this one
    // has none), with the same delay units and a copy of the user info.
    AnimationFrame* clone() const override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

private:
    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

}  // namespace lark

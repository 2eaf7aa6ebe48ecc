// The builder's own actions: rotations that turn from the current angle to
// a destination without taking the shorter way round (so 350 to 10 turns
// back through 340 degrees, as the editor showed it), the instant frame
// change of a sprite, the sound of a sound keyframe, and the instant ease
// that puts its inner action on its end value at the first update.
#pragma once

#include <string>

#include "lark/actions/ActionEase.h"
#include "lark/actions/ActionInstant.h"
#include "lark/actions/ActionInterval.h"

namespace lark {
class SpriteFrame;
}

namespace larkbuilder {

// The angle a rotation drives: the rotation, or one of the two skews.
enum class LKBRotationAxis { ROTATION, SKEW_X, SKEW_Y };

class LKBRotateAction : public lark::ActionInterval {
public:
    bool initWithDuration(float duration, float angle, LKBRotationAxis axis);

    // None: a destination has no opposite.
    LKBRotateAction* reverse() const override { return nullptr; }
    void startWithTarget(lark::Node* target) override;
    void update(float t) override;

    float getEndAngle() const { return _endAngle; }

protected:
    float _startAngle = 0.0f;
    float _endAngle = 0.0f;
    float _difference = 0.0f;
    LKBRotationAxis _axis = LKBRotationAxis::ROTATION;
};

class LKBRotateTo : public LKBRotateAction {
public:
    static LKBRotateTo* create(float duration, float angle);
    LKBRotateTo* clone() const override;
};

class LKBRotateXTo : public LKBRotateAction {
public:
    static LKBRotateXTo* create(float duration, float angle);
    LKBRotateXTo* clone() const override;
};

class LKBRotateYTo : public LKBRotateAction {
public:
    static LKBRotateYTo* create(float duration, float angle);
    LKBRotateYTo* clone() const override;
};

class LKBSetSpriteFrame : public lark::ActionInstant {
public:
    // The frame may be null: the sprite then keeps its frame.
    static LKBSetSpriteFrame* create(lark::SpriteFrame* frame);
    ~LKBSetSpriteFrame() override;

    LKBSetSpriteFrame* clone() const override;
    LKBSetSpriteFrame* reverse() const override { return clone(); }
    void update(float t) override;

private:
    lark::SpriteFrame* _frame = nullptr;
};

class LKBSoundEffect : public lark::ActionInstant {
public:
    static LKBSoundEffect* create(const std::string& soundFile);

    LKBSoundEffect* clone() const override;
    LKBSoundEffect* reverse() const override { return clone(); }
    // Plays the file once at pitch 1, pan 0, gain 1.
    void update(float t) override;

    const std::string& getSoundFile() const { return _soundFile; }

private:
    std::string _soundFile;
};

class LKBEaseInstant : public lark::ActionEase {
public:
    static LKBEaseInstant* create(lark::ActionInterval* inner);

    LKBEaseInstant* clone() const override;
    // Null when the inner action has no reverse.
    LKBEaseInstant* reverse() const override;
    void update(float t) override;
};

}  // namespace larkbuilder

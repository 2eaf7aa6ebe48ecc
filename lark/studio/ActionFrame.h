// Keyframes of the older editor actions: one target value of one widget
// property at an editor frame number, with a tween type. Asked for an
// action over a duration, a keyframe builds the engine interval action to
// its value (move, scale, rotate, tint, fade) wrapped in the ease its tween
// type selects (the numbering the timelines share). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"

namespace lark {
class Action;
}

namespace larkstudio {

class ActionFrame : public lark::Ref {
public:
    enum FrameKind : int32_t {
        MOVE_FRAME = 0,
        SCALE_FRAME = 1,
        ROTATE_FRAME = 2,
        TINT_FRAME = 3,
        FADE_FRAME = 4,
    };

    ActionFrame() = default;
    ~ActionFrame() override;
    bool init() { return true; }

    // A new autoreleased action of the duration; the base kind has none and
    // says so in the log.
    virtual lark::Action* getAction(float duration);
    // The same; the rotation keyframe rotates by the way from the previous
    // keyframe's rotation when given one.
    virtual lark::Action* getAction(float duration, ActionFrame* previousFrame);
    virtual void setTweenParameters(const std::vector<float>& parameters) { _tweenParameters = parameters; }
    // The action inside the ease of the tween type; null stays null.
    virtual lark::Action* wrapWithTween(lark::Action* action);

    void setFrameNumber(int32_t frameNumber) { _frameNumber = frameNumber; }
    int32_t getFrameNumber() const { return _frameNumber; }
    void setTweenType(int32_t tweenType) { _tweenType = tweenType; }
    int32_t getTweenType() const { return _tweenType; }
    int32_t getFrameKind() const { return _frameKind; }
    const std::vector<float>& getTweenParameters() const { return _tweenParameters; }

protected:
    int32_t _frameKind = MOVE_FRAME;
    int32_t _frameNumber = 0;
    int32_t _tweenType = 0;
    std::vector<float> _tweenParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();
    ActionMoveFrame() { _frameKind = MOVE_FRAME; }

    lark::Action* getAction(float duration) override;
    using ActionFrame::getAction;
    void setTargetPosition(const lark::Vec2& position) { _position = position; }
    const lark::Vec2& getTargetPosition() const { return _position; }

private:
    lark::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();
    ActionScaleFrame() { _frameKind = SCALE_FRAME; }

    lark::Action* getAction(float duration) override;
    using ActionFrame::getAction;
    void setTargetScaleX(float scaleX) { _scaleX = scaleX; }
    float getTargetScaleX() const { return _scaleX; }
    void setTargetScaleY(float scaleY) { _scaleY = scaleY; }
    float getTargetScaleY() const { return _scaleY; }

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();
    ActionRotationFrame() { _frameKind = ROTATE_FRAME; }

    lark::Action* getAction(float duration) override;
    lark::Action* getAction(float duration, ActionFrame* previousFrame) override;
    void setTargetRotation(float rotation) { _rotation = rotation; }
    float getTargetRotation() const { return _rotation; }

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();
    ActionTintFrame() { _frameKind = TINT_FRAME; }

    lark::Action* getAction(float duration) override;
    using ActionFrame::getAction;
    void setTargetColor(const lark::Color3B& color) { _color = color; }
    const lark::Color3B& getTargetColor() const { return _color; }

private:
    lark::Color3B _color{255, 255, 255};
};

class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();
    ActionFadeFrame() { _frameKind = FADE_FRAME; }

    lark::Action* getAction(float duration) override;
    using ActionFrame::getAction;
    void setTargetOpacity(int32_t opacity) { _opacity = static_cast<float>(opacity); }
    int32_t getTargetOpacity() const { return static_cast<int32_t>(_opacity); }

private:
    float _opacity = 255.0f;
};

}  // namespace larkstudio

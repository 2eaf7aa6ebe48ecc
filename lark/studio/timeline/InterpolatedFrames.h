// The key frames that interpolate a node property towards the next key
// frame of their timeline: rotation, skew, rotation skew, position, scale,
// anchor point, colour and opacity.
//
// Entering sets the property to the frame's value and, when tweening,
// stores the difference to the next key frame; applying sets value +
// difference x eased progress, and only when some difference is non-zero
// (the opacity frame sets on every call). A next frame of another kind
// gives no difference. Colour and opacity stay within 0..255 when an
// overshooting ease carries the progress beyond 0..1.
#pragma once

#include <cstdint>

#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/studio/timeline/Frame.h"

namespace larkstudio {
namespace timeline {

class RotationFrame : public Frame {
public:
    static RotationFrame* create();

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    float _rotation = 0.0f;
    float _difference = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();

    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;
    // The node's two angles; the rotation-skew frame sets other ones.
    virtual void setNodeAngles(float x, float y);

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _differenceX = 0.0f;
    float _differenceY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();

    Frame* clone() override;

protected:
    void setNodeAngles(float x, float y) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();

    void setPosition(const lark::Vec2& position) { _position = position; }
    const lark::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    float getX() const { return _position.x; }
    void setY(float y) { _position.y = y; }
    float getY() const { return _position.y; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    lark::Vec2 _position;
    lark::Vec2 _difference;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();

    void setScale(float scale) {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _differenceX = 0.0f;
    float _differenceY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();

    void setAnchorPoint(const lark::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    const lark::Vec2& getAnchorPoint() const { return _anchorPoint; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    lark::Vec2 _difference;
    lark::Vec2 _anchorPoint{0.5f, 0.5f};
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();

    void setColor(const lark::Color3B& color) { _color = color; }
    const lark::Color3B& getColor() const { return _color; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    lark::Color3B _color{255, 255, 255};
    int32_t _differenceR = 0;
    int32_t _differenceG = 0;
    int32_t _differenceB = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyProgress(float easedProgress) override;

    uint8_t _alpha = 255;
    int32_t _difference = 0;
};

}  // namespace timeline
}  // namespace larkstudio

/*
 * Animates a node's rotation, skew, position, scale, anchor point, colour and opacity between two
 * key frames. Entering a frame writes its own value to the node and, when tweening, stores the
 * difference to the next frame; each later step writes value + difference x eased progress. The
 * steps start from the frame's stored value, not from what the node holds, so rounding does not
 * build up. A step relies on the difference from the latest entry, so a value changed in either
 * frame after that needs a new entry to be measured.
 */
#include "lark/studio/timeline/InterpolatedFrames.h"

#include <algorithm>

#include "lark/scene/Node.h"

namespace larkstudio {
namespace timeline {

namespace {

// A channel or opacity at value + difference x progress, truncated toward
// zero like the editor and held within a byte: an overshooting ease must not
// wrap white into black.
uint8_t interpolatedByte(uint8_t value, int32_t difference, float progress) {
    // From 10 to 15 at progress 0.5 this gives 12.5, stored as 12. From 200 to 255 at an eased
    // progress of 1.1 it gives 260.5, held at 255. Converting a float outside the byte's range
    // would be undefined, so the clamp must come before the cast.
    const float exact = static_cast<float>(difference) * progress + static_cast<float>(value);
    const float held = std::min(255.0f, std::max(0.0f, exact));
    return static_cast<uint8_t>(held);
}

}  // namespace

// --- rotation

RotationFrame* RotationFrame::create() {
    return lark::createAutoreleased<RotationFrame>();
}

void RotationFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    _node->setRotation(_rotation);
    if (_tween) {
        const RotationFrame* next = nextOfSameKind(this, nextFrame);
        // Without a next frame of this kind the difference is reset to 0, which also clears one
        // left from an earlier entry. The angles are subtracted as they stand, with no shortest
        // way round: 350 to 10 gives -340 and passes 180 halfway.
        _difference = next != nullptr ? next->_rotation - _rotation : 0.0f;
    }
}

void RotationFrame::applyProgress(float easedProgress) {
    // With no difference the node is left alone, so the angle written on entry stays and a
    // rotation set elsewhere during the span is not overwritten.
    if (_node != nullptr && _difference != 0.0f) {
        _node->setRotation(_rotation + _difference * easedProgress);
    }
}

// The difference is not copied: it depends on the frame that follows, and the copy measures its
// own when entered.
Frame* RotationFrame::clone() {
    RotationFrame* copy = cloneShared<RotationFrame>();
    copy->setRotation(_rotation);
    return copy;
}

// --- skew and rotation skew

SkewFrame* SkewFrame::create() {
    return lark::createAutoreleased<SkewFrame>();
}

// Does not check the node; callers must have done so.
void SkewFrame::setNodeAngles(float x, float y) {
    _node->setSkewX(x);
    _node->setSkewY(y);
}

void SkewFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    setNodeAngles(_skewX, _skewY);
    if (_tween) {
        // Kinds are compared by runtime type, so a plain skew frame followed by a
        // RotationSkewFrame gets no difference, although both hold their angles in the same
        // fields.
        const SkewFrame* next = nextOfSameKind(this, nextFrame);
        _differenceX = next != nullptr ? next->_skewX - _skewX : 0.0f;
        _differenceY = next != nullptr ? next->_skewY - _skewY : 0.0f;
    }
}

void SkewFrame::applyProgress(float easedProgress) {
    if (_node != nullptr && (_differenceX != 0.0f || _differenceY != 0.0f)) {
        setNodeAngles(_skewX + _differenceX * easedProgress, _skewY + _differenceY * easedProgress);
    }
}

Frame* SkewFrame::clone() {
    SkewFrame* copy = cloneShared<SkewFrame>();
    copy->setSkewX(_skewX);
    copy->setSkewY(_skewY);
    return copy;
}

RotationSkewFrame* RotationSkewFrame::create() {
    return lark::createAutoreleased<RotationSkewFrame>();
}

void RotationSkewFrame::setNodeAngles(float x, float y) {
    _node->setRotationSkewX(x);
    _node->setRotationSkewY(y);
}

// Needs its own version: the one in SkewFrame would create a plain skew frame, which turns the
// same two angles into skew instead of rotation skew.
Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* copy = cloneShared<RotationSkewFrame>();
    copy->setSkewX(_skewX);
    copy->setSkewY(_skewY);
    return copy;
}

// --- position

PositionFrame* PositionFrame::create() {
    return lark::createAutoreleased<PositionFrame>();
}

void PositionFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    _node->setPosition(_position);
    if (_tween) {
        const PositionFrame* next = nextOfSameKind(this, nextFrame);
        _difference = next != nullptr ? next->_position - _position : lark::Vec2();
    }
}

void PositionFrame::applyProgress(float easedProgress) {
    // One moving axis is enough: from (10, 20) to (30, 20) at progress 0.25 the node goes to (15,
    // 20).
    if (_node != nullptr && (_difference.x != 0.0f || _difference.y != 0.0f)) {
        _node->setPosition(_position + _difference * easedProgress);
    }
}

Frame* PositionFrame::clone() {
    PositionFrame* copy = cloneShared<PositionFrame>();
    copy->setPosition(_position);
    return copy;
}

// --- scale

ScaleFrame* ScaleFrame::create() {
    return lark::createAutoreleased<ScaleFrame>();
}

void ScaleFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (_tween) {
        const ScaleFrame* next = nextOfSameKind(this, nextFrame);
        _differenceX = next != nullptr ? next->_scaleX - _scaleX : 0.0f;
        _differenceY = next != nullptr ? next->_scaleY - _scaleY : 0.0f;
    }
}

void ScaleFrame::applyProgress(float easedProgress) {
    if (_node != nullptr && (_differenceX != 0.0f || _differenceY != 0.0f)) {
        // Not clamped, unlike the byte values: from 1 to 2 an eased progress of 1.1 gives 2.1, so
        // an overshooting curve shows as overshoot.
        _node->setScaleX(_scaleX + _differenceX * easedProgress);
        _node->setScaleY(_scaleY + _differenceY * easedProgress);
    }
}

Frame* ScaleFrame::clone() {
    ScaleFrame* copy = cloneShared<ScaleFrame>();
    copy->setScaleX(_scaleX);
    copy->setScaleY(_scaleY);
    return copy;
}

// --- anchor point

AnchorPointFrame* AnchorPointFrame::create() {
    return lark::createAutoreleased<AnchorPointFrame>();
}

void AnchorPointFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    // The difference comes from the two frames alone, so it can be measured before the node is
    // written.
    if (_tween) {
        const AnchorPointFrame* next = nextOfSameKind(this, nextFrame);
        _difference = next != nullptr ? next->_anchorPoint - _anchorPoint : lark::Vec2();
    }
    _node->setAnchorPoint(_anchorPoint);
}

void AnchorPointFrame::applyProgress(float easedProgress) {
    if (_node != nullptr && (_difference.x != 0.0f || _difference.y != 0.0f)) {
        _node->setAnchorPoint(_anchorPoint + _difference * easedProgress);
    }
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* copy = cloneShared<AnchorPointFrame>();
    copy->setAnchorPoint(_anchorPoint);
    return copy;
}

// --- colour

ColorFrame* ColorFrame::create() {
    return lark::createAutoreleased<ColorFrame>();
}

void ColorFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    _node->setColor(_color);
    if (_tween) {
        const ColorFrame* next = nextOfSameKind(this, nextFrame);
        _differenceR = next != nullptr ? int32_t(next->_color.r) - int32_t(_color.r) : 0;
        _differenceG = next != nullptr ? int32_t(next->_color.g) - int32_t(_color.g) : 0;
        _differenceB = next != nullptr ? int32_t(next->_color.b) - int32_t(_color.b) : 0;
    }
}

void ColorFrame::applyProgress(float easedProgress) {
    // A single changing channel is enough to write the whole colour; a channel with difference 0
    // comes out at its own value.
    if (_node == nullptr || (_differenceR == 0 && _differenceG == 0 && _differenceB == 0)) {
        return;
    }
    _node->setColor(lark::Color3B(interpolatedByte(_color.r, _differenceR, easedProgress),
                                  interpolatedByte(_color.g, _differenceG, easedProgress),
                                  interpolatedByte(_color.b, _differenceB, easedProgress)));
}

Frame* ColorFrame::clone() {
    ColorFrame* copy = cloneShared<ColorFrame>();
    copy->setColor(_color);
    return copy;
}

// --- opacity

AlphaFrame* AlphaFrame::create() {
    return lark::createAutoreleased<AlphaFrame>();
}

void AlphaFrame::enterKeyframe(Frame* nextFrame, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    _node->setOpacity(_alpha);
    if (_tween) {
        const AlphaFrame* next = nextOfSameKind(this, nextFrame);
        _difference = next != nullptr ? int32_t(next->_alpha) - int32_t(_alpha) : 0;
    }
}

void AlphaFrame::applyProgress(float easedProgress) {
    // There is no test for a zero difference here: while tween is on, each step writes the opacity
    // again, even when it does not change, and replaces one set elsewhere during the span.
    if (_node != nullptr) {
        _node->setOpacity(interpolatedByte(_alpha, _difference, easedProgress));
    }
}

Frame* AlphaFrame::clone() {
    AlphaFrame* copy = cloneShared<AlphaFrame>();
    copy->setAlpha(_alpha);
    return copy;
}

}  // namespace timeline
}  // namespace larkstudio

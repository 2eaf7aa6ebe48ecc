// One key frame of an editor timeline: the frame index where it begins,
// whether and how (tween type and easing parameters) it interpolates towards
// the next key frame, and the node whose property it sets.
//
// The owning Timeline enters a frame when it becomes current
// (enterKeyframe, with the next key frame) and applies it with the linear
// progress inside its span (apply). Concrete kinds live in
// InterpolatedFrames.h, PropertyFrames.h, EventFrame.h and
// InnerActionFrame.h. A frame keeps its node alive while it holds it, so
// that a node destroyed elsewhere mid-animation is never touched; the owning
// timeline is not retained (the timeline clears the link when it lets the
// frame go or dies). Main thread only.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "lark/base/Ref.h"

namespace lark {
class Node;
}

namespace larkstudio {
namespace timeline {

class Timeline;

class Frame : public lark::Ref {
public:
    ~Frame() override;

    // The second phase of every kind's create.
    virtual bool init() { return true; }

    virtual void setFrameIndex(uint32_t frameIndex) { _frameIndex = frameIndex; }
    virtual uint32_t getFrameIndex() const { return _frameIndex; }
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    // Retained while held.
    virtual void setNode(lark::Node* node);
    virtual lark::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual void setTweenType(int32_t tweenType) { _tweenType = tweenType; }
    virtual int32_t getTweenType() const { return _tweenType; }
    virtual void setEasingParams(const std::vector<float>& easingParams);
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Sets the node's property to this frame's value and, when tweening,
    // measures the way to `nextFrame` (a frame of another kind counts as
    // no way at all).
    virtual void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) = 0;
    // Eases the linear progress inside the span (unless linear) and hands it
    // to applyProgress; nothing when tween is off.
    virtual void apply(float progress);
    // A new autoreleased frame of the same kind and values, without node
    // and timeline.
    virtual Frame* clone() = 0;

protected:
    Frame() = default;

    virtual void applyProgress(float /*easedProgress*/) {}
    virtual float easeProgress(float progress);
    // Hands this frame to the action timeline that plays its timeline.
    virtual void raiseEvent();
    // Frame index, tween flag, tween type and easing parameters.
    virtual void copyFrameProperties(Frame* other);

    // `next` as a frame of exactly the kind of `self`, or null: a frame
    // measures its differences only against a frame holding the same value.
    template <typename Kind>
    static Kind* nextOfSameKind(const Kind* self, Frame* next) {
        return next != nullptr && typeid(*next) == typeid(*self) ? static_cast<Kind*>(next) : nullptr;
    }
    // A new frame of the kind with this frame's shared properties; the kind
    // copies its own values.
    template <typename Kind>
    Kind* cloneShared() {
        Kind* copy = Kind::create();
        if (copy != nullptr) {
            copy->copyFrameProperties(this);
        }
        return copy;
    }

    uint32_t _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    int32_t _tweenType = 0;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    lark::Node* _node = nullptr;

private:
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

}  // namespace timeline
}  // namespace larkstudio

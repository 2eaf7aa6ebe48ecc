// A key frame that plays the action timeline of a nested animation placed in
// the scene: the node's action tagged with the node's own tag (an action
// timeline takes its target's tag when it starts). It holds a single frame,
// or plays a range once or looping, the range given by indexes or by the
// name of an animation info; the range is cut to what is left of the outer
// timeline after this key frame.
#pragma once

#include <cstdint>
#include <string>

#include "lark/studio/timeline/Frame.h"

namespace larkstudio {
namespace timeline {

enum InnerActionMode : int32_t {
    LoopPlay = 0,
    PlayOnce = 1,
    HoldSingleFrame = 2,
};

class InnerActionFrame : public Frame {
public:
    // The animation name that means the whole inner timeline.
    static const std::string AllAnimationsName;

    static InnerActionFrame* create();

    void setInnerActionType(int32_t type) { _innerActionType = type; }
    int32_t getInnerActionType() const { return _innerActionType; }
    // Stored only while the range is not taken from a name.
    void setStartFrameIndex(int32_t frameIndex);
    int32_t getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int32_t frameIndex);
    int32_t getEndFrameIndex() const { return _endFrameIndex; }
    void setSingleFrameIndex(int32_t frameIndex) { _singleFrameIndex = frameIndex; }
    int32_t getSingleFrameIndex() const { return _singleFrameIndex; }
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }
    // Stored only while the range is taken from a name.
    void setAnimationName(const std::string& animationName);

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    int32_t _innerActionType = HoldSingleFrame;
    int32_t _startFrameIndex = 0;
    int32_t _endFrameIndex = 0;
    int32_t _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

}  // namespace timeline
}  // namespace larkstudio

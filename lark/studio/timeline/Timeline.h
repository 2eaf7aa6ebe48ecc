// The key frames of one animated property of the nodes carrying one action
// tag, in ascending order of frame index (the caller's duty: nothing sorts).
//
// Its ActionTimeline moves it either by a jump (gotoFrame: a binary search
// for the span holding the index) or by a forward step (stepToFrame: a walk
// from the last position that also enters the frames passed on the way
// that ask for it). The timeline enters a key frame when it becomes current
// and applies it at the linear progress inside its span.
//
// Frames out of order never make a search read outside the list: when no
// span holds the index, the current key frame stays. Changing the list
// forgets the current key frame and span, so that no removed (perhaps
// freed) frame is entered or applied. The bound node is retained while
// bound. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/studio/timeline/Frame.h"

namespace lark {
class Node;
}

namespace larkstudio {
namespace timeline {

class ActionTimeline;

class Timeline : public lark::Ref {
public:
    static Timeline* create();

    ~Timeline() override;

    virtual void gotoFrame(uint32_t frameIndex);
    virtual void stepToFrame(uint32_t frameIndex);

    virtual const lark::Vector<Frame*>& getFrames() const { return _frames; }
    // Null frames are refused with a log line.
    virtual void addFrame(Frame* frame);
    // At a position from 0 to the frame count; others are refused with a
    // log line.
    virtual void insertFrame(Frame* frame, int32_t position);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int32_t tag) { _actionTag = tag; }
    virtual int32_t getActionTag() const { return _actionTag; }
    // Retains the node and hands it to every frame.
    virtual void setNode(lark::Node* node);
    virtual lark::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* actionTimeline) { _actionTimeline = actionTimeline; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // The same tag and clones of the frames; no node, no action timeline.
    virtual Timeline* clone();

    Timeline() = default;
    bool init() { return true; }

protected:
    virtual void applyKeyframeProgress(uint32_t frameIndex);
    virtual void seekKeyframe(uint32_t frameIndex);
    virtual void advanceKeyframe(uint32_t frameIndex);

    // Makes `keyFrame` current and enters it. False when the entered
    // frame's callbacks changed the frame list, which ends any walk.
    bool enterCurrent(Frame* keyFrame, Frame* nextFrame, uint32_t frameIndex);
    // Enters a frame passed over by a step; the same answer.
    bool enterPassed(Frame* passed, Frame* nextFrame);
    // Forgets the current key frame, positions and span.
    void forgetPosition();
    // The frame at a position (the caller keeps it below the count).
    Frame* frameAt(uint32_t position) const { return _frames.at(position); }

    lark::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    uint32_t _currentKeyFrameIndex = 0;
    uint32_t _fromIndex = 0;
    uint32_t _toIndex = 0;
    uint32_t _betweenDuration = 0;
    int32_t _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    lark::Node* _node = nullptr;
    // Counts changes of the frame list: a frame's callback (a script's
    // frame-event handler) may change the list in the middle of a walk.
    uint32_t _listVersion = 0;
};

}  // namespace timeline
}  // namespace larkstudio

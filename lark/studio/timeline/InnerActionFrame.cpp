/*
 * Starts or holds a nested action timeline when the outer timeline enters this key frame. Entering
 * finds the inner timeline on the node, settles a start and an end from the stored indexes or from
 * a name, cuts the end to the outer time left and hands the range over. The enter-with-name flag
 * decides which setters store anything, so it has to be set before the name or the indexes.
 */
#include "lark/studio/timeline/InnerActionFrame.h"

#include "lark/scene/Node.h"
#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/Timeline.h"

namespace larkstudio {
namespace timeline {

const std::string InnerActionFrame::AllAnimationsName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() {
    return lark::createAutoreleased<InnerActionFrame>();
}

void InnerActionFrame::setStartFrameIndex(int32_t frameIndex) {
    if (!_enterWithName) {
        _startFrameIndex = frameIndex;
    }
}

void InnerActionFrame::setEndFrameIndex(int32_t frameIndex) {
    if (!_enterWithName) {
        _endFrameIndex = frameIndex;
    }
}

void InnerActionFrame::setAnimationName(const std::string& animationName) {
    if (_enterWithName) {
        _animationName = animationName;
    }
}

void InnerActionFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) {
    if (_node == nullptr) {
        return;
    }
    // Looked up at each entry, so an action replaced since the last one is picked up; a missing
    // action, or one of another type, makes the entry do nothing.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (inner == nullptr) {
        return;
    }
    if (_innerActionType == HoldSingleFrame) {
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    // These also stand when the inner timeline does not know the name.
    int32_t start = _startFrameIndex;
    int32_t end = _endFrameIndex;
    if (_enterWithName) {
        if (_animationName == AllAnimationsName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The inner range may last no longer than what is left of the outer
    // timeline after this key frame. In 64 bits: indexes from scripts reach
    // the ends of the 32-bit range.
    const ActionTimeline* outer = _timeline != nullptr ? _timeline->getActionTimeline() : nullptr;
    const int64_t outerDuration = outer != nullptr ? outer->getDuration() : 0;
    const int64_t remaining = outerDuration - static_cast<int64_t>(_frameIndex);
    // With an outer duration of 100, this frame at 80 and a range of 10 to 50, 20 frames remain
    // and the end becomes 30.
    if (int64_t(end) - int64_t(start) > remaining) {
        const int64_t cut = int64_t(start) + remaining;
        end = static_cast<int32_t>(cut < INT32_MIN ? INT32_MIN : (cut > INT32_MAX ? INT32_MAX : cut));
    }
    if (_innerActionType == LoopPlay) {
        inner->gotoFrameAndPlay(start, end, true);
    } else if (_innerActionType == PlayOnce) {
        inner->gotoFrameAndPlay(start, end, false);
    }
}

Frame* InnerActionFrame::clone() {
    InnerActionFrame* copy = cloneShared<InnerActionFrame>();
    copy->setInnerActionType(_innerActionType);
    copy->setSingleFrameIndex(_singleFrameIndex);
    if (_enterWithName) {
        // The flag goes first: setAnimationName drops the name while it is off.
        copy->setEnterWithName(true);
        copy->setAnimationName(_animationName);
    } else {
        copy->setStartFrameIndex(_startFrameIndex);
        copy->setEndFrameIndex(_endFrameIndex);
    }
    return copy;
}

}  // namespace timeline
}  // namespace larkstudio

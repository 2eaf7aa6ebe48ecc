/*
 * Moves a node property along a list of key frames: a move first settles which key frame is
 * current and enters it, then hands it the progress through its span. gotoFrame jumps by binary
 * search and skips the frames between; stepToFrame walks forward and enters passed frames that ask
 * for it. The list must ascend by frame index, and nothing here sorts it. Editing the list forgets
 * the position, which may also happen while a frame is being entered, so entering holds the frame
 * and watches a list counter.
 */
#include "lark/studio/timeline/Timeline.h"

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace larkstudio {
namespace timeline {

Timeline* Timeline::create() {
    return lark::createAutoreleased<Timeline>();
}

Timeline::~Timeline() {
    // A script may still hold a frame: it must not point back here.
    for (Frame* frame : _frames) {
        // A frame since added to another timeline keeps its link to that one.
        if (frame->getTimeline() == this) {
            frame->setTimeline(nullptr);
        }
    }
    if (_node != nullptr) {
        _node->release();
    }
}

void Timeline::gotoFrame(uint32_t frameIndex) {
    if (_frames.empty()) {
        return;
    }
    seekKeyframe(frameIndex);
    applyKeyframeProgress(frameIndex);
}

void Timeline::stepToFrame(uint32_t frameIndex) {
    if (_frames.empty()) {
        return;
    }
    advanceKeyframe(frameIndex);
    applyKeyframeProgress(frameIndex);
}

void Timeline::addFrame(Frame* frame) {
    if (frame == nullptr) {
        lark::log("Timeline::addFrame error: frame is nullptr!");
        return;
    }
    _frames.pushBack(frame);
    forgetPosition();
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int32_t position) {
    if (frame == nullptr) {
        lark::log("Timeline::insertFrame error: frame is nullptr!");
        return;
    }
    // The size itself is allowed and appends: three frames accept 0 to 3. The sign is tested
    // first, as a negative value would turn huge in the cast.
    if (position < 0 || static_cast<std::size_t>(position) > _frames.size()) {
        lark::log("Timeline::insertFrame error: position %d is outside 0..%zu", position, _frames.size());
        return;
    }
    _frames.insert(static_cast<std::size_t>(position), frame);
    forgetPosition();
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame) {
    if (frame == nullptr) {
        lark::log("Timeline::removeFrame error: frame is nullptr!");
        return;
    }
    frame->setTimeline(nullptr);
    if (_frames.contains(frame)) {
        // The current key frame may be the one removed, so the pointer is dropped before the list
        // lets go of it.
        forgetPosition();
        _frames.eraseObject(frame);
    }
}

void Timeline::setNode(lark::Node* node) {
    lark::assignRetained(_node, node);
    for (Frame* frame : _frames) {
        frame->setNode(node);
    }
}

Timeline* Timeline::clone() {
    // The node is not passed on: the copy needs its own setNode.
    Timeline* copy = Timeline::create();
    copy->setActionTag(_actionTag);
    for (Frame* frame : _frames) {
        copy->addFrame(frame->clone());
    }
    return copy;
}

void Timeline::forgetPosition() {
    _currentKeyFrame = nullptr;
    _currentKeyFrameIndex = 0;
    _fromIndex = 0;
    _toIndex = 0;
    _betweenDuration = 0;
    // Lets a caller in the middle of entering a frame notice that the list changed under it.
    ++_listVersion;
}

bool Timeline::enterCurrent(Frame* keyFrame, Frame* nextFrame, uint32_t frameIndex) {
    // Set before entering: if entering edits the list, forgetPosition clears it and it stays
    // cleared, so no progress is applied to a frame that may be gone.
    _currentKeyFrame = keyFrame;
    const uint32_t version = _listVersion;
    // Entering may remove the frame from the list; this reference keeps it alive until the call
    // returns.
    keyFrame->retain();
    keyFrame->enterKeyframe(nextFrame, frameIndex);
    keyFrame->release();
    return version == _listVersion;
}

bool Timeline::enterPassed(Frame* passed, Frame* nextFrame) {
    const uint32_t version = _listVersion;
    passed->retain();
    // Entered with its own index, not the target's, and without becoming the current key frame.
    passed->enterKeyframe(nextFrame, passed->getFrameIndex());
    passed->release();
    return version == _listVersion;
}

void Timeline::applyKeyframeProgress(uint32_t frameIndex) {
    if (_currentKeyFrame == nullptr) {
        return;
    }
    float progress = 0.0f;
    // From a key frame at 10 to one at 20, index 15 gives 5 / 10 = 0.5. A zero duration, as at the
    // last key frame, leaves the progress at 0 and avoids the division.
    if (_betweenDuration != 0) {
        const uint32_t intoSpan = frameIndex - _currentKeyFrameIndex;
        progress = static_cast<float>(intoSpan) / static_cast<float>(_betweenDuration);
    }
    _currentKeyFrame->apply(progress);
}

void Timeline::seekKeyframe(uint32_t frameIndex) {
    const auto count = static_cast<uint32_t>(_frames.size());
    Frame* first = frameAt(0);
    Frame* last = frameAt(count - 1);
    Frame* keyFrame = nullptr;
    Frame* nextFrame = nullptr;
    bool enter = false;
    if (frameIndex < first->getFrameIndex()) {
        keyFrame = first;
        nextFrame = first;
        _fromIndex = 0;
        _toIndex = 0;
        // Coming back from a later position, the first frame may still be current with a
        // difference to the second. Entering it again with itself as next frame removes that
        // difference.
        enter = _currentKeyFrameIndex >= first->getFrameIndex();
        _currentKeyFrameIndex = 0;
        _betweenDuration = first->getFrameIndex();
    } else if (frameIndex >= last->getFrameIndex()) {
        keyFrame = last;
        nextFrame = last;
        _fromIndex = count - 1;
        // advanceKeyframe resumes at _toIndex, so a step after the end goes on with the first
        // frame.
        _toIndex = 0;
        _currentKeyFrameIndex = last->getFrameIndex();
        _betweenDuration = 0;
        enter = last->isEnterWhenPassed();
    } else {
        // Binary search for the span holding the index. Frames out of order
        // may leave it without one; then the current key frame stays.
        int64_t low = 0;
        int64_t high = int64_t(count) - 1;
        int64_t found = -1;
        while (low <= high) {
            const int64_t mid = (low + high) / 2;
            const uint32_t midIndex = frameAt(uint32_t(mid))->getFrameIndex();
            // With frames at 0, 10, 20 and 30 and index 15, the first middle is 10, whose
            // successor 20 lies beyond, so it is found at once. Among frames with equal indices
            // the last one matches, which keeps the duration above zero.
            if (midIndex <= frameIndex && mid + 1 < int64_t(count) &&
                frameAt(uint32_t(mid + 1))->getFrameIndex() > frameIndex) {
                found = mid;
                break;
            }
            if (midIndex > frameIndex) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        if (found < 0) {
            return;
        }
        _fromIndex = uint32_t(found);
        _toIndex = count > 1 ? _fromIndex + 1 : _fromIndex;
        keyFrame = frameAt(_fromIndex);
        nextFrame = frameAt(_toIndex);
        // Before the first key frame that frame is already current, but with itself as next. With
        // frames at 10 and 20, going from 5 to 15 must enter it again to get the difference to the
        // second.
        enter = found == 0 && _currentKeyFrameIndex < keyFrame->getFrameIndex();
        _currentKeyFrameIndex = keyFrame->getFrameIndex();
        _betweenDuration = nextFrame->getFrameIndex() - keyFrame->getFrameIndex();
    }
    if (!enter && keyFrame == _currentKeyFrame) {
        return;
    }
    enterCurrent(keyFrame, nextFrame, frameIndex);
}

void Timeline::advanceKeyframe(uint32_t frameIndex) {
    // Still inside the current span: only the progress changes. After forgetPosition the duration
    // is 0, so this never holds and the position is worked out anew.
    if (_currentKeyFrameIndex <= frameIndex && frameIndex < _currentKeyFrameIndex + _betweenDuration) {
        return;
    }
    const auto count = static_cast<uint32_t>(_frames.size());
    Frame* first = frameAt(0);
    Frame* last = frameAt(count - 1);
    if (frameIndex < first->getFrameIndex()) {
        _currentKeyFrameIndex = 0;
        _betweenDuration = first->getFrameIndex();
        enterCurrent(first, first, frameIndex);
        return;
    }
    if (frameIndex >= last->getFrameIndex()) {
        if (_currentKeyFrameIndex >= last->getFrameIndex()) {
            return;
        }
        // Clamped so the walk can end on an equal index: with the last key frame at 30, a step to
        // 45 looks for 30. The caller's own index is unaffected.
        frameIndex = last->getFrameIndex();
    }
    // Walk forward from where the last move left off, wrapping at the end,
    // entering the passed frames that ask for it. One round is enough for a
    // sorted list; an unsorted one may find no span in it.
    Frame* keyFrame = nullptr;
    Frame* nextFrame = nullptr;
    for (uint32_t visited = 0; visited <= count; ++visited) {
        // With frames at 0, 10 and 20 and the first one current, a step to 20 visits 10 as passed
        // and stops at 20; a later step to 5 wraps round to 0.
        _fromIndex = _toIndex < count ? _toIndex : 0;
        keyFrame = frameAt(_fromIndex);
        _currentKeyFrameIndex = keyFrame->getFrameIndex();
        _toIndex = _fromIndex + 1 < count ? _fromIndex + 1 : 0;
        nextFrame = frameAt(_toIndex);
        const uint32_t keyIndex = keyFrame->getFrameIndex();
        if (keyIndex == frameIndex || (keyIndex < frameIndex && frameIndex < nextFrame->getFrameIndex())) {
            break;
        }
        // If entering changed the list, the count and the pointers held here are stale, so the
        // walk stops at once.
        if (keyFrame->isEnterWhenPassed() && !enterPassed(keyFrame, nextFrame)) {
            return;
        }
        keyFrame = nullptr;
    }
    if (keyFrame == nullptr) {
        return;
    }
    // The wrapped next frame is the first one, and its smaller index would wrap the unsigned
    // duration: 0 - 20 gives 4294967276. As its own next frame, the last one holds its value with
    // duration 0.
    if (_fromIndex == count - 1) {
        nextFrame = keyFrame;
    }
    _betweenDuration = nextFrame->getFrameIndex() - keyFrame->getFrameIndex();
    enterCurrent(keyFrame, nextFrame, frameIndex);
}

}  // namespace timeline
}  // namespace larkstudio

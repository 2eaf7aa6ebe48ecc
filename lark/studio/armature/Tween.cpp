/*
 * Turns the key frames of a bone's track into the bone's pose at the current moment. play selects
 * the track and prepares a first span; after that ProcessBase::update advances the clock and calls
 * handleProgress, which moves from blend-in to playing and asks locateFrame for the key frames
 * around the current position. setSpan stores a span as a start pose in _from and a difference in
 * _between, and interpolateTo writes start plus fraction times difference into _tweenData, the
 * frame shared with the bone. Play a track before jumping within it, since a jump relies on the
 * durations that play sets.
 */
#include "lark/studio/armature/Tween.h"

#include <cmath>

#include "lark/actions/TweenFunction.h"
#include "lark/base/Log.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/TransformMath.h"

namespace larkstudio {

namespace {

// Track lengths are floats in the files; anything an int cannot hold (or
// NaN) plays as no duration at all.
int tweenFrameCount(float duration) {
    // Fractions are cut off, so 29.9 frames play as 29, and a negative length counts as 0.
    if (!(duration >= 0.0f && duration < 2147483520.0f)) {
        return 0;
    }
    return static_cast<int>(duration);
}

// The easing curves read fixed parameter slots: hand them over only when
// the key frame has that many.
const float* easingParamsFor(int type, const FrameData* frame) {
    const int needed = type == -1 ? 8 : 1;
    return frame->easingParamCount >= needed ? frame->easingParams : nullptr;
}

}  // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

// Only the two frames allocated in init are released; _tweenData comes from the bone and is left
// to it.
Tween::~Tween() {
    if (_from != nullptr) _from->release();
    if (_between != nullptr) _between->release();
}

bool Tween::init(Bone* bone) {
    if (bone == nullptr) {
        lark::log("Tween::init: no bone given");
        return false;
    }
    // The null checks let init run again on the same tween without leaking the first pair of
    // frames.
    if (_from == nullptr) _from = new FrameData();
    if (_between == nullptr) _between = new FrameData();
    _bone = bone;
    _tweenData = _bone->getTweenFrame();
    _tweenData->displayIndex = -1;
    // Looked up once, here. If the bone has no armature yet this stays null, and locateFrame then
    // queues no frame events.
    _animation = _bone->getArmature() != nullptr ? _bone->getArmature()->getAnimation() : nullptr;
    return true;
}

bool Tween::hasBone(const char* operation) const {
    if (_bone == nullptr) {
        lark::log("Tween::%s: the tween has no bone (it was never initialised with one)", operation);
        return false;
    }
    return true;
}

// With start and length both 0, a playing position of 0 or more lies outside the span, so the next
// locateFrame call searches again from the first key frame. Call it whenever the position jumps or
// the track changes.
void Tween::resetSpan() {
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = 0;
    _toIndex = 0;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                 int tweenEasing) {
    if (!hasBone("play")) {
        return;
    }
    if (movementBoneData == nullptr) {
        lark::log("Tween::play: no movement-bone record given");
        return;
    }
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopState = loop != 0 ? kLoopBlendInLooping : kLoopBlendInOnce;

    resetSpan();
    // Compared before setMovementBoneData replaces the stored pointer; afterwards the two would be
    // equal.
    const bool differentMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = tweenFrameCount(_movementBoneData->duration);
    if (_movementBoneData->frameList.empty()) {
        stop();
        return;
    }

    FrameData* firstFrame = _movementBoneData->getFrameData(0);
    // Gives the current pose the first key frame's display before any blend. In a blend straight
    // to that key frame, setSpan then sees no change between hidden and shown, which would cancel
    // the motion, and the new display appears as the blend starts.
    _tweenData->displayIndex = firstFrame->displayIndex;

    const Armature* armature = _bone->getArmature();
    if (armature != nullptr && armature->getArmatureData() != nullptr &&
        armature->getArmatureData()->dataVersion >= 0.3f) {
        // Key frames from 0.3 on are offsets from the bone record.
        TransformMath::subtractBaseData(_tweenData, _bone->getBoneData());
        // Scale offsets are neutral at 1, not 0: a pose scale of 1.5 less a bone scale of 1.5
        // leaves 0, and this makes it 1.
        _tweenData->scaleX += 1.0f;
        _tweenData->scaleY += 1.0f;
    }

    if (_rawDuration == 0) {
        _loopState = kLoopSingleFrame;
        if (durationTo == 0) {
            setSpan(firstFrame, firstFrame);
        } else {
            // The blend starts from the pose the bone has now, whereas the zero-length span above
            // goes straight to the key frame.
            setSpan(_tweenData, firstFrame);
        }
        _frameTweenEasing = 0;
    } else if (_movementBoneData->frameList.size() > 1) {
        const float scaled = static_cast<float>(durationTween) * _movementBoneData->scale;
        _durationTween = tweenFrameCount(scaled);
        if (loop != 0 && _movementBoneData->delay != 0.0f) {
            // A looping track with a delay starts part way in: a delay of 0.25 on a raw duration
            // of 41 looks up position 30. locateFrame runs first and fills _from and _between; the
            // pose is then written over _between, which the next line uses as the blend's target.
            interpolateTo(locateFrame(1.0f - _movementBoneData->delay), _between);
            setSpan(_tweenData, _between);
        } else if (!differentMovement || durationTo == 0) {
            // Replaying the same track, or playing with no blend time, snaps to the first key
            // frame.
            setSpan(firstFrame, firstFrame);
        } else {
            setSpan(_tweenData, firstFrame);
        }
    }
    // Writes the starting pose at once, so the bone does not wait for the next update.
    interpolateTo(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::jumpToFrame(frameIndex);
    resetSpan();
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;
    // The last frame is raw duration minus 1, so frame 10 of 41 is 0.25, and with a tween duration
    // of 80 the clock stands at 20. A duration of 1 or less would divide by zero and uses 0. The
    // pose itself changes only with the next progress step.
    _currentPercent =
        _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.0f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    // The order matters: gotoAndPlay clears the pause flag that pause then sets.
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::handleProgress() {
    if (_currentPercent >= 1.0f) {
        switch (_loopState) {
            case kLoopSingleFrame:
            case kLoopSinglePass:
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            case kLoopBlendInOnce:
                _loopState = kLoopSinglePass;
                if (_durationTween < 1) {
                    _currentPercent = 1.0f;
                    _isComplete = true;
                    _isPlaying = false;
                    break;
                }
                // Carries the time beyond the blend-in over into the track. At 1.2 of a 10-frame
                // blend, 2 frames are left, which is 0.05 of a 40-frame track. If the remainder
                // covers the whole track, the movement ends here.
                _currentPercent = (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex) /
                                  static_cast<float>(_durationTween);
                if (_currentPercent >= 1.0f) {
                    _currentPercent = 1.0f;
                    _isComplete = true;
                    _isPlaying = false;
                    break;
                }
                _nextFrameIndex = _durationTween;
                _currentFrame = _currentPercent * static_cast<float>(_durationTween);
                resetSpan();
                break;
            case kLoopBlendInLooping:
                _loopState = kLoopFront;
                // At least 1, because the length is a divisor below and in ProcessBase::update.
                // Unlike the single pass, a loop drops the leftover time and starts at 0, or at
                // 0.75 for a delay of 0.25.
                _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
                if (_movementBoneData != nullptr && _movementBoneData->delay != 0.0f) {
                    _currentFrame = (1.0f - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                    _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
                } else {
                    _currentPercent = 0.0f;
                    _currentFrame = 0.0f;
                }
                resetSpan();
                break;
            default:
                if (_nextFrameIndex > 0) {
                    _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
                }
                break;
        }
    }

    float fraction = _currentPercent;
    // Negative loop states are blends between two fixed poses and need no key frame search. The
    // eased value overwrites _currentPercent (0.5 becomes about 0.71), but this does not build up,
    // since update works the percentage out afresh from _currentFrame.
    if (_loopState < 0) {
        if (_currentPercent < 1.0f) {
            // The blend-in eases out.
            _currentPercent = static_cast<float>(std::sin(double(_currentPercent) * M_PI / 2.0));
            fraction = _currentPercent;
        }
    } else {
        fraction = locateFrame(_currentPercent);
    }
    // With kTweenEasingNone the pose last written stays in place until a key frame with another
    // easing is entered.
    if (_frameTweenEasing != kTweenEasingNone) {
        interpolateTo(fraction);
    }
}

void Tween::setSpan(FrameData* from, FrameData* to, bool limit) {
    if (!hasBone("setSpan")) {
        return;
    }
    if (from == nullptr || to == nullptr) {
        lark::log("Tween::setSpan: a span needs two key frames");
        return;
    }
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        // Appearing: no motion from wherever the hidden frame was.
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        // Disappearing: subtracting a frame from itself gives no difference, so the bone holds its
        // last visible pose until the hidden key frame is entered.
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    // A key frame that does not tween is copied whole into the shared frame. The flag is set back
    // to true because _tweenData can be the start of a later blend, which interpolateTo would
    // otherwise hold at its first pose.
    if (!from->isTween && from != _tweenData) {
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    enterKeyFrame(from);
}

void Tween::enterKeyFrame(FrameData* keyFrame) {
    if (keyFrame == nullptr || !hasBone("enterKeyFrame")) {
        return;
    }
    DisplayManager* displayManager = _bone->getDisplayManager();
    // Only the display change is subject to the force flag; z order, blend function and nested
    // movement follow the key frame either way.
    if (!displayManager->isForceChangeDisplay()) {
        displayManager->changeDisplayWithIndex(keyFrame->displayIndex, false);
    }
    _tweenData->zOrder = keyFrame->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrame->blendFunc);
    Armature* childArmature = _bone->getChildArmature();
    // An empty movement name leaves the nested armature playing whatever it plays now.
    if (childArmature != nullptr && !keyFrame->movementName.empty()) {
        childArmature->getAnimation()->play(keyFrame->movementName, -1, -1);
    }
}

FrameData* Tween::interpolateTo(float percent, FrameData* node) {
    if (!hasBone("interpolateTo")) {
        return nullptr;
    }
    if (node == nullptr) {
        node = _tweenData;
    }
    // A start frame that does not tween is held for its whole span. Otherwise the mix is linear: x
    // 10 with a difference of 20 gives 15 at 0.25. The fraction is not clamped, so an easing curve
    // may overshoot the target.
    if (!_from->isTween) {
        percent = 0.0f;
    }
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->isUseColorInfo) {
        interpolateColor(percent, node);
    }
    return node;
}

void Tween::interpolateColor(float percent, FrameData* node) {
    if (!hasBone("interpolateColor")) {
        return;
    }
    if (node == nullptr) {
        lark::log("Tween::interpolateColor: no frame to write");
        return;
    }
    // Cuts off the fraction: from 100 with a difference of 101, half way gives 150.
    auto channel = [percent](int from, int between) {
        const float value = static_cast<float>(from) + percent * static_cast<float>(between);
        // Colours outside what an int holds (NaN easing) come out as 0.
        return value > -2147483520.0f && value < 2147483520.0f ? static_cast<int>(value) : 0;
    };
    node->a = channel(_from->a, _between->a);
    node->r = channel(_from->r, _between->r);
    node->g = channel(_from->g, _between->g);
    node->b = channel(_from->b, _between->b);
    _bone->updateColor();
}

// Returns how far the position lies within its span, after easing. With key frames at 0, 10 and 30
// and a raw duration of 41, 0.5 is position 20: the search passes 0, stops at 10, and the result
// is (20 - 10) / 20 = 0.5. Positions still inside the current span skip the search, so setSpan and
// its display changes run only when a new span is entered.
float Tween::locateFrame(float currentPercent) {
    if (_movementBoneData == nullptr) {
        lark::log("Tween::locateFrame: the tween has no movement-bone record to play");
        return 0.0f;
    }
    if (currentPercent > 1.0f && _movementBoneData->delay != 0.0f) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }
    const float playedTime = static_cast<float>(_rawDuration - 1) * currentPercent;

    if (playedTime < static_cast<float>(_totalDuration) ||
        playedTime >= static_cast<float>(_totalDuration + _betweenDuration)) {
        const lark::Vector<FrameData*>& frames = _movementBoneData->frameList;
        const int length = static_cast<int>(frames.size());
        if (length == 0) {
            return _currentPercent;
        }
        if (playedTime < static_cast<float>(frames.at(0)->frameIndex)) {
            // Before the first key frame the span has no difference, so the returned fraction has
            // no effect on the pose.
            setSpan(frames.at(0), frames.at(0), true);
            return _currentPercent;
        }
        if (playedTime >= static_cast<float>(frames.at(static_cast<size_t>(length - 1))->frameIndex)) {
            // The first time the position reaches the last key frame, the search below still runs,
            // so that frame's event is queued; later calls hold the frame without searching.
            if (_passLastFrame) {
                FrameData* last = frames.at(static_cast<size_t>(length - 1));
                setSpan(last, last, true);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Positions that are not ascending would send the search round for
        // ever: it visits each key frame at most twice.
        for (int steps = 0; steps < 2 * length + 1; ++steps) {
            // Continues where the previous search stopped and wraps to 0 after the last key frame,
            // which is how a loop gets back to its start.
            _fromIndex = _toIndex < length ? _toIndex : 0;
            from = frames.at(static_cast<size_t>(_fromIndex));
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length) {
                _toIndex = 0;
            }
            to = frames.at(static_cast<size_t>(_toIndex));

            // Runs for each key frame the search visits, so a long step also queues the events of
            // key frames it jumps over. After resetSpan the visits begin at the first key frame
            // again.
            if (!from->eventName.empty() && _animation != nullptr && !_animation->isIgnoringFrameEvents()) {
                const int played = playedTime > -2147483520.0f && playedTime < 2147483520.0f
                                       ? static_cast<int>(playedTime)
                                       : 0;
                _animation->queueFrameEvent(_bone, from->eventName, from->frameIndex, played);
            }
            // An exact hit ends the search at once. The last key frame needs its own test because
            // the frame after it is the first one, so no ascending range contains the position.
            if (playedTime == static_cast<float>(from->frameIndex) ||
                (_passLastFrame && _fromIndex == length - 1)) {
                break;
            }
            if (static_cast<float>(from->frameIndex) <= playedTime &&
                playedTime < static_cast<float>(to->frameIndex)) {
                break;
            }
        }
        _betweenDuration = to->frameIndex - from->frameIndex;
        _frameTweenEasing = from->tweenEasing;
        setSpan(from, to, false);
    }

    // Two key frames at the same index make a span of length 0; the fraction is then 0 instead of
    // a division by zero.
    float fraction = _betweenDuration != 0 ? (playedTime - static_cast<float>(_totalDuration)) /
                                                 static_cast<float>(_betweenDuration)
                                           : 0.0f;
    // The key frame's own easing wins, and 0 falls back to the one given to play. If that is 0
    // too, the fraction stays linear.
    const int type = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (type != 0 && type != kTweenEasingNone && !_passLastFrame) {
        fraction = lark::easing::byTweenType(fraction, type, easingParamsFor(type, _from));
    }
    return fraction;
}

}  // namespace larkstudio

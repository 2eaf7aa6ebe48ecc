/*
 * Drives one armature's movements with a ProcessBase clock and a list of the bone tweens taking
 * part. Starting a movement looks it up in the animation record, sets the clock and rebuilds the
 * tween list; update then advances clock and tweens and delivers events last. handleProgress steps
 * the loop state from blend-in to the main pass, queues movement events and lets a finished
 * movement start the next one of a list. Queued events hold a retained target until delivered or
 * cleared. Nothing starts before init has set the armature and setAnimationData a record.
 */
#include "lark/studio/armature/ArmatureAnimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lark/base/Log.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/DisplayManager.h"
#include "lark/studio/armature/Tween.h"

namespace larkstudio {

namespace {

// The queues store plain pointers, so each push takes a reference by hand, and delivery or
// clearing must give back exactly one.
void retainQueuedEventTarget(lark::Ref* object) {
    if (object != nullptr) object->retain();
}

void releaseQueuedEventTarget(lark::Ref* object) {
    if (object != nullptr) object->release();
}

}  // namespace

// The result is autoreleased: a caller that keeps it past the frame has to retain it.
ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

// _armature is not released here because init stores it without taking a reference; the armature
// owns this driver, not the reverse.
ArmatureAnimation::~ArmatureAnimation() {
    clearEventQueues();
    lark::assignRetained(_animationData, static_cast<AnimationData*>(nullptr));
    lark::assignRetained(_movementData, static_cast<MovementData*>(nullptr));
    lark::assignRetained(_userObject, static_cast<lark::Ref*>(nullptr));
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

// Drops undelivered events without calling anyone. The event structs have no destructor that
// releases, so clearing the deques alone would leak every target.
void ArmatureAnimation::clearEventQueues() {
    for (ArmatureFrameEvent& event : _frameEventQueue) {
        releaseQueuedEventTarget(event.bone);
    }
    _frameEventQueue.clear();
    for (ArmatureMovementEvent& event : _movementEventQueue) {
        releaseQueuedEventTarget(event.armature);
    }
    _movementEventQueue.clear();
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) {
        tween->pause();
    }
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) {
        tween->resume();
    }
    ProcessBase::resume();
}

void ArmatureAnimation::removeTween(Tween* tween) {
    _tweenList.erase(std::remove(_tweenList.begin(), _tweenList.end(), tween), _tweenList.end());
}

// Emptying the list means a later resume reaches no tween; only play fills it again.
void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) {
        tween->stop();
    }
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) {
        return;
    }
    _speedScale = speedScale;
    // The movement's own scale multiplies the requested speed: speed 2 with a movement scale of
    // 0.5 runs the clock and the tweens at 1.
    _processScale = _movementData != nullptr ? _speedScale * _movementData->scale : _speedScale;
    if (_armature == nullptr) {
        return;
    }
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        bone->getTween()->setProcessScale(_processScale);
        if (bone->getChildArmature() != nullptr) {
            // A nested armature takes this product as its speed scale and multiplies its own
            // movement's scale on top, so speeds compound down the nesting.
            bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
        }
    }
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    if (animationName.empty() || _animationData == nullptr || _armature == nullptr) {
        return;
    }
    MovementData* movement = _animationData->getMovement(animationName);
    if (movement == nullptr) {
        return;
    }
    // Retained separately from the animation record, so replacing that record leaves the playing
    // movement valid.
    lark::assignRetained(_movementData, movement);
    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    // A stored durationTween of 0 means the movement runs at its raw length, one frame of time per
    // recorded frame.
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    loop = loop < 0 ? (_movementData->loop ? 1 : 0) : loop;

    // A direct play ends any movement list. playNextInList also comes through here and therefore
    // sets the flag again afterwards.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // A movement without length has no pass to run after the blend-in, so handleProgress completes
    // it the first time the percentage reaches 1.
    if (_rawDuration == 0) {
        _loopState = kLoopSingleFrame;
    } else {
        _loopState = loop != 0 ? kLoopBlendInLooping : kLoopBlendInOnce;
        // Kept for handleProgress, which makes it the length of the pass once the blend-in is
        // over.
        _durationTween = durationTween;
    }

    // The list is rebuilt from scratch, so tweens of the previous movement that have no track in
    // this one are no longer updated.
    _tweenList.clear();
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* track = _movementData->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (track != nullptr && !track->frameList.empty()) {
            _tweenList.push_back(tween);
            track->duration = static_cast<float>(_movementData->duration);
            tween->play(track, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (bone->getChildArmature() != nullptr) {
                bone->getChildArmature()->getAnimation()->setSpeedScale(_processScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            // A bone the movement has no frames for goes to display index -1 and its tween stops,
            // unless the bone is marked to ignore movement data; then it keeps what it shows.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // A zero-time update brings the armature to the new movement now instead of at the next frame.
    _armature->update(0.0f);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (_animationData == nullptr || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        lark::log("ArmatureAnimation::playWithIndex: index %d is outside the movement names", animationIndex);
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo,
                                      bool loop) {
    if (movementNames.empty()) {
        // A looping empty list would index nothing on every complete event.
        lark::log("ArmatureAnimation::playWithNames: the movement list is empty");
        return;
    }
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    playNextInList();
}

// Names are resolved before anything is changed, so one bad index rejects the whole list and
// leaves the current movement and list as they were.
void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    names.reserve(movementIndexes.size());
    for (const int index : movementIndexes) {
        if (_animationData == nullptr || index < 0 ||
            static_cast<size_t>(index) >= _animationData->movementNames.size()) {
            lark::log("ArmatureAnimation::playWithIndexes: index %d is outside the movement names", index);
            return;
        }
        names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
    }
    playWithNames(names, durationTo, loop);
}

// Called to start a list and again on each completion. With three looping names the index goes 0,
// 1, 2, 0; without looping it stops at 3, and further calls play nothing.
void ArmatureAnimation::playNextInList() {
    if (!_onMovementList || _movementList.empty()) {
        return;
    }
    if (_movementListLoop) {
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
        // Copied because play takes a reference and the list could be replaced before it returns.
        // The index also moves on before play, so a nested call finds the following entry.
        const std::string name = _movementList[_movementIndex];
        _movementIndex = (_movementIndex + 1) % static_cast<unsigned int>(_movementList.size());
        // Loop 0 is passed whatever the movement's own flag says: a looping movement would not
        // complete, and the list would not advance.
        play(name, _movementListDurationTo, 0);
    } else if (_movementIndex < _movementList.size()) {
        const std::string name = _movementList[_movementIndex];
        _movementIndex++;
        play(name, _movementListDurationTo, 0);
    }
    _onMovementList = true;
}

// Accepts frames 0 to duration - 1 of the current movement; anything else is logged and changes
// nothing.
void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (_movementData == nullptr || frameIndex < 0 || frameIndex >= _movementData->duration) {
        lark::log("ArmatureAnimation::gotoAndPlay: frame %d is outside the movement", frameIndex);
        return;
    }
    // The old value is restored at the end rather than cleared, since this can be called from a
    // frame callback, where the flag is already set.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;
    ProcessBase::jumpToFrame(frameIndex);
    // A one-frame movement has nothing to divide: it stands at its start.
    const int lastFrame = _movementData->duration - 1;
    // The last frame counts as 100 percent: with duration 11 and _curFrameIndex 5 the result is 5
    // / 10 = 0.5.
    _currentPercent =
        lastFrame > 0 ? static_cast<float>(_curFrameIndex) / static_cast<float>(lastFrame) : 0.0f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
    for (Tween* tween : _tweenList) {
        tween->gotoAndPlay(frameIndex);
    }
    if (_armature != nullptr) {
        _armature->update(0.0f);
    }
    _ignoreFrameEvent = ignoreFrameEvent;
}

// The pause happens even when gotoAndPlay rejects the frame.
void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

int ArmatureAnimation::getMovementCount() const {
    return _animationData != nullptr ? _animationData->getMovementCount() : 0;
}

// Empty once the movement has completed, although _movementID itself keeps the name.
std::string ArmatureAnimation::getCurrentMovementID() const {
    return _isComplete ? std::string() : _movementID;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    lark::assignRetained(_animationData, data);
}

void ArmatureAnimation::setUserObject(lark::Ref* userObject) {
    lark::assignRetained(_userObject, userObject);
}

void ArmatureAnimation::queueMovementEvent(Armature* armature, MovementEventType type,
                                           const std::string& movementID) {
    if (!_movementEventListener) {
        return;
    }
    // Retained only past the listener check, so a dropped event takes no reference.
    retainQueuedEventTarget(armature);
    _movementEventQueue.push_back(ArmatureMovementEvent{armature, type, movementID});
}

void ArmatureAnimation::queueFrameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                        int currentFrameIndex) {
    if (!_frameEventListener) {
        return;
    }
    retainQueuedEventTarget(bone);
    _frameEventQueue.push_back(ArmatureFrameEvent{bone, frameEventName, originFrameIndex, currentFrameIndex});
}

// Acts only when the current stretch is used up; the loop state tells which stretch that was.
void ArmatureAnimation::handleProgress() {
    if (_currentPercent < 1.0f) {
        return;
    }
    switch (_loopState) {
        case kLoopSinglePass:
        case kLoopSingleFrame:
            _currentPercent = 1.0f;
            _isComplete = true;
            _isPlaying = false;
            // Queued before the list moves on, because play overwrites _movementID and the event
            // must carry the finished movement's name.
            queueMovementEvent(_armature, COMPLETE, _movementID);
            playNextInList();
            break;
        case kLoopBlendInOnce:
            _loopState = kLoopSinglePass;
            // Time beyond the blend-in is carried into the pass. With 10 blend-in frames at 1.2
            // and a 20-frame pass, the frame becomes 2 and the percentage 0.1. If the carry
            // already fills the pass, no START is queued and the next call completes the movement.
            _currentFrame = (_currentPercent - 1.0f) * static_cast<float>(_nextFrameIndex);
            _currentPercent = _durationTween > 0 ? _currentFrame / static_cast<float>(_durationTween) : 1.0f;
            if (_currentPercent < 1.0f) {
                _nextFrameIndex = _durationTween;
                queueMovementEvent(_armature, START, _movementID);
            }
            break;
        case kLoopBlendInLooping:
            _loopState = kLoopFront;
            _currentPercent = std::fmod(_currentPercent, 1.0f);
            // The zero test covers a blend-in of no frames, where fmod would give NaN.
            _currentFrame =
                _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            queueMovementEvent(_armature, START, _movementID);
            break;
        default:
            if (_nextFrameIndex > 0) {
                // Keeps the overshoot so loops do not drift: frame 25 of a 20-frame pass continues
                // at 5.
                _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            }
            queueMovementEvent(_armature, LOOP_COMPLETE, _movementID);
            break;
    }
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    // Indexed, with the size read again each round, because the list can change while a tween
    // updates, which would invalidate iterators.
    for (size_t i = 0; i < _tweenList.size(); ++i) {
        _tweenList[i]->update(dt);
    }
    deliverQueuedEvents();
}

void ArmatureAnimation::deliverQueuedEvents() {
    if (_frameEventQueue.empty() && _movementEventQueue.empty()) {
        return;
    }
    if (_armature != nullptr) {
        // A callback may release the armature (and this driver with it):
        // both live to the end of the frame.
        _armature->retain();
        _armature->autorelease();
    }
    while (!_frameEventQueue.empty()) {
        // Taken off the queue before the callback runs, so the callback may queue or clear events
        // without touching this one.
        ArmatureFrameEvent event = std::move(_frameEventQueue.front());
        _frameEventQueue.pop_front();
        _ignoreFrameEvent = true;
        if (_frameEventListener) {
            // A copy is called because the callback may install another listener, which would
            // destroy the function while it runs.
            const FrameEventCallback callback = _frameEventListener;
            callback(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        }
        _ignoreFrameEvent = false;
        // Matches the retain made on queueing, and is due even when the listener was removed in
        // the meantime.
        releaseQueuedEventTarget(event.bone);
    }
    // Movement events go out after all waiting frame events, whatever order they were queued in.
    while (!_movementEventQueue.empty()) {
        ArmatureMovementEvent event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        if (_movementEventListener) {
            const MovementEventCallback callback = _movementEventListener;
            callback(event.armature, event.movementType, event.movementID);
        }
        releaseQueuedEventTarget(event.armature);
    }
}

}  // namespace larkstudio

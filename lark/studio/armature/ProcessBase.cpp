#include "lark/studio/armature/ProcessBase.h"

#include <cmath>

namespace larkstudio {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0.0f;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    // NaN steps fail every comparison below; refuse them with the long ones.
    if (_isComplete || _isPause || _rawDuration <= 0 || !(dt <= 1.0f)) {
        return;
    }
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1.0f;
        _currentFrame = 0.0f;
    } else {
        _currentFrame += _processScale * (dt / _animationInternal);
        // The percentage is taken before the wrap, so it reaches 1 in the
        // update in which the phase ends.
        _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    handleProgress();
}

int ProcessBase::getCurrentFrameIndex() {
    const float index = _currentPercent * static_cast<float>(_rawDuration - 1);
    // Out-of-range floats have no int; hold them at the ends.
    if (!(index > -2147483520.0f && index < 2147483520.0f)) {
        _curFrameIndex = 0;
    } else {
        _curFrameIndex = static_cast<int>(index);
    }
    return _curFrameIndex;
}

void ProcessBase::jumpToFrame(int frameIndex) {
    if (_loopState == kLoopBlendInOnce) {
        _loopState = kLoopSinglePass;
    } else if (_loopState == kLoopBlendInLooping) {
        _loopState = kLoopFront;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

}  // namespace larkstudio

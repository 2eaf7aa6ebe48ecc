// The frame clock shared by an armature's animation driver and its per-bone
// tweens: elapsed time becomes a current frame and a percentage of the
// current phase, and the loop state tells the blend-in phase of a movement
// from its playing phase. Main thread only.
#pragma once

#include "lark/base/Ref.h"

namespace larkstudio {

// The phases a clock passes through.
enum ArmatureLoopState : int {
    kLoopSingleFrame = -4,
    kLoopBlendInOnce = -3,
    kLoopBlendInLooping = -2,
    kLoopToLoopBack = -1,
    kLoopFront = 0,
    kLoopBack = 1,
    kLoopSinglePass = 2,
};

// Seconds one frame stands for.
constexpr float kArmatureFrameInterval = 1.0f / 60.0f;

class ProcessBase : public lark::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // A step longer than one second is dropped: a stalled frame must not
    // skip a whole movement.
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float scale) { _processScale = scale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }
    virtual void jumpToFrame(int frameIndex);
    virtual void handleProgress() {}

    int getLoopState() const { return _loopState; }
    int getTweenDuration() const { return _durationTween; }
    float getCurrentFrame() const { return _currentFrame; }
    int getPhaseLength() const { return _nextFrameIndex; }
    int getTweenEasing() const { return _tweenEasing; }

protected:
    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopState = kLoopBack;
    int _tweenEasing = 0;
    float _animationInternal = kArmatureFrameInterval;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    // The current phase's length in frames: blend-in first, then the tween
    // duration.
    int _nextFrameIndex = 0;
};

}  // namespace larkstudio

// The per-bone tween: while a movement plays it runs its own frame clock,
// finds the pair of key frames around the current time, eases the fraction
// between them and writes position, skew, scale and colour into its bone's
// tween frame; entering a key frame switches the bone's display, depth,
// blending and nested movement, and reports the frame's event. Main thread
// only.
#pragma once

#include "lark/studio/armature/ProcessBase.h"

namespace larkstudio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

// The tween type of a key frame that is not interpolated.
constexpr int kTweenEasingNone = 10000;

class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);

    Tween() = default;
    ~Tween() override;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    void handleProgress() override;

    virtual bool init(Bone* bone);
    using ProcessBase::play;
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

    // The fraction of the span that `percent` of the movement reaches,
    // raising the events of the key frames passed on the way.
    virtual float locateFrame(float currentPercent);
    virtual void setSpan(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* interpolateTo(float percent, FrameData* node = nullptr);
    virtual void interpolateColor(float percent, FrameData* node);
    virtual void enterKeyFrame(FrameData* keyFrame);

protected:
    void resetSpan();
    // False, with a log line naming the operation, for a tween that was
    // never initialised with a bone (one a script made with `new`).
    bool hasBone(const char* operation) const;

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

}  // namespace larkstudio

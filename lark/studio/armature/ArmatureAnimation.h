// The animation driver every armature owns: plays the movements of the
// armature's animation record by name, by index or as a list, scales their
// speed, pauses, resumes, stops and jumps, and delivers movement events
// (start, complete, loop complete) and key-frame events to callbacks inside
// the armature's update. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "lark/studio/armature/ProcessBase.h"

namespace larkstudio {

class AnimationData;
class Armature;
class Bone;
class MovementData;
class Tween;

enum MovementEventType : int {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

// A queued event keeps its armature (or bone) alive until delivered, so a
// callback that removes bones or armatures leaves later events valid.
struct ArmatureMovementEvent {
    Armature* armature = nullptr;
    MovementEventType movementType = START;
    std::string movementID;
};

struct ArmatureFrameEvent {
    Bone* bone = nullptr;
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

using MovementEventCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;
using FrameEventCallback = std::function<void(Bone*, const std::string&, int, int)>;

class ArmatureAnimation : public ProcessBase {
public:
    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;
    ArmatureAnimation(const ArmatureAnimation&) = delete;
    ArmatureAnimation& operator=(const ArmatureAnimation&) = delete;

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;
    void handleProgress() override;

    virtual bool init(Armature* armature);
    virtual void setPlaybackScale(float scale) { setSpeedScale(scale); }
    virtual float getPlaybackScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    // Frames always stand for 1/60 s.
    virtual void setFrameInterval(float /*interval*/) {}
    // durationTo -1 takes the movement's blend-in, a negative loop its loop
    // flag. An empty or unknown name leaves what plays.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playAtIndex(int animationIndex, int durationTo = -1, int loop = -1) {
        playWithIndex(animationIndex, durationTo, loop);
    }
    // An index outside the movement names is logged and ignored.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1,
                                 bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual lark::Ref* getUserObject() { return _userObject; }
    virtual const lark::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(lark::Ref* userObject);

    // Not virtual.
    using ProcessBase::play;
    int getMovementCount() const;
    std::string getCurrentMovementID() const;
    void setMovementEventCallFunc(MovementEventCallback callback) {
        _movementEventListener = std::move(callback);
    }
    void setFrameEventCallFunc(FrameEventCallback callback) { _frameEventListener = std::move(callback); }
    // A bone leaving the armature takes its tween out of the movement that
    // plays: the bone, and its tween with it, may die with the removal.
    void removeTween(Tween* tween);
    // Kept only while the matching callback is set.
    void queueMovementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    void queueFrameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                         int currentFrameIndex);
    bool isIgnoringFrameEvents() const { return _ignoreFrameEvent; }
    MovementData* getCurrentMovementData() const { return _movementData; }
    const std::vector<Tween*>& getTweenList() const { return _tweenList; }

protected:
    void playNextInList();
    void deliverQueuedEvents();
    void clearEventQueues();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    // Retained: the bones' tweens read its tracks every frame, and a script
    // may replace the animation's movements while one plays.
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    std::vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<ArmatureFrameEvent> _frameEventQueue;
    std::deque<ArmatureMovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    lark::Ref* _userObject = nullptr;
    MovementEventCallback _movementEventListener;
    FrameEventCallback _frameEventListener;
};

}  // namespace larkstudio

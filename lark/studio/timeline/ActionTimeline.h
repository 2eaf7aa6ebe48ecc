// The action that plays editor timelines on a node tree.
//
// It owns timelines filed by action tag; started on a node, it binds every
// node of that node's subtree whose "ComExtensionData" component carries a
// tag to the timelines of that tag. Stepped by the action manager, it turns
// play time (scaled by its time speed) into frame indexes at 60 frames a
// second, steps every timeline frame by frame between a start and an end
// frame, loops or stops at the end, and calls the frame-end callbacks
// registered per frame index, the frame-event callback (for event frames)
// and the last-frame callback. Animation infos name frame ranges. It never
// reports done: it plays until removed.
//
// Callbacks may change the action timeline (stop it, add or remove
// callbacks, timelines and infos) while it steps; timelines keep their
// link back only while it lives. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "lark/base/Vector.h"
#include "lark/scene/Action.h"
#include "lark/scene/PlayableProtocol.h"
#include "lark/studio/timeline/Frame.h"
#include "lark/studio/timeline/Timeline.h"

namespace lark {
class Node;
}

namespace larkstudio {
namespace timeline {

// A named frame range; the end callback runs when play reaches its end
// index.
struct AnimationInfo {
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int32_t start, int32_t end)
        : name(otherName), startIndex(start), endIndex(end) {}

    std::string name;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    std::function<void()> clipEndCallBack;
};

class ActionTimeline : public lark::Action, public lark::PlayableProtocol {
public:
    // Seconds of play time per frame: 60 frames a second.
    static constexpr float kFrameInterval = 1.0f / 60.0f;

    static ActionTimeline* create();

    ActionTimeline();
    ~ActionTimeline() override;

    std::string getDescription() const override;
    // Duration, time speed, clones of the timelines (by ascending tag) and
    // the animation infos; no other callback, play state or range.
    ActionTimeline* clone() const override;
    // Null: a timeline animation has no reverse.
    ActionTimeline* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(lark::Node* target) override;
    // Pauses (both as an action and as a playable).
    void stop() override;
    void step(float delta) override;

    // Plays the named animation info's range; unknown names do nothing.
    virtual void play(const std::string& name, bool loop);
    virtual bool init() { return true; }
    virtual void gotoFrameAndPlay(int32_t startIndex);
    virtual void gotoFrameAndPlay(int32_t startIndex, bool loop);
    virtual void gotoFrameAndPlay(int32_t startIndex, int32_t endIndex, bool loop);
    virtual void gotoFrameAndPlay(int32_t startIndex, int32_t endIndex, int32_t currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int32_t startIndex);
    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }
    // A NaN speed is refused with a log line.
    virtual void setTimeSpeed(float speed);
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int32_t duration) { _duration = duration; }
    virtual int32_t getDuration() const { return _duration; }
    virtual int32_t getStartFrame() const { return _startFrame; }
    virtual int32_t getEndFrame() const { return _endFrame; }
    // Within the start and end frames only; moves no timeline.
    virtual void setCurrentFrame(int32_t frameIndex);
    virtual int32_t getCurrentFrame() const { return _currentFrame; }

    // Null timelines are refused with a log line.
    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const lark::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    // A name already present keeps its info.
    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName) const;
    // A copy of the info; an empty info for an unknown name.
    virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;
    virtual void setAnimationEndCallFunc(const std::string& animationName,
                                         const std::function<void()>& callback);

    // Empty callbacks are ignored; a callback under the same (index, key)
    // replaces the earlier one.
    virtual void addFrameEndCallFunc(int32_t frameIndex, const std::string& key,
                                     const std::function<void()>& callback);
    virtual void removeFrameEndCallFunc(int32_t frameIndex, const std::string& key);
    virtual void removeFrameEndCallFuncs(int32_t frameIndex);
    virtual void clearFrameEndCallFuncs();

    // Plays from frame 0 to the duration, looping.
    void start() override;
    // Jumps every timeline to the frame; only once started on a node.
    virtual void seekTimelines(int32_t frameIndex);
    // Steps every timeline forward to the frame.
    virtual void stepTimelines(int32_t frameIndex);
    // The callbacks registered at the frame, in ascending key order.
    virtual void fireFrameEndCallFuncs(int32_t frameIndex);
    // Hands an event frame to the frame-event callback.
    virtual void deliverFrameEvent(Frame* frame);

    void setFrameEventCallFunc(const std::function<void(Frame*)>& callback) {
        _frameEventListener = callback;
    }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(const std::function<void()>& callback) { _lastFrameListener = callback; }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

protected:
    // Play time of a frame index.
    double timeOfFrame(int32_t frameIndex) const { return double(_frameInterval) * double(frameIndex); }
    // Every timeline of the list moved to the frame, unless moves nest too
    // deep: a frame's callback that jumps the action timeline playing it
    // nests moves, and a chain of them must end before the stack does.
    void moveTimelines(const char* operation, void (Timeline::*move)(uint32_t), int32_t frameIndex);
    void fireLastFrameCallFunc();

    std::map<int32_t, lark::Vector<Timeline*>> _timelineMap;
    lark::Vector<Timeline*> _timelineList;
    int32_t _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = kFrameInterval;
    bool _playing = false;
    int32_t _currentFrame = 0;
    int32_t _startFrame = 0;
    int32_t _endFrame = 0;
    bool _loop = false;
    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;
    std::map<int32_t, std::map<std::string, std::function<void()>>> _frameEndCallFuncs;
    std::map<std::string, AnimationInfo> _animationInfos;
    // Depth of timeline moves under way (seek or step).
    int32_t _moveDepth = 0;
};

}  // namespace timeline
}  // namespace larkstudio

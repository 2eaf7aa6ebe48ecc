/*
 * Plays a set of timelines on a node tree by turning elapsed time into a frame index and moving
 * every timeline to it. startWithTarget ties the timelines to nodes by action tag, step advances
 * the time, and the goto functions set the playing range and jump. Steps and jumps both go through
 * moveTimelines, which copes with frame callbacks that call back into this object. _time and
 * _currentFrame describe the same position, so a jump sets both. _timelineMap groups by tag and
 * _timelineList gives the order of play; adding and removing change both together.
 */
#include "lark/studio/timeline/ActionTimeline.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/scene/Node.h"
#include "lark/studio/ComExtensionData.h"

namespace larkstudio {
namespace timeline {

namespace {

// Jumps nested inside jumps (a frame's callback jumping the action timeline
// that plays it) beyond this depth are refused.
constexpr int32_t kMaxNestedMoves = 16;

// A frame index from play time: truncated toward zero and held within the
// 32-bit range, however large the time speed made the time.
int32_t frameFromTime(double frames) {
    // NaN fails every comparison below and would reach the cast, where converting it is undefined.
    if (std::isnan(frames)) {
        return 0;
    }
    // A double holds both 32-bit limits exactly, so these bounds are exact, and no value outside
    // the range gets to the cast.
    if (frames >= double(INT32_MAX)) {
        return INT32_MAX;
    }
    if (frames <= double(INT32_MIN)) {
        return INT32_MIN;
    }
    // Truncation gives 2 for 2.9 and 0 for -0.5.
    return static_cast<int32_t>(frames);
}

// Calls `visit` for the node and every node below it, parents before
// children, in child order; iterative, since editor trees may be deep.
template <typename Visit>
void visitNodeSubtree(lark::Node* root, Visit visit) {
    // A stack of nodes still to visit. Children are pushed last to first so that the first is
    // popped next: for a root with children A and B, A's whole subtree is visited before B. The
    // pointers are not retained, so `visit` must not destroy nodes that are waiting.
    std::vector<lark::Node*> pending{root};
    while (!pending.empty()) {
        lark::Node* node = pending.back();
        pending.pop_back();
        visit(node);
        const lark::Vector<lark::Node*>& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(*child);
        }
    }
}

}  // namespace

ActionTimeline* ActionTimeline::create() {
    return lark::createAutoreleased<ActionTimeline>();
}

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline() {
    // Timelines a script still holds must not reach back here.
    for (Timeline* timeline : _timelineList) {
        // A timeline since added to another action timeline points there, and that link must stay.
        if (timeline->getActionTimeline() == this) {
            timeline->setActionTimeline(nullptr);
        }
    }
}

std::string ActionTimeline::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<ActionTimeline | Tag = %d>", static_cast<int>(_tag));
    return text;
}

// Copies the duration, speed, timelines and animations, but not the target, the playing state, the
// range or the listeners. Frame-end callbacks come along only as far as they belong to an
// animation. The copy's timelines are added tag by tag, so their order of play can differ from
// this one's.
ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* copy = ActionTimeline::create();
    copy->setDuration(_duration);
    copy->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelineMap) {
        for (Timeline* timeline : entry.second) {
            copy->addTimeline(timeline->clone());
        }
    }
    for (const auto& entry : _animationInfos) {
        copy->addAnimationInfo(entry.second);
    }
    return copy;
}

ActionTimeline* ActionTimeline::reverse() const {
    return nullptr;
}

void ActionTimeline::startWithTarget(lark::Node* target) {
    Action::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // Inner action frames find a nested animation as its node's action
    // tagged with the node's own tag.
    setTag(target->getTag());
    // The tag compared is the one in the node's extension component; nodes without that component
    // are passed over. When several nodes carry the same tag, setNode is called on the same
    // timelines for each in turn.
    visitNodeSubtree(target, [this](lark::Node* node) {
        auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName));
        if (data == nullptr) {
            return;
        }
        const auto found = _timelineMap.find(data->getActionTag());
        if (found == _timelineMap.end()) {
            return;
        }
        // A copy, so that a change to the group during setNode cannot disturb the loop.
        const lark::Vector<Timeline*> timelines = found->second;
        for (Timeline* timeline : timelines) {
            timeline->setNode(node);
        }
    });
}

// Only pauses: the position, range and target are kept.
void ActionTimeline::stop() {
    pause();
}

// Plays from frame 0 to the duration, looping.
void ActionTimeline::start() {
    gotoFrameAndPlay(0);
}

// Advances the time and moves the timelines once at least one frame interval lies between it and
// the current frame. Beyond that there are three outcomes: a frame within the range, a new loop,
// or a halt on the end frame.
void ActionTimeline::step(float delta) {
    if (!_playing || _timelineMap.empty() || _duration == 0) {
        return;
    }
    _time += static_cast<double>(_timeSpeed * delta);
    // Products in double: a frame time rounded to float could make a step of
    // exactly one frame interval look shorter and skip a frame.
    if (std::fabs(static_cast<float>(_time - timeOfFrame(_currentFrame))) < _frameInterval) {
        return;
    }
    // The end frame is shown for a full interval too. With an end frame of 10, a time of 10.5
    // intervals still plays frame 10, and only from 11 intervals on is the range over.
    const auto endOffset = static_cast<float>(_time - timeOfFrame(_endFrame));
    if (endOffset < _frameInterval) {
        // A long step goes straight to the frame reached: from frame 2 to a time of 5.5 intervals
        // the index becomes 5, and the frame-end callbacks are looked up for that frame alone.
        _currentFrame = frameFromTime(_time / double(_frameInterval));
        stepTimelines(_currentFrame);
        fireFrameEndCallFuncs(_currentFrame);
        if (endOffset >= 0.0f) {
            fireLastFrameCallFunc();
        }
        return;
    }
    // Set before any callback runs, so that one which starts playback again is not overruled
    // afterwards.
    _playing = _loop;
    if (_loop) {
        // Time beyond the end is not carried over; the new round begins exactly on the start
        // frame.
        gotoFrameAndPlay(_startFrame, _endFrame, true);
        return;
    }
    _time = timeOfFrame(_endFrame);
    // The end frame was already played by an earlier step, with its callbacks; going on would fire
    // them twice.
    if (_currentFrame == _endFrame) {
        return;
    }
    _currentFrame = _endFrame;
    stepTimelines(_endFrame);
    fireFrameEndCallFuncs(_endFrame);
    fireLastFrameCallFunc();
}

void ActionTimeline::fireLastFrameCallFunc() {
    if (!_lastFrameListener) {
        return;
    }
    // A copy: the callback may replace or clear itself.
    const std::function<void()> callback = _lastFrameListener;
    callback();
}

void ActionTimeline::play(const std::string& name, bool loop) {
    const auto found = _animationInfos.find(name);
    if (found == _animationInfos.end()) {
        return;
    }
    // Copied out first: a callback run during the jump may remove this animation and with it the
    // entry.
    const int32_t startIndex = found->second.startIndex;
    const int32_t endIndex = found->second.endIndex;
    gotoFrameAndPlay(startIndex, endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int32_t startIndex) {
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int32_t startIndex, bool loop) {
    gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int32_t startIndex, int32_t endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

// The whole state is set and playback resumed before the timelines move, since their frames may
// call back here: such a callback sees the new range, and a pause or jump it makes is not
// overwritten.
void ActionTimeline::gotoFrameAndPlay(int32_t startIndex, int32_t endIndex, int32_t currentFrameIndex,
                                      bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = static_cast<double>(_frameInterval * static_cast<float>(_currentFrame));
    resume();
    seekTimelines(_currentFrame);
}

// Moves the start of the range as well, which raises or lowers the lowest frame setCurrentFrame
// accepts. The end frame and the loop flag stay.
void ActionTimeline::gotoFrameAndPause(int32_t startIndex) {
    _startFrame = startIndex;
    _currentFrame = startIndex;
    _time = static_cast<double>(_frameInterval * static_cast<float>(_currentFrame));
    pause();
    seekTimelines(_currentFrame);
}

void ActionTimeline::setTimeSpeed(float speed) {
    // NaN would spread into _time with the next step.
    if (std::isnan(speed)) {
        lark::log("ActionTimeline::setTimeSpeed error: speed is NaN");
        return;
    }
    _timeSpeed = speed;
}

// Changes the position without moving the timelines. Both ends of the range are allowed; an index
// outside it is ignored.
void ActionTimeline::setCurrentFrame(int32_t frameIndex) {
    if (frameIndex < _startFrame || frameIndex > _endFrame) {
        return;
    }
    _currentFrame = frameIndex;
    _time = static_cast<double>(_frameInterval * static_cast<float>(frameIndex));
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (timeline == nullptr) {
        lark::log("ActionTimeline::addTimeline error: timeline is nullptr!");
        return;
    }
    // Filed under the action tag it has now. removeTimeline searches under the tag of that moment,
    // so the tag must not change in between.
    lark::Vector<Timeline*>& tagged = _timelineMap[timeline->getActionTag()];
    if (tagged.contains(timeline)) {
        return;
    }
    _timelineList.pushBack(timeline);
    tagged.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (timeline == nullptr) {
        lark::log("ActionTimeline::removeTimeline error: timeline is nullptr!");
        return;
    }
    const auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second.contains(timeline)) {
        return;
    }
    // Held until both lists let it go.
    timeline->retain();
    timeline->setActionTimeline(nullptr);
    found->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    timeline->release();
}

// The first animation of a name stays; a second is ignored. Its callback is registered by end
// frame and name, so two animations that end on the same frame each keep their own.
void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo) {
    if (_animationInfos.count(animationInfo.name) != 0) {
        return;
    }
    _animationInfos[animationInfo.name] = animationInfo;
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.clipEndCallBack);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName) {
    const auto found = _animationInfos.find(animationName);
    if (found == _animationInfos.end()) {
        return;
    }
    removeFrameEndCallFunc(found->second.endIndex, animationName);
    _animationInfos.erase(found);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const {
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const {
    const auto found = _animationInfos.find(animationName);
    return found != _animationInfos.end() ? found->second : AnimationInfo();
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName,
                                             const std::function<void()>& callback) {
    const auto found = _animationInfos.find(animationName);
    if (found == _animationInfos.end()) {
        return;
    }
    // Kept in the animation as well, since clone and removeAnimationInfo work from there.
    found->second.clipEndCallBack = callback;
    addFrameEndCallFunc(found->second.endIndex, animationName, callback);
}

void ActionTimeline::addFrameEndCallFunc(int32_t frameIndex, const std::string& key,
                                         const std::function<void()>& callback) {
    // Calling an empty std::function throws, so none is stored and fireFrameEndCallFuncs need not
    // check.
    if (!callback) {
        return;
    }
    _frameEndCallFuncs[frameIndex][key] = callback;
}

void ActionTimeline::removeFrameEndCallFunc(int32_t frameIndex, const std::string& key) {
    const auto found = _frameEndCallFuncs.find(frameIndex);
    if (found == _frameEndCallFuncs.end()) {
        return;
    }
    found->second.erase(key);
    // Drops the frame's entry with its last callback, so frames without callbacks do not pile up.
    if (found->second.empty()) {
        _frameEndCallFuncs.erase(found);
    }
}

void ActionTimeline::removeFrameEndCallFuncs(int32_t frameIndex) {
    _frameEndCallFuncs.erase(frameIndex);
}

void ActionTimeline::clearFrameEndCallFuncs() {
    _frameEndCallFuncs.clear();
}

void ActionTimeline::moveTimelines(const char* operation, void (Timeline::*move)(uint32_t),
                                   int32_t frameIndex) {
    // The depth counts moves already under way: 16 may be nested, and the 17th is logged and
    // refused, which ends a callback that keeps jumping to its own frame.
    if (_moveDepth >= kMaxNestedMoves) {
        lark::log("ActionTimeline::%s error: timelines moved from their own frames %d deep", operation,
                  static_cast<int>(_moveDepth));
        return;
    }
    // Held, and each timeline too, and walked by index: a frame's callback
    // may stop this action or add and remove timelines meanwhile.
    retain();
    ++_moveDepth;
    // The size is read anew each time, so timelines appended by a callback are moved in this same
    // pass.
    for (std::size_t i = 0; i < _timelineList.size(); ++i) {
        Timeline* timeline = _timelineList.at(i);
        timeline->retain();
        (timeline->*move)(static_cast<uint32_t>(frameIndex));
        timeline->release();
    }
    // Must come before the release, which may destroy this object.
    --_moveDepth;
    release();
}

void ActionTimeline::seekTimelines(int32_t frameIndex) {
    // Before a target is set, a jump only records the position and range.
    if (_target != nullptr) {
        moveTimelines("seekTimelines", &Timeline::gotoFrame, frameIndex);
    }
}

void ActionTimeline::stepTimelines(int32_t frameIndex) {
    moveTimelines("stepTimelines", &Timeline::stepToFrame, frameIndex);
}

void ActionTimeline::fireFrameEndCallFuncs(int32_t frameIndex) {
    const auto found = _frameEndCallFuncs.find(frameIndex);
    if (found == _frameEndCallFuncs.end()) {
        return;
    }
    // A copy: callbacks may add or remove registrations.
    const std::map<std::string, std::function<void()>> callbacks = found->second;
    // Runs in the order of the keys. Because of the copy, a callback removed by an earlier one on
    // this frame still runs this time.
    for (const auto& entry : callbacks) {
        entry.second();
    }
}

void ActionTimeline::deliverFrameEvent(Frame* frame) {
    if (!_frameEventListener) {
        return;
    }
    // A copy here too, so the listener may replace itself while it runs.
    const std::function<void(Frame*)> callback = _frameEventListener;
    callback(frame);
}

}  // namespace timeline
}  // namespace larkstudio

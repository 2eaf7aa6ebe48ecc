// The callback or sound channel of a run: it plays as the sequence of delays
// and keyframe actions the channel stands for would (a delay of each
// positive step from one keyframe's time to the next, then the keyframe's
// action), but makes a keyframe's action only when the run reaches it, and
// lets it go once it has run. So a channel keeps what its records cost while
// it plays, however many keyframes it has: the sequence of one action and
// one delay per keyframe kept some 550 bytes for each, 60 times the bytes
// of a sound keyframe in its document.
//
// A sound channel starts at most kMaxSoundsPerStep sounds in one step of
// its run: the sound engine plays no more at once (each new one would take
// the source of one started a moment before), so the other keyframes whose
// time came in that step are passed over without their sound, with one log
// line for the run. A file of 200,000 sounds keyed to one instant costs a
// frame no more than 32 do.
//
// Holds the manager, which makes the actions, and the channel. Main thread
// only.
#pragma once

#include <cstddef>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Value.h"
#include "lark/builder/LKBChannelKeyframes.h"

namespace larkbuilder {

class LKBAnimationManager;
class LKBSequenceProperty;

class LKBChannelTimeline : public lark::ActionInterval {
public:
    // The sound engine's sources (CDSoundEngine).
    static constexpr std::size_t kMaxSoundsPerStep = 32;

    // Null for a channel that yields neither a delay nor an action, as the
    // sequence of none would be.
    static LKBChannelTimeline* create(LKBAnimationManager* manager, LKBSequenceProperty* channel,
                                      LKBChannelKeyframes::Kind kind);
    LKBChannelTimeline() = default;
    ~LKBChannelTimeline() override;

    LKBChannelTimeline* clone() const override;
    void startWithTarget(lark::Node* target) override;
    void update(float t) override;

private:
    bool init(LKBAnimationManager* manager, LKBSequenceProperty* channel, LKBChannelKeyframes::Kind kind);
    // The action of the keyframe whose value was last read into _value,
    // when it yields one.
    lark::FiniteTimeAction* actionForValue();

    LKBAnimationManager* _manager = nullptr;
    LKBSequenceProperty* _channel = nullptr;
    LKBChannelKeyframes::Kind _kind = LKBChannelKeyframes::Kind::CALLBACK;
    // The next keyframe to run, the time of the one before and where the
    // run reached it.
    std::size_t _next = 0;
    float _lastTime = 0.0f;
    double _lastStart = 0.0;
    lark::Value _value;
    bool _reportedPassedSounds = false;
};

}  // namespace larkbuilder

#include "lark/builder/LKBChannelTimeline.h"

#include <limits>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBSequence.h"

namespace larkbuilder {
namespace {

// Where a keyframe at `time` starts, after one at `lastTime` that started at
// `lastStart`: a step back in time adds no delay.
double startAfter(double lastStart, float lastTime, float time) {
    const float gap = time - lastTime;
    return gap > 0.0f ? lastStart + lark::ActionInterval::heldDuration(gap) : lastStart;
}

}  // namespace

LKBChannelTimeline* LKBChannelTimeline::create(LKBAnimationManager* manager, LKBSequenceProperty* channel,
                                               LKBChannelKeyframes::Kind kind) {
    return lark::createAutoreleasedBy<LKBChannelTimeline>(
        [&](LKBChannelTimeline* timeline) { return timeline->init(manager, channel, kind); });
}

bool LKBChannelTimeline::init(LKBAnimationManager* manager, LKBSequenceProperty* channel,
                              LKBChannelKeyframes::Kind kind) {
    if (manager == nullptr || channel == nullptr) {
        return false;
    }
    lark::assignRetained(_manager, manager);
    lark::assignRetained(_channel, channel);
    _kind = kind;
    // The sequence's length, and whether it would hold anything: a delay,
    // or an action (looked for only until one is found).
    double length = 0.0;
    float lastTime = 0.0f;
    bool yields = false;
    const std::size_t count = channel->getKeyframeCount();
    for (std::size_t i = 0; i < count; ++i) {
        const float time = channel->keyframeAt(i, _value);
        yields = yields || actionForValue() != nullptr;
        const double start = startAfter(length, lastTime, time);
        yields = yields || start > length;
        length = start;
        lastTime = time;
    }
    return yields && initWithDuration(static_cast<float>(length));
}

LKBChannelTimeline::~LKBChannelTimeline() {
    if (_channel != nullptr) {
        _channel->release();
    }
    if (_manager != nullptr) {
        _manager->release();
    }
}

LKBChannelTimeline* LKBChannelTimeline::clone() const {
    return create(_manager, _channel, _kind);
}

void LKBChannelTimeline::startWithTarget(lark::Node* target) {
    ActionInterval::startWithTarget(target);
    _next = 0;
    _lastTime = 0.0f;
    _lastStart = 0.0;
}

lark::FiniteTimeAction* LKBChannelTimeline::actionForValue() {
    if (_value.getType() != lark::Value::Type::VECTOR || _value.asValueVector().empty()) {
        return nullptr;
    }
    return _manager->actionForChannelKeyframe(_kind, _value.asValueVector());
}

void LKBChannelTimeline::update(float t) {
    // At the end every keyframe has come, whatever rounding left.
    const double elapsed = t >= 1.0f ? std::numeric_limits<double>::infinity() : double(t) * getDuration();
    // A keyframe's action may stop this run (or start another on the same
    // node), which leaves it without a target: nothing runs after that.
    std::size_t sounds = 0;
    std::size_t passed = 0;
    while (_target != nullptr && _next < _channel->getKeyframeCount()) {
        const float time = _channel->keyframeAt(_next, _value);
        const double start = startAfter(_lastStart, _lastTime, time);
        if (elapsed < start) {
            break;
        }
        ++_next;
        _lastTime = time;
        _lastStart = start;
        if (_kind == LKBChannelKeyframes::Kind::SOUND && sounds == kMaxSoundsPerStep) {
            ++passed;
            continue;
        }
        if (lark::FiniteTimeAction* action = actionForValue()) {
            action->startWithTarget(_target);
            updateChild(action, 1.0f);
            action->stop();
            ++sounds;
        }
    }
    if (passed > 0 && !_reportedPassedSounds) {
        _reportedPassedSounds = true;
        lark::log(
            "LKBChannelTimeline: %zu sounds came in one step, past the %zu the sound engine plays at once; "
            "the rest are not played",
            sounds + passed, kMaxSoundsPerStep);
    }
}

}  // namespace larkbuilder

/*
 * Plays one property's keyframes as a single interval whose length is the lead plus the lengths of
 * its steps. Starting rewinds to step 0; each update turns the interval's fraction into elapsed
 * time, ends the steps that time has passed and gives the current step its own fraction. A step is
 * made when first needed and owned through one retain, which dropStep gives back. The step's index
 * and its start time must move together, or the fractions would be worked out against the wrong
 * keyframes.
 */
#include "lark/builder/LKBPropertyTimeline.h"

#include <limits>

#include "lark/builder/LKBAnimatedNodes.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBSequence.h"

namespace larkbuilder {

LKBPropertyTimeline* LKBPropertyTimeline::createFromRecords(LKBAnimationManager* manager,
                                                            const std::string& name, int32_t kind,
                                                            uint32_t firstRecord, uint32_t count,
                                                            float lead) {
    return lark::createAutoreleasedBy<LKBPropertyTimeline>([&](LKBPropertyTimeline* timeline) {
        return timeline->init(manager, nullptr, name, kind, firstRecord, count, lead);
    });
}

LKBPropertyTimeline* LKBPropertyTimeline::createFromProperty(LKBAnimationManager* manager,
                                                             LKBSequenceProperty* property, float lead) {
    const auto count = static_cast<uint32_t>(property->getKeyframes().size());
    return lark::createAutoreleasedBy<LKBPropertyTimeline>([&](LKBPropertyTimeline* timeline) {
        return timeline->init(manager, property, property->getName(), property->getType(), 0, count, lead);
    });
}

bool LKBPropertyTimeline::init(LKBAnimationManager* manager, LKBSequenceProperty* property,
                               const std::string& name, int32_t kind, uint32_t firstRecord, uint32_t count,
                               float lead) {
    // Two keyframes are the least that make a step. stepCount() subtracts one from an unsigned
    // count, so a count of 0 would wrap to a huge number of steps if it got past here.
    if (manager == nullptr || count < 2) {
        return false;
    }
    lark::assignRetained(_manager, manager);
    lark::assignRetained(_property, property);
    _name = name;
    _kind = kind;
    _firstRecord = firstRecord;
    _count = count;
    // A lead plays as the delay action a sequence would begin with.
    _lead = lead > 0.0f ? stepLength(0.0f, lead) : 0.0f;
    // The same stepDuration is used here and in update, so the total and the step bounds agree. If
    // heldDuration leaves such lengths as they are, a lead of 0.5 and keyframes at 0, 1 and 3 give
    // 0.5 + 1 + 2 = 3.5.
    double total = _lead;
    for (uint32_t step = 0; step < stepCount(); ++step) {
        total += stepDuration(step);
    }
    return initWithDuration(static_cast<float>(total));
}

LKBPropertyTimeline::~LKBPropertyTimeline() {
    dropStep();
    if (_property != nullptr) {
        _property->release();
    }
    if (_manager != nullptr) {
        _manager->release();
    }
}

float LKBPropertyTimeline::stepLength(float from, float to) {
    // What an interval action makes of the difference.
    return lark::ActionInterval::heldDuration(to - from);
}

float LKBPropertyTimeline::timeAt(uint32_t keyframe) const {
    if (_property != nullptr) {
        return _property->getKeyframes().at(keyframe)->getTime();
    }
    return _manager->getAnimatedNodes().record(_firstRecord + keyframe).time;
}

LKBPropertyTimeline* LKBPropertyTimeline::clone() const {
    // The lead as made stays what it is.
    return lark::createAutoreleasedBy<LKBPropertyTimeline>([this](LKBPropertyTimeline* copy) {
        return copy->init(_manager, _property, _name, _kind, _firstRecord, _count, _lead);
    });
}

void LKBPropertyTimeline::startWithTarget(lark::Node* target) {
    dropStep();
    ActionInterval::startWithTarget(target);
    _stepIndex = 0;
    _stepStart = _lead;
}

bool LKBPropertyTimeline::beginStep() {
    // Keyframes made of records live for the making of the step only.
    LKBKeyframe fromRecord;
    LKBKeyframe toRecord;
    LKBKeyframe* from = &fromRecord;
    LKBKeyframe* to = &toRecord;
    if (_property != nullptr) {
        from = _property->getKeyframes().at(_stepIndex);
        to = _property->getKeyframes().at(_stepIndex + 1);
    } else {
        const LKBAnimatedNodes& records = _manager->getAnimatedNodes();
        LKBAnimatedNodes::fillKeyframe(records.record(_firstRecord + _stepIndex), _kind, from);
        LKBAnimatedNodes::fillKeyframe(records.record(_firstRecord + _stepIndex + 1), _kind, to);
    }
    lark::ActionInterval* step = _manager->makeActionForKeyframes(from, to, _name, _target);
    if (step == nullptr) {
        return false;
    }
    // The easing is that of the keyframe a step starts from, so the last keyframe's easing has no
    // effect.
    _step = wrapWithEasing(step, from->getEasingType(), from->getEasingOpt());
    // The step has to outlive this call, as later updates use it; dropStep balances the retain.
    _step->retain();
    _step->startWithTarget(_target);
    return true;
}

void LKBPropertyTimeline::finishStep() {
    if (_step != nullptr || beginStep()) {
        _step->update(1.0f);
        _step->stop();
    }
    dropStep();
}

void LKBPropertyTimeline::dropStep() {
    if (_step != nullptr) {
        // The field is cleared before the release, so nothing run by the release finds a pointer
        // to a step on its way out.
        lark::ActionInterval* step = _step;
        _step = nullptr;
        step->release();
    }
}

void LKBPropertyTimeline::update(float t) {
    if (_target == nullptr) {
        return;
    }
    const bool atEnd = t >= 1.0f;
    // At the end the time is infinite, so the loop below passes each step but the last whatever
    // rounding did to their sum.
    const double elapsed = atEnd ? std::numeric_limits<double>::infinity() : double(t) * getDuration();
    if (!atEnd && elapsed < _lead) {
        return;
    }
    // Steps the time has passed end as they would in a sequence; the last
    // one stays current until the timeline ends.
    while (_stepIndex + 1 < stepCount()) {
        // With a lead of 0.5 and steps of 1 and 2, t = 0.5 of 3.5 gives 1.75. Step 0 ends at 1.5
        // and is finished; step 1 starts there and gets 0.25 / 2 = 0.125.
        const double end = _stepStart + stepDuration(_stepIndex);
        if (elapsed < end) {
            break;
        }
        finishStep();
        ++_stepIndex;
        _stepStart = end;
    }
    if (_step == nullptr && !beginStep()) {
        return;
    }
    float progress = 1.0f;
    if (!atEnd) {
        // The index does not move back during a run, so a time before the current step's start
        // gives that step fraction 0.
        const double into = (elapsed - _stepStart) / stepDuration(_stepIndex);
        progress = into <= 0.0 ? 0.0f : into >= 1.0 ? 1.0f : static_cast<float>(into);
    }
    _step->update(progress);
}

void LKBPropertyTimeline::stop() {
    if (_step != nullptr) {
        _step->stop();
    }
    dropStep();
    ActionInterval::stop();
}

}  // namespace larkbuilder

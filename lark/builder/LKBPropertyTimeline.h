// The timeline of one animated property in a run: a lead, then a step from
// each keyframe to the next, each wrapped in its keyframe's easing; it
// plays as the sequence of those actions would.
//
// The steps are made one at a time, when the timeline reaches them, from
// the keyframes the manager keeps (the reader's records, or a property's
// keyframe objects), and let go when the next begins. So a timeline keeps
// one step whatever its length: a document's keyframes cost what their
// records cost, also while they play. Steps the timeline jumps over (a
// long frame) are started and finished at once, as a sequence does.
//
// Holds the manager (its records and base values) and, when the keyframes
// are objects, the property. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/actions/ActionInterval.h"

namespace larkbuilder {

class LKBAnimationManager;
class LKBSequenceProperty;

class LKBPropertyTimeline : public lark::ActionInterval {
public:
    // Keyframes as `count` records of that property kind from `firstRecord`
    // among the manager's, or the property's keyframe objects (a null
    // property means records). Null for fewer than two keyframes.
    static LKBPropertyTimeline* createFromRecords(LKBAnimationManager* manager, const std::string& name,
                                                  int32_t kind, uint32_t firstRecord, uint32_t count,
                                                  float lead);
    static LKBPropertyTimeline* createFromProperty(LKBAnimationManager* manager,
                                                   LKBSequenceProperty* property, float lead);
    LKBPropertyTimeline() = default;
    ~LKBPropertyTimeline() override;

    LKBPropertyTimeline* clone() const override;
    void startWithTarget(lark::Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    bool init(LKBAnimationManager* manager, LKBSequenceProperty* property, const std::string& name,
              int32_t kind, uint32_t firstRecord, uint32_t count, float lead);

    uint32_t stepCount() const { return _count - 1; }
    float timeAt(uint32_t keyframe) const;
    // The length of step i as its action has it.
    static float stepLength(float from, float to);
    float stepDuration(uint32_t step) const { return stepLength(timeAt(step), timeAt(step + 1)); }
    // Makes and starts the current step; false when none can be made.
    bool beginStep();
    // Ends the current step at its end, starting it first if it never ran.
    void finishStep();
    void dropStep();

    LKBAnimationManager* _manager = nullptr;
    LKBSequenceProperty* _property = nullptr;
    std::string _name;
    int32_t _kind = 0;
    uint32_t _firstRecord = 0;
    uint32_t _count = 0;
    float _lead = 0.0f;
    // The step being played, its index and where it starts in the timeline.
    lark::ActionInterval* _step = nullptr;
    uint32_t _stepIndex = 0;
    double _stepStart = 0.0;
};

}  // namespace larkbuilder

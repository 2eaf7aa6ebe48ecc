// Scheduler timers: one registration that fires a callback every interval.
//
// A timer counts the time steps the scheduler hands it and fires its
// callback each time a whole interval has passed, optionally after an
// initial delay and a limited number of times. Two flavours exist: a
// member-function selector on a Ref target, and a keyed std::function on
// an opaque target. Timers are owned by the scheduler that created them;
// main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/Ref.h"

namespace lark {

class Scheduler;

// Passed as the repeat count of a timer that fires until it is unscheduled
// (2^32 - 2, one less than the largest unsigned 32-bit value).
constexpr uint32_t kRepeatForever = 4294967294u;

// Callback of keyed timers and per-frame updates; receives the time step.
using SchedulerFunc = std::function<void(float)>;
// Member-function timer callback; receives the time step.
using SEL_SCHEDULE = void (Ref::*)(float);

class Timer : public Ref {
public:
    ~Timer() override = default;

    // Fires the timer's callback with the given time.
    virtual void trigger(float dt) = 0;
    // Asks the scheduler to drop this timer once its repeats are used up.
    virtual void cancel() = 0;

    // elapsed -1 means the next update only starts the count.
    void setupTimerWithInterval(float seconds, uint32_t repeat, float delay);

    // One scheduler step of dt seconds (already time-scaled).
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    // Set by the scheduler when it drops the timer. A timer that is dropped
    // from inside its own callback must not fire again in the same step:
    // the callback may well have destroyed its target.
    void setAborted() { _aborted = true; }
    bool isAborted() const { return _aborted; }

    // From inside the callback: this firing did not do its work (the
    // callback could not run now). It is not counted against the repeats,
    // and the time it was due stays owed: the timer fires for it again at
    // its next step, before any later firing.
    void putOffFiring() { _firingPutOff = true; }

protected:
    Timer() = default;

    // Triggers the callback; false when the callback put the firing off.
    bool fire(float dt);

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    uint32_t _timesExecuted = 0;
    uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;
    bool _firingPutOff = false;
};

// Calls a member function of a Ref target. The target is not retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          uint32_t repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// Calls a std::function registered under a key for an opaque target. The
// target is only an identity; it is never dereferenced.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback() = default;

    bool initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, uint32_t repeat, float delay);

    const SchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target = nullptr;
    SchedulerFunc _callback;
    std::string _key;
};

}  // namespace lark

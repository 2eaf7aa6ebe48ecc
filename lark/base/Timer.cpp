#include "lark/base/Timer.h"

#include "lark/base/Scheduler.h"

namespace lark {

void Timer::setupTimerWithInterval(float seconds, uint32_t repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == kRepeatForever;
    _timesExecuted = 0;
    _aborted = false;
}

void Timer::update(float dt) {
    // The step that first sees the timer only starts the count, so a timer
    // never fires for time that passed before it was scheduled.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay) {
            return;
        }
        if (!fire(_delay)) {
            return;
        }
        _elapsed -= _delay;
        _timesExecuted += 1;
        _useDelay = false;
        if (_aborted) {
            return;
        }
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return;
        }
    }

    // An interval of 0 fires once per step with the whole step.
    const float interval = _interval > 0.0f ? _interval : _elapsed;
    while (_elapsed >= interval) {
        if (!fire(interval)) {
            return;
        }
        const float rest = _elapsed - interval;
        // An interval below the float resolution of elapsed (or an infinite
        // step) would leave elapsed unchanged and loop forever; the part
        // that cannot be represented is dropped instead.
        _elapsed = rest == _elapsed ? 0.0f : rest;
        _timesExecuted += 1;
        if (_aborted) {
            return;
        }
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return;
        }
        if (_elapsed <= 0.0f) {
            break;
        }
    }
}

bool Timer::fire(float dt) {
    _firingPutOff = false;
    trigger(dt);
    const bool putOff = _firingPutOff;
    _firingPutOff = false;
    return !putOff;
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, uint32_t repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(dt);
    }
}

void TimerTargetSelector::cancel() {
    _scheduler->unschedule(_selector, _target);
}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback, void* target,
                                           const std::string& key, float seconds, uint32_t repeat,
                                           float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) {
        _callback(dt);
    }
}

void TimerTargetCallback::cancel() {
    _scheduler->unschedule(_key, _target);
}

}  // namespace lark

// What the node and scheduler scheduling bindings share: reading their
// arguments (seconds, repeat counts, priorities), finding the schedule
// wrapper a script object already has for a function, making new wrappers
// entered in both schedule tables, and stable scheduler targets for keyed
// schedules whose target is a plain script object.
//
// The collector moves script objects, so a script object's address is never
// handed to the scheduler as a target: a keyed schedule's target is a
// ScriptTargetKey, a small native record found again through a table keyed
// by the (movable) object and alive while a schedule holds it. Main thread
// only.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <memory>

#include "lark/base/Timer.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSScheduleWrapper.h"

namespace lark {
class Node;
class Scheduler;
}  // namespace lark

// The timer callback every wrapper is scheduled with.
inline lark::SEL_SCHEDULE jsb_schedule_selector() {
    return static_cast<lark::SEL_SCHEDULE>(&JSScheduleWrapper::scheduleFunc);
}

// A copy of the target's list of wrappers (empty for a null target or one
// without wrappers): the scheduler calls made while walking it may change
// the tables.
JSScheduleWrapper::List jsb_schedule_wrappers_of(JS::HandleObject target);

// Seconds as a float; NaN (or a failing conversion) is refused.
bool jsb_seconds_argument(JSContext* cx, JS::HandleValue value, float* seconds);
// Repeat counts are unsigned 32-bit; NaN is refused.
bool jsb_repeat_argument(JSContext* cx, JS::HandleValue value, uint32_t* repeat);

// The first wrapper in the target's list whose function is `function` (the
// same object, or both undefined); null when there is none.
JSScheduleWrapper* jsb_find_schedule_wrapper(JS::HandleObject target, JS::HandleValue function);
// The first wrapper in the target's list with the update flag, or null.
JSScheduleWrapper* jsb_find_update_wrapper(JS::HandleObject target);

// A new wrapper (autoreleased) whose `this` is `target` and function
// `function`, entered in the callback table under the function and in the
// target table under `target`; the tables own it. `owner` is the value its
// links hang from (undefined: the host's root, released with the wrapper).
JSScheduleWrapper* jsb_make_schedule_wrapper(JSContext* cx, JS::HandleValue owner, JS::HandleObject target,
                                             JS::HandleValue function);

// Reads target.update when the object has one (undefined otherwise). False
// when asking or reading threw.
bool jsb_read_update_function(JSContext* cx, JS::HandleObject target, JS::MutableHandleValue function);

// The stable scheduler target standing for a script object in keyed
// schedules. Each schedule's callback holds one; the record (and its table
// entry) goes with the last holder.
class ScriptTargetKey {
public:
    ~ScriptTargetKey();
    ScriptTargetKey(const ScriptTargetKey&) = delete;
    ScriptTargetKey& operator=(const ScriptTargetKey&) = delete;

    // The record of the object, made when it has none.
    static std::shared_ptr<ScriptTargetKey> acquire(JS::HandleObject object);
    // The record of the object while a schedule holds it, else null.
    static ScriptTargetKey* find(JS::HandleObject object);

    void* schedulerTarget() { return this; }

private:
    ScriptTargetKey() = default;
};

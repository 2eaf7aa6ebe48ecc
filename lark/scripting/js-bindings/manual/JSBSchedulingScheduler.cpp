// The scheduling functions of the `Scheduler` prototype. Their targets are
// script objects that need not stand for a native: wrappers made here hang
// from the host's root and name the object as their pure script target when
// it has no native. Keyed schedules (`schedule`) make no wrapper: their
// callback holds the function and a stable native key for the target.
#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include <cstdio>
#include <string>

#include "lark/base/Scheduler.h"
#include "lark/scripting/js-bindings/manual/JSBCoreFailures.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingBindings.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The target argument as an object, or null.
JSObject* targetObject(JS::HandleValue value) {
    // Null and undefined also give a null pointer here, because isObject() is false for both. The
    // result is a bare pointer, so callers that keep it put it in a rooted variable at once.
    return value.isObject() ? &value.toObject() : nullptr;
}

// A wrapper for a target object and function, hung from the host's root.
JSScheduleWrapper* makeTargetWrapper(JSContext* cx, JS::HandleObject target, JS::HandleValue function) {
    // The undefined owner stands for the host's root; the node's per-frame wrapper passes null
    // instead, which leaves it without an owner.
    JSScheduleWrapper* wrapper = jsb_make_schedule_wrapper(cx, JS::UndefinedHandleValue, target, function);
    if (jsb_native_of(target) == nullptr) {
        wrapper->setScriptTarget(target);
    }
    return wrapper;
}

// The keyed schedule's callback: the function with the frame time. In a
// script turn the watchdog stopped, the firing is put off (it keeps its
// repeat for the next turn). The timer, and with it the callback, lives no
// longer than its scheduler.
lark::SchedulerFunc keyedCallback(lark::Scheduler* scheduler,
                                  const std::shared_ptr<JSFunctionWrapper>& function,
                                  const std::shared_ptr<ScriptTargetKey>& key,
                                  const std::shared_ptr<ScriptTargetKey>& functionKey) {
    // The shared pointers are captured by value, so the function and both keys live as long as the
    // scheduler keeps this callback. functionKey is not used in the body: holding it keeps its
    // address from being reused, and that address is part of the text from callbackKey. It is null
    // when the script supplied its own key.
    return [scheduler, function, key, functionKey](float dt) {
        ScriptingCore* host = ScriptingCore::getInstance();
        // A timer can fire when there is no scripting host or no context; the firing then does
        // nothing.
        JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
        if (cx == nullptr) {
            return;
        }
        // Asked before any script value is built. The firing is put off by naming the same target
        // pointer the schedule was made with, which is why the key is captured.
        if (host->refusedInStoppedTurn()) {
            scheduler->putOffFiringOf(key->schedulerTarget());
            return;
        }
        JS::RootedValueArray<1> args(cx);
        args[0].setDouble(dt);
        JS::RootedValue ignored(cx);
        function->invoke(args, &ignored);  // a throw is reported there
    };
}

// The key of a keyed schedule made without one (the scheduler takes no
// empty key): the callback's own, so that the same callback scheduled again
// for the same target only changes its interval, as with a key, and
// `unschedule(target, callback)` finds it. The callback's record lives as
// long as the schedule holds it, so no other function gets its key.
std::string callbackKey(ScriptTargetKey* functionKey) {
    // The prefix has 14 characters, and a 64-bit pointer commonly prints as at most 18, so with
    // the terminator about 33 of the 48 bytes are used. snprintf would cut a longer text instead
    // of overrunning the buffer.
    char text[48];
    // The text depends on the record's address alone, so
    // js_lark_Scheduler_unscheduleCallbackForTarget can rebuild it from the function without
    // anything being stored.
    std::snprintf(text, sizeof text, "__lk_callback_%p", functionKey->schedulerTarget());
    return text;
}

}  // namespace

// Takes (target, function [, interval [, repeat [, delay [, paused]]]]). For instance (t, f, 0.5,
// 3) gives interval 0.5, repeat 3, delay 0 and not paused. The timer is filed under a wrapper, so
// it can be found again by target and function.
bool js_lark_Scheduler_scheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_scheduleCallbackForTarget";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc < 2) {
        return jsb_no_matching_overload(cx, name);
    }
    float interval = 0;
    uint32_t repeat = lark::kRepeatForever;
    float delay = 0;
    bool paused = false;
    // Both parts are needed: the wrapper lookup and the making of a new wrapper take an object and
    // a function.
    bool ok = targetObject(args[0]) != nullptr && jsb_is_function(args[1]);
    if (argc >= 3) {
        ok &= jsb_seconds_argument(cx, args[2], &interval);
    }
    if (argc >= 4) {
        ok &= jsb_repeat_argument(cx, args[3], &repeat);
    }
    if (argc >= 5) {
        ok &= jsb_seconds_argument(cx, args[4], &delay);
    }
    if (argc >= 6) {
        // Goes by JavaScript truthiness, so 1 or a non-empty string also means paused. It cannot
        // fail and so leaves `ok` alone.
        paused = JS::ToBoolean(args[5]);
    }
    JSB_CHECK_ARGUMENTS(ok, cx, "js_LKScheduler_scheduleCallbackForTarget");
    JS::RootedObject target(cx, targetObject(args[0]));
    // An existing wrapper for this pair is reused, which gives the scheduler the same target
    // pointer and not a second, unrelated one.
    JSScheduleWrapper* wrapper = jsb_find_schedule_wrapper(target, args[1]);
    if (wrapper == nullptr) {
        wrapper = makeTargetWrapper(cx, target, args[1]);
    }
    wrapper->scheduledOn(scheduler);
    scheduler->schedule(jsb_schedule_selector(), wrapper, interval, repeat, delay, paused);
    args.rval().setUndefined();
    return true;
}

// Schedules under a text key and makes no wrapper. What identifies the timer is the target's
// native key pointer together with the text, so one target can hold several timers under different
// keys, even for the same function.
bool js_lark_Scheduler_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_schedule";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc < 2) {
        return jsb_no_matching_overload(cx, name);
    }
    // The callback and the target come in either order.
    const unsigned callbackIndex = jsb_is_function(args[0]) ? 0 : 1;
    JS::RootedValue callback(cx, args[callbackIndex]);
    JS::RootedObject target(cx, targetObject(args[1 - callbackIndex]));
    float interval = 0;
    uint32_t repeat = lark::kRepeatForever;
    float delay = 0;
    bool paused = false;
    std::string key;
    // If neither argument is a function, callbackIndex is 1 and this test refuses the call.
    bool ok = jsb_is_function(callback) && target != nullptr;
    if (argc >= 3) {
        ok &= jsb_seconds_argument(cx, args[2], &interval);
    }
    if (argc >= 4) {
        ok &= jsb_repeat_argument(cx, args[3], &repeat);
    }
    if (argc >= 5) {
        ok &= jsb_seconds_argument(cx, args[4], &delay);
    }
    if (argc >= 6) {
        paused = JS::ToBoolean(args[5]);
    }
    if (argc >= 7 && !jsval_to_std_string(cx, args[6], &key)) {
        JS_ClearPendingException(cx);  // an unreadable key is the empty key
    }
    JSB_CHECK_ARGUMENTS(ok, cx, "js_LKScheduler_schedule");
    // SpiderMonkey's collector can move objects, so a script object's own address would not do as
    // a lasting target pointer. acquire is used when scheduling; the unscheduling function uses
    // find and treats a null result as nothing to remove.
    std::shared_ptr<ScriptTargetKey> targetKey = ScriptTargetKey::acquire(target);
    JSB_PRECONDITION2(targetKey != nullptr, cx, false, "js_LKScheduler_schedule : out of memory");
    std::shared_ptr<ScriptTargetKey> functionKey;
    // An argument left out, one that could not be read and an empty string all arrive here alike.
    if (key.empty()) {
        // toObject() needs an object value; the function check above has already made sure of
        // that.
        JS::RootedObject callbackObject(cx, &callback.toObject());
        functionKey = ScriptTargetKey::acquire(callbackObject);
        JSB_PRECONDITION2(functionKey != nullptr, cx, false, "js_LKScheduler_schedule : out of memory");
        key = callbackKey(functionKey.get());
    }
    // The wrapper is shared from the start, and the closure built on the next line takes its own
    // reference, so the function outlives this call.
    auto function = jsb_share_wrapper(new JSFunctionWrapper(cx, target, callback));
    // The target passed is the key record's pointer. The same pointer has to be given to
    // unschedule and putOffFiringOf for them to reach this timer.
    scheduler->schedule(keyedCallback(scheduler, function, targetKey, functionKey),
                        targetKey->schedulerTarget(), interval, repeat, delay, paused, key);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Scheduler_scheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_scheduleUpdateForTarget";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc == 0) {
        return jsb_no_matching_overload(cx, name);
    }
    JSB_CHECK_ARGUMENTS(targetObject(args[0]) != nullptr, cx, "js_LKScheduler_scheduleUpdateForTarget");
    JS::RootedObject target(cx, targetObject(args[0]));
    JS::RootedValue update(cx);
    // Read ahead of the priority and the paused flag, so a target without a usable `update` fails
    // before those are looked at.
    if (!jsb_read_update_function(cx, target, &update)) {
        return false;
    }
    int32_t priority = 0;
    bool paused = false;
    if (argc >= 2) {
        JSB_CHECK_ARGUMENTS(jsval_to_int32(cx, args[1], &priority), cx,
                            "js_LKScheduler_scheduleUpdateForTarget");
    }
    if (argc >= 3) {
        paused = JS::ToBoolean(args[2]);
    }
    // With the same `update` as before, a repeated call finds its wrapper and applies the new
    // priority and paused flag to it; no second wrapper is made.
    JSScheduleWrapper* wrapper = jsb_find_schedule_wrapper(target, update);
    if (wrapper == nullptr) {
        wrapper = makeTargetWrapper(cx, target, update);
        wrapper->setUpdateSchedule(true);
    }
    // Applied to found and new wrappers alike, so the wrapper's own priority keeps in step with
    // the value given to the scheduler.
    wrapper->setPriority(priority);
    wrapper->scheduledOn(scheduler);
    scheduler->scheduleUpdate(wrapper, priority, paused);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Scheduler_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_unscheduleUpdate";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, name, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    // An argument that is not an object, or a target with no per-frame wrapper, makes the call a
    // quiet no-op that returns undefined.
    if (JSScheduleWrapper* wrapper = target != nullptr ? jsb_find_update_wrapper(target) : nullptr) {
        // The scheduler holds the bare wrapper pointer, so its entry is removed before the wrapper
        // leaves the tables.
        scheduler->unscheduleUpdate(wrapper);
        JSScheduleWrapper::removeWrapperForTargetObject(target, wrapper);
    }
    args.rval().setUndefined();
    return true;
}

// Serves two forms told apart by the first argument. unschedule("tick", t) removes the timer that
// t has under that key; unschedule(t, f) removes by function. Note that the target is second in
// the first form and first in the other.
bool js_lark_Scheduler_unscheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_unscheduleCallbackForTarget";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, name, argc, 2);
    }
    args.rval().setUndefined();
    if (args[0].isString()) {
        std::string key;
        JSB_PRECONDITION2(jsval_to_std_string(cx, args[0], &key), cx, false,
                          "js_LKScheduler_unscheduleCallbackForTarget : Error processing argument: key");
        JS::RootedObject target(cx, targetObject(args[1]));
        // Looks up without creating: a target with no key record has no keyed schedule to remove.
        if (ScriptTargetKey* targetKey = ScriptTargetKey::find(target)) {
            scheduler->unschedule(key, targetKey->schedulerTarget());
        }
        return true;
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    if (target == nullptr) {
        return true;
    }
    // Finds timers made by scheduleCallbackForTarget. The code goes on afterwards because the same
    // function may also have been given to `schedule` without a key, and such a timer has no
    // wrapper.
    if (JSScheduleWrapper* wrapper = jsb_find_schedule_wrapper(target, args[1])) {
        scheduler->unschedule(jsb_schedule_selector(), wrapper);
        JSScheduleWrapper::removeWrapperForTargetObject(target, wrapper);
    }
    // A keyed schedule made without a key has the callback's.
    ScriptTargetKey* targetKey = ScriptTargetKey::find(target);
    // Both records must exist for such a timer to exist. The key text is then rebuilt from the
    // function's record and matches the one used when scheduling. A timer scheduled under a key of
    // the script's own has a different text and needs the string form above.
    if (targetKey != nullptr && args[1].isObject()) {
        JS::RootedObject callbackObject(cx, &args[1].toObject());
        if (ScriptTargetKey* functionKey = ScriptTargetKey::find(callbackObject)) {
            scheduler->unschedule(callbackKey(functionKey), targetKey->schedulerTarget());
        }
    }
    return true;
}

bool js_lark_Scheduler_unscheduleAllForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_unscheduleAllForTarget";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, name, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    if (target != nullptr) {
        // Goes through the target's wrappers while the tables still list them; emptying the tables
        // first would leave nothing to find. Each wrapper is a scheduler target of its own, hence
        // one call per wrapper.
        for (JSScheduleWrapper* wrapper : jsb_schedule_wrappers_of(target)) {
            scheduler->unscheduleAllForTarget(wrapper);
        }
        JSScheduleWrapper::removeAllForTargetObject(target);
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_Scheduler_unscheduleAll(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, "js_lark_LKScheduler_unscheduleAll");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Scheduler_unscheduleAllCallbacks", argc, 0);
    }
    scheduler->unscheduleAll();
    // Limited to this scheduler, so wrappers scheduled on another one stay in the tables.
    JSScheduleWrapper::removeAllScheduledOn(scheduler);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Scheduler_unscheduleAllCallbacksWithMinPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_Scheduler_unscheduleAllCallbacksWithMinPriority";
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, name, argc, 1);
    }
    int32_t minimum = 0;
    JSB_CHECK_ARGUMENTS(jsval_to_int32(cx, args[0], &minimum), cx,
                        "js_lark_LKScheduler_unscheduleAllCallbacksWithMinPriority");
    // The same minimum goes to the scheduler and then to the wrapper tables, so that both drop the
    // same schedules. The tables can apply it because scheduling an update stores the priority on
    // the wrapper.
    scheduler->unscheduleAllWithMinPriority(minimum);
    JSScheduleWrapper::removeAllForMinPriority(scheduler, minimum);
    args.rval().setUndefined();
    return true;
}

namespace {

// pauseTarget and resumeTarget: every wrapper of the target.
bool forEachWrapper(JSContext* cx, unsigned argc, JS::Value* vp, const char* name,
                    void (lark::Scheduler::*operation)(void*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE_NAMED(lark::Scheduler, scheduler, cx, args, nullptr, name);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, name, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    for (JSScheduleWrapper* wrapper : jsb_schedule_wrappers_of(target)) {
        (scheduler->*operation)(wrapper);
    }
    args.rval().setUndefined();
    return true;
}

}  // namespace

bool js_lark_Scheduler_pauseTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return forEachWrapper(cx, argc, vp, "js_lark_Scheduler_pauseTarget", &lark::Scheduler::pauseTarget);
}

bool js_lark_Scheduler_resumeTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return forEachWrapper(cx, argc, vp, "js_lark_Scheduler_resumeTarget", &lark::Scheduler::resumeTarget);
}

bool js_lark_Scheduler_isTargetPaused(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Scheduler, scheduler, cx, args, nullptr, "js_lark_LKScheduler_isTargetPaused");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_Scheduler_isTargetPaused", argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    const JSScheduleWrapper::List wrappers = jsb_schedule_wrappers_of(target);
    // The empty test must come first, as front() needs an element; a target without wrappers
    // counts as not paused. The first wrapper answers for the target, so if one timer was
    // scheduled paused and another not, the result is that of whichever is listed first.
    args.rval().setBoolean(!wrappers.empty() && scheduler->isTargetPaused(wrappers.front()));
    return true;
}

namespace {

// `unschedule` and `unscheduleCallbackForTarget` are two script names for one function, so a
// change there affects both. The closing JS_FS_END must stay last, because the table carries no
// count.
const JSFunctionSpec kSchedulerFunctions[] = {
    JS_FN("resumeTarget", js_lark_Scheduler_resumeTarget, 1, kJsbEnumerable),
    JS_FN("pauseTarget", js_lark_Scheduler_pauseTarget, 1, kJsbEnumerable),
    JS_FN("scheduleUpdateForTarget", js_lark_Scheduler_scheduleUpdateForTarget, 1, kJsbEnumerable),
    JS_FN("unscheduleUpdate", js_lark_Scheduler_unscheduleUpdate, 1, kJsbEnumerable),
    JS_FN("schedule", js_lark_Scheduler_schedule, 2, kJsbEnumerable),
    JS_FN("scheduleCallbackForTarget", js_lark_Scheduler_scheduleCallbackForTarget, 2, kJsbEnumerable),
    JS_FN("unschedule", js_lark_Scheduler_unscheduleCallbackForTarget, 2, kJsbEnumerable),
    JS_FN("unscheduleCallbackForTarget", js_lark_Scheduler_unscheduleCallbackForTarget, 2, kJsbEnumerable),
    JS_FN("unscheduleAllForTarget", js_lark_Scheduler_unscheduleAllForTarget, 1, kJsbEnumerable),
    JS_FN("unscheduleAllCallbacks", js_lark_Scheduler_unscheduleAll, 1, kJsbEnumerable),
    JS_FN("unscheduleAllCallbacksWithMinPriority", js_lark_Scheduler_unscheduleAllCallbacksWithMinPriority, 1,
          kJsbEnumerable),
    JS_FN("isTargetPaused", js_lark_Scheduler_isTargetPaused, 1, kJsbEnumerable),
    JS_FS_END};

}  // namespace

void jsb_install_scheduler_functions(JSContext* cx, JS::HandleObject schedulerProto) {
    jsb_install_functions(cx, schedulerProto, kSchedulerFunctions);
}

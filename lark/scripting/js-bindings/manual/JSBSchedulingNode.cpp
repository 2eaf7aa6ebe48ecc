// The scheduling functions of the `Node` prototype. A node's wrappers hang
// from the node's script object (owner, `this` and target-table key) and
// are made paused while the node is not running; entering the scene resumes
// them, cleanup and the node's death cancel them.
#include <js/PropertySpec.h>

#include "lark/base/Scheduler.h"
#include "lark/scene/Node.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingBindings.h"
#include "lark/scripting/js-bindings/manual/JSBSchedulingSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// The node's timer wrapper for a function: the one it has, else a new one
// owned by the node's script object.
JSScheduleWrapper* timerWrapperFor(JSContext* cx, lark::Node* node, JS::HandleObject self,
                                   JS::HandleValue callback) {
    // Looked up by node object and function together, so scheduling the same function again on
    // this node hands the scheduler the same target pointer. A fresh wrapper each time would look
    // like an unrelated target.
    if (JSScheduleWrapper* found = jsb_find_schedule_wrapper(self, callback)) {
        return found;
    }
    JS::RootedValue owner(cx, JS::ObjectValue(*self));
    JSScheduleWrapper* wrapper = jsb_make_schedule_wrapper(cx, owner, self, callback);
    // js_lark_Node_unschedule recognises this node's wrapper by comparing getTarget() with the
    // node; without this call it would pass the wrapper over.
    wrapper->setTarget(node);
    return wrapper;
}

// scheduleUpdate and scheduleUpdateWithPriority: the node object's
// per-frame wrapper (calling its `update`) at the priority.
bool scheduleNodeUpdate(JSContext* cx, const JS::CallArgs& args, lark::Node* node, int32_t priority) {
    JS::RootedObject self(cx, &args.thisv().toObject());
    JS::RootedValue update(cx);
    // A failed read ends the call before a wrapper is made or anything reaches the scheduler.
    if (!jsb_read_update_function(cx, self, &update)) {
        return false;
    }
    // Searched with the function just read from the object, so a second call with the same
    // `update` reuses its wrapper and merely passes on the new priority.
    JSScheduleWrapper* wrapper = jsb_find_schedule_wrapper(self, update);
    if (wrapper == nullptr) {
        // Owned by nobody: the node's own life ends it (cleanup or death).
        wrapper = jsb_make_schedule_wrapper(cx, JS::NullHandleValue, self, update);
        wrapper->setTarget(node);
        // Marks the wrapper as a per-frame one; timerWrapperFor leaves this unset for the wrappers
        // it makes.
        wrapper->setUpdateSchedule(true);
    }
    // Set on a found wrapper as well as on a new one, so that the priority the wrapper holds
    // matches the one given to the scheduler two lines below.
    wrapper->setPriority(priority);
    wrapper->scheduledOn(node->getScheduler());
    node->getScheduler()->scheduleUpdate(wrapper, priority, !node->isRunning());
    args.rval().setUndefined();
    return true;
}

}  // namespace

// Takes (function [, interval [, repeat [, delay]]]). Arguments left out keep the defaults below:
// schedule(f, 0.5) runs with interval 0.5, repeat forever and delay 0, while schedule(f, 0.5, 2,
// 1) sets interval 0.5, repeat 2 and delay 1.
bool js_lark_Node_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_schedule");
    JSB_PRECONDITION2(node->getScheduler() != nullptr, cx, false, "js_lark_Node_schedule : no scheduler");
    // Has to come before args[0] is examined as the callback.
    if (argc == 0) {
        return jsb_no_matching_overload(cx, "js_lark_Node_schedule");
    }
    float interval = 0;
    uint32_t repeat = lark::kRepeatForever;
    float delay = 0;
    // Gathers the outcome of all the argument checks, so a bad argument is reported in one place
    // below and no wrapper is made for a refused call.
    bool ok = jsb_is_function(args[0]);
    if (argc >= 2) {
        ok &= jsb_seconds_argument(cx, args[1], &interval);
    }
    if (argc >= 3) {
        ok &= jsb_repeat_argument(cx, args[2], &repeat);
    }
    if (argc >= 4) {
        ok &= jsb_seconds_argument(cx, args[3], &delay);
    }
    JSB_CHECK_ARGUMENTS(ok, cx, "js_LKNode_schedule");
    JS::RootedObject self(cx, &args.thisv().toObject());
    JSScheduleWrapper* wrapper = timerWrapperFor(cx, node, self, args[0]);
    if (argc <= 4) {
        // Tells the wrapper which scheduler it is on, since the Scheduler prototype's bulk
        // removals pick wrappers by scheduler.
        wrapper->scheduledOn(node->getScheduler());
        node->getScheduler()->schedule(jsb_schedule_selector(), wrapper, interval, repeat, delay,
                                       !node->isRunning());
    }
    args.rval().setUndefined();
    return true;
}

// A timer with a single firing, built on the same wrapper lookup as js_lark_Node_schedule. A
// function scheduled both ways on one node therefore shares one wrapper, and the scheduler gets
// the same selector and target from both calls.
bool js_lark_Node_scheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_scheduleOnce");
    JSB_PRECONDITION2(node->getScheduler() != nullptr, cx, false, "js_lark_Node_scheduleOnce : no scheduler");
    if (argc == 0) {
        return jsb_no_matching_overload(cx, "js_lark_Node_scheduleOnce");
    }
    float delay = 0;
    bool ok = jsb_is_function(args[0]);
    if (argc >= 2) {
        ok &= jsb_seconds_argument(cx, args[1], &delay);
    }
    JSB_CHECK_ARGUMENTS(ok, cx, "js_LKNode_scheduleOnce");
    JS::RootedObject self(cx, &args.thisv().toObject());
    JSScheduleWrapper* wrapper = timerWrapperFor(cx, node, self, args[0]);
    wrapper->scheduledOn(node->getScheduler());
    // Interval 0 and repeat 0 leave the delay as the one timing that counts: scheduleOnce(f, 2)
    // passes 0, 0 and 2, and scheduleOnce(f) passes a delay of 0.
    node->getScheduler()->schedule(jsb_schedule_selector(), wrapper, 0.0f, 0, delay, !node->isRunning());
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_scheduleUpdate");
    JSB_PRECONDITION2(node->getScheduler() != nullptr, cx, false,
                      "js_lark_Node_scheduleUpdate : no scheduler");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_scheduleUpdate", argc, 0);
    }
    // Same path as scheduleUpdateWithPriority(0), so calling one after the other with an unchanged
    // `update` works on one wrapper.
    return scheduleNodeUpdate(cx, args, node, 0);
}

bool js_lark_Node_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_scheduleUpdateWithPriority");
    JSB_PRECONDITION2(node->getScheduler() != nullptr, cx, false,
                      "js_lark_Node_scheduleUpdateWithPriority : no scheduler");
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_scheduleUpdateWithPriority", argc, 1);
    }
    int32_t priority = 0;
    // The priority is converted before scheduleNodeUpdate reads `update`, so a bad number leaves
    // an existing per-frame schedule as it was.
    JSB_CHECK_ARGUMENTS(jsval_to_int32(cx, args[0], &priority), cx,
                        "js_lark_LKNode_scheduleUpdateWithPriority");
    return scheduleNodeUpdate(cx, args, node, priority);
}

bool js_lark_Node_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_unscheduleUpdate");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_unscheduleUpdate", argc, 0);
    }
    // Two removals are needed: this one is for the node itself, while the script's `update` is
    // known to the scheduler under the wrapper's pointer and is taken off below.
    node->unscheduleUpdate();
    JS::RootedObject self(cx, &args.thisv().toObject());
    if (JSScheduleWrapper* wrapper = jsb_find_update_wrapper(self)) {
        // The scheduler may be null here, unlike in the scheduling functions; the wrapper still
        // leaves the table. When there is one, its entry goes first, because it was handed the
        // bare wrapper pointer.
        if (lark::Scheduler* scheduler = node->getScheduler()) {
            scheduler->unscheduleUpdate(wrapper);
        }
        JSScheduleWrapper::removeWrapperForTargetObject(self, wrapper);
    }
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_unschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_unschedule");
    // Set ahead of the early returns below, so that each of them yields undefined.
    args.rval().setUndefined();
    // Another argument count is quietly ignored here, where unscheduleUpdate and
    // unscheduleAllCallbacks raise an error.
    if (argc != 1) {
        return true;
    }
    // The table is keyed by function alone, so the list can hold wrappers of other nodes that
    // scheduled the same function. No list means the function has no wrapper at all.
    const JSScheduleWrapper::List* list = JSScheduleWrapper::findInCallbackTable(args[0]);
    if (list == nullptr) {
        return true;
    }
    for (JSScheduleWrapper* wrapper : *list) {
        // Picks this node's wrapper out of that list. If nodes A and B both scheduled f,
        // A.unschedule(f) leaves B's timer running.
        if (wrapper->getTarget() == node) {
            if (lark::Scheduler* scheduler = node->getScheduler()) {
                scheduler->unschedule(jsb_schedule_selector(), wrapper);
            }
            JS::RootedObject self(cx, &args.thisv().toObject());
            JSScheduleWrapper::removeWrapperForTargetObject(self, wrapper);
            // The removal may change the very list being walked, so the loop must not go on.
            // Stopping loses nothing, as the functions above look for an existing wrapper before
            // they make one for a node and function.
            break;
        }
    }
    return true;
}

bool js_lark_Node_unscheduleAllCallbacks(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_unscheduleAllCallbacks");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_unscheduleAllCallbacks", argc, 0);
    }
    // Covers what is scheduled for the node itself; the script timers are filed under their
    // wrappers and need the loop below.
    node->unscheduleAllCallbacks();
    JS::RootedObject self(cx, &args.thisv().toObject());
    if (lark::Scheduler* scheduler = node->getScheduler()) {
        // Each wrapper is a scheduler target of its own, so clearing the node's timers takes one
        // call per wrapper. This runs before the table is emptied, since the table is how the
        // wrappers are found.
        for (JSScheduleWrapper* wrapper : jsb_schedule_wrappers_of(self)) {
            scheduler->unscheduleAllForTarget(wrapper);
        }
    }
    // Outside the scheduler test, so the tables are emptied even for a node that has no scheduler.
    JSScheduleWrapper::removeAllForTargetObject(self);
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_pause(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_pause");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_pause", argc, 0);
    }
    JS::RootedObject self(cx, &args.thisv().toObject());
    // The scheduler knows script timers by their wrappers and not by the node, so they are paused
    // one by one in addition to node->pause(). The tables stay as they are, which is what lets
    // resume find the same wrappers again.
    if (lark::Scheduler* scheduler = node->getScheduler()) {
        for (JSScheduleWrapper* wrapper : jsb_schedule_wrappers_of(self)) {
            scheduler->pauseTarget(wrapper);
        }
    }
    node->pause();
    args.rval().setUndefined();
    return true;
}

bool js_lark_Node_resume(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::Node, node, cx, args, nullptr, "js_lark_Node_resume");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, "js_lark_Node_resume", argc, 0);
    }
    JS::RootedObject self(cx, &args.thisv().toObject());
    // Mirror of js_lark_Node_pause: the same wrappers, then the node. A wrapper added between the
    // two calls is resumed too, as the list is looked up afresh.
    if (lark::Scheduler* scheduler = node->getScheduler()) {
        for (JSScheduleWrapper* wrapper : jsb_schedule_wrappers_of(self)) {
            scheduler->resumeTarget(wrapper);
        }
    }
    node->resume();
    args.rval().setUndefined();
    return true;
}

namespace {

// The number in each row is the `length` a script sees on the function and is not enforced:
// `schedule` shows 1 yet reads up to four arguments. Argument counts are checked inside the
// functions. The closing JS_FS_END marks the end of the table and must stay last.
const JSFunctionSpec kNodeScheduling[] = {
    JS_FN("schedule", js_lark_Node_schedule, 1, kJsbEnumerable),
    JS_FN("scheduleOnce", js_lark_Node_scheduleOnce, 1, kJsbEnumerable),
    JS_FN("scheduleUpdateWithPriority", js_lark_Node_scheduleUpdateWithPriority, 1, kJsbEnumerable),
    JS_FN("unscheduleUpdate", js_lark_Node_unscheduleUpdate, 0, kJsbEnumerable),
    JS_FN("scheduleUpdate", js_lark_Node_scheduleUpdate, 0, kJsbEnumerable),
    JS_FN("unschedule", js_lark_Node_unschedule, 1, kJsbEnumerable),
    JS_FN("unscheduleAllCallbacks", js_lark_Node_unscheduleAllCallbacks, 0, kJsbEnumerable),
    JS_FS_END};

// A table apart from kNodeScheduling, so that these two can be installed at a different step of
// building the prototype.
const JSFunctionSpec kNodePause[] = {JS_FN("pause", js_lark_Node_pause, 0, kJsbEnumerable),
                                     JS_FN("resume", js_lark_Node_resume, 0, kJsbEnumerable), JS_FS_END};

}  // namespace

void jsb_install_node_scheduling_functions(JSContext* cx, JS::HandleObject nodeProto) {
    jsb_install_functions(cx, nodeProto, kNodeScheduling);
}

void jsb_install_node_pause_functions(JSContext* cx, JS::HandleObject nodeProto) {
    jsb_install_functions(cx, nodeProto, kNodePause);
}

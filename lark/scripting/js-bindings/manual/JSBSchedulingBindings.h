// Timers and per-frame updates made by scripts: `schedule`, `scheduleOnce`,
// `scheduleUpdate` and their removal, `pause` and `resume` on the `Node`
// prototype; the target-based and keyed forms on the `Scheduler` prototype.
//
// A JSScheduleWrapper stands between the scheduler and each script function:
// it is the scheduler's target, and the two schedule tables (by function,
// by target object) find it again for unscheduling, pausing and the node's
// life-cycle events. Keyed schedules take no wrapper; their target is a
// stable native key for the script object. Main thread only.
#pragma once

#include <jsapi.h>

// The `Node` functions, enumerable and permanent, on the node prototype.
void jsb_install_node_scheduling_functions(JSContext* cx, JS::HandleObject nodeProto);
// The node's `pause` and `resume`, installed after the position setters.
void jsb_install_node_pause_functions(JSContext* cx, JS::HandleObject nodeProto);
// The `Scheduler` functions, enumerable and permanent.
void jsb_install_scheduler_functions(JSContext* cx, JS::HandleObject schedulerProto);

bool js_lark_Node_schedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_scheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_unschedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_unscheduleAllCallbacks(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_pause(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Node_resume(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_lark_Scheduler_scheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_schedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_scheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_unscheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_unscheduleAllForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_unscheduleAll(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_unscheduleAllCallbacksWithMinPriority(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_pauseTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_resumeTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_lark_Scheduler_isTargetPaused(JSContext* cx, unsigned argc, JS::Value* vp);

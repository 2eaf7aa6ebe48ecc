// Script schedules: a JSScheduleWrapper is the scheduler's target for one
// script function scheduled on a node (or a plain script object), and two
// tables find the wrappers by callback function and by target object.
//
// The tables are keyed by script objects that collections move: they are
// GCHashMaps with MovableCellHasher, traced by the host while they exist
// and emptied before the engine's context goes. Each list retains its
// wrappers, so a wrapper normally carries one count from each table. Node
// life-cycle events resume, pause and cancel a node's script schedules
// through these tables.
//
// The scheduler does not own its targets, so a wrapper keeps (retains) every
// scheduler it is handed to and leaves all of them when it dies: whatever
// empties the tables (another scheduler's unscheduleAll, the death of its
// node), no scheduler calls a freed wrapper. Main thread only.
#pragma once

#include <jsapi.h>

#include <vector>

#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"

namespace lark {
class Scheduler;
}

class JSScheduleWrapper : public JSCallbackWrapper {
public:
    using List = std::vector<JSScheduleWrapper*>;

    JSScheduleWrapper() = default;
    explicit JSScheduleWrapper(JS::HandleValue owner) : JSCallbackWrapper(owner) {}
    ~JSScheduleWrapper() override;
    JSScheduleWrapper(const JSScheduleWrapper&) = delete;
    JSScheduleWrapper& operator=(const JSScheduleWrapper&) = delete;

    // Called by every binding that hands the wrapper to a scheduler: the
    // wrapper holds the scheduler until it dies and leaves it then.
    void scheduledOn(lark::Scheduler* scheduler);

    // The timer callback: calls the function with its `this` and the time
    // step, unless the function was cancelled (no longer in the callback
    // table) or the function or `this` is missing. In a script turn the
    // watchdog stopped, the call is refused and the firing put off on the
    // timer's scheduler: it does not use up a repeat (nor a scheduleOnce's
    // one call) and comes at the timer's next step, in the next turn.
    void scheduleFunc(float dt);
    // The per-frame callback: this.update(dt) on the callback `this`.
    void update(float dt);

    void setTarget(lark::Ref* target) { _nativeTarget = target; }
    lark::Ref* getTarget() const { return _nativeTarget; }
    void setScriptTarget(JS::HandleObject target);
    JSObject* getScriptTarget() const;
    void setPriority(int priority) { _priority = priority; }
    int getPriority() const { return _priority; }
    void setUpdateSchedule(bool isUpdate) { _isUpdateSchedule = isUpdate; }
    bool isUpdateSchedule() const { return _isUpdateSchedule; }

    // The tables. A wrapper added twice is listed twice; removal takes
    // every occurrence and releases once per occurrence.
    static void addToCallbackTable(JS::HandleValue callback, JSScheduleWrapper* wrapper);
    static const List* findInCallbackTable(JS::HandleValue callback);
    static void addToTargetTable(JS::HandleObject target, JSScheduleWrapper* wrapper);
    static const List* findInTargetTable(JS::HandleObject target);
    static void clearTables();
    // The wrappers a scheduler's unscheduleAll left with nothing to do: those
    // it was given and those never scheduled. Wrappers of other schedulers
    // stay, and scheduled.
    static void removeAllScheduledOn(lark::Scheduler* scheduler);
    // The same, except per-frame updates below the minimum priority.
    static void removeAllForMinPriority(lark::Scheduler* scheduler, int minPriority);
    static void removeAllForTargetObject(JS::HandleObject target);
    static void removeWrapperForTargetObject(JS::HandleObject target, JSScheduleWrapper* wrapper);

    // Node and component events: resume, pause and cancel, in the
    // schedulers it was handed to, every wrapper whose target is the script
    // object.
    static void resumeSchedulesOf(JSObject* target);
    static void pauseSchedulesOf(JSObject* target);
    static void cancelSchedulesOf(JSObject* target);

private:
    // Whether the scheduler's unscheduling leaves the wrapper unscheduled.
    bool leftFor(const lark::Scheduler* scheduler) const;

    std::vector<lark::Scheduler*> _schedulers;
    lark::Ref* _nativeTarget = nullptr;
    JSBPersistentValue _scriptTarget;
    int _priority = 0;
    bool _isUpdateSchedule = false;
};

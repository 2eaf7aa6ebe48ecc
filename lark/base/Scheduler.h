// The scheduler: all time-based work of the engine, on the main thread.
//
// Per target (any object pointer) it keeps at most one per-frame update with
// a priority (lower runs first; 0 has its own list with constant-time
// append) and any number of timers. The director calls update() once per
// unpaused frame. Registrations may be added and removed from inside the
// callbacks that update() runs: removals of per-frame entries are deferred
// to the end of the walk, and a timer or target removed while it runs is
// kept alive ("salvaged") until its step returns.
//
// performFunctionInMainThread() is the only operation other threads may
// call: it queues a function that the next update() runs on the main
// thread, in queue order.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Timer.h"
#include "lark/base/Vector.h"

namespace lark {

// A timer registered by a script under a handler id. Kept for the scripting
// style that registers timers by id; the entry owns one reference to its
// timer.
class SchedulerScriptHandlerEntry : public Ref {
public:
    SchedulerScriptHandlerEntry(uint32_t entryId, Timer* timer, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    uint32_t getEntryId() const { return _entryId; }
    Timer* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }
    void markForDeletion() { _markedForDeletion = true; }

private:
    uint32_t _entryId;
    Timer* _timer;
    bool _paused;
    bool _markedForDeletion = false;
};

class Scheduler : public Ref {
public:
    // Priority of the action manager's update: before every other one.
    static constexpr int32_t kPrioritySystem = INT32_MIN;

    Scheduler();
    ~Scheduler() override;

    // Multiplies every time step; 1 by default.
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One frame: per-frame updates by priority, timers, then the functions
    // queued from other threads. Called again from inside one of its own
    // callbacks, it refuses with a log line: the frame's walk is under way.
    void update(float dt);

    // Keyed timer. Scheduling a key the target already has only changes
    // that timer's interval. Repeat r fires r + 1 times (kRepeatForever:
    // until unscheduled); a positive delay postpones the first firing. A
    // target that already has timers keeps its paused state.
    void schedule(const SchedulerFunc& callback, void* target, float interval, uint32_t repeat, float delay,
                  bool paused, const std::string& key);
    // Member-function timer; the same rules, matched by selector.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                  bool paused);
    // Member-function timer repeating forever without delay.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    // Per-frame call of target->update(dt).
    template <class T>
    void scheduleUpdate(T* target, int32_t priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }

    // Per-frame callback; a target has at most one. Registering again at the
    // same priority, or from inside update(), keeps the entry and its first
    // callback and only sets its paused flag; a new priority outside
    // update() moves the target, with the new callback.
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int32_t priority, bool paused);

    // Removing what is not registered does nothing; so do a null target, an
    // empty key and a null selector.
    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unscheduleUpdate(void* target);
    // Every timer and the per-frame update of the target.
    void unscheduleAllForTarget(void* target);
    // Every timer, the per-frame updates of targets with timers (whatever
    // their priority) and every other per-frame update at or above the
    // minimum priority.
    void unscheduleAllWithMinPriority(int32_t minPriority);
    void unscheduleAll();
    void unscheduleScriptEntry(uint32_t entryId);

    bool isScheduled(const std::string& key, const void* target) const;

    // From inside a timer's callback: when the timer firing now is one of
    // the target's, that firing did not do its work and is owed
    // (Timer::putOffFiring); false when no timer of the target is firing.
    bool putOffFiringOf(const void* target);

    // Pausing affects both the timers and the per-frame update of a target.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Any thread. The function runs on the main thread during the next
    // update(), after the timers, in the order of queueing; functions
    // queued while the queue is being run wait for the following update().
    void performFunctionInMainThread(std::function<void()> function);

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

private:
    struct UpdateEntry;
    struct TimerElement;

    struct UpdateList {
        UpdateEntry* head = nullptr;
        UpdateEntry* tail = nullptr;
    };

    struct UpdateHashEntry {
        UpdateList* list;
        UpdateEntry* entry;
    };

    void appendIn(UpdateList& list, const SchedulerFunc& callback, void* target, int32_t priority,
                  bool paused);
    void priorityIn(UpdateList& list, const SchedulerFunc& callback, void* target, int32_t priority,
                    bool paused);
    void removeUpdateEntry(UpdateEntry* entry);
    void runUpdateList(const UpdateList& list, float dt);
    void purgeMarkedEntries(UpdateList& list);

    TimerElement* findTimerElement(const void* target) const;
    TimerElement* findOrCreateTimerElement(void* target, bool paused);
    void removeTimerAt(TimerElement* element, std::size_t index);
    void removeTimerElement(TimerElement* element);
    void runTimers(float dt);

    void runFunctionsToPerform();

    float _timeScale = 1.0f;

    UpdateList _updatesNegList;
    UpdateList _updates0List;
    UpdateList _updatesPosList;
    std::unordered_map<const void*, UpdateHashEntry> _hashForUpdates;

    // Timer elements in order of insertion, found by target.
    std::unordered_map<const void*, TimerElement*> _hashForTimers;
    TimerElement* _timersHead = nullptr;
    TimerElement* _timersTail = nullptr;

    TimerElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    bool _updating = false;

    Vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;

    // The cross-thread queue. The flag lets update() skip the lock when
    // nothing is queued without reading the vector unguarded; the spare
    // vector keeps its capacity from frame to frame.
    std::vector<std::function<void()>> _functionsToPerform;
    std::vector<std::function<void()>> _functionsSpare;
    std::atomic<bool> _hasFunctionsToPerform{false};
    std::mutex _performMutex;
};

}  // namespace lark

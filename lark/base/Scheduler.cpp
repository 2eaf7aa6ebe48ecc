/*
 * Runs each frame's work in a fixed order: per-frame callbacks from the negative, zero and
 * positive priority lists, timers target by target, script timers, then queued functions.
 * Per-frame entries and timer elements each sit in a linked list, which gives the running order,
 * and in a hash keyed by target, which gives lookup, so the two must change together. Callbacks
 * may register and remove while the lists are walked: update() locks the per-frame entries and
 * runTimers() records the current target and timer, so the removal methods can postpone destroying
 * what is still in use.
 */
#include "lark/base/Scheduler.h"

#include <utility>

#include "lark/base/Log.h"

namespace lark {

namespace {
constexpr std::size_t kTimersPerTargetCapacity = 10;
constexpr std::size_t kScriptHandlerEntriesCapacity = 20;
constexpr std::size_t kFunctionsToPerformCapacity = 30;
}  // namespace

struct Scheduler::UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    SchedulerFunc callback;
    void* target = nullptr;
    int32_t priority = 0;
    bool paused = false;
    // Set in place of deletion while update() holds the lock; the entry is skipped from then on
    // and deleted by the purge unless schedulePerFrame() takes it back.
    bool markedForDeletion = false;
};

// The timers of one target and the state of the walk over them. Losing its last timer ends the
// element, at once or after its walk.
struct Scheduler::TimerElement {
    TimerElement* prev = nullptr;
    TimerElement* next = nullptr;
    Vector<Timer*> timers;
    void* target = nullptr;
    // Index of the timer update() is running; unscheduling below it moves
    // it down so that the walk does not skip the next timer.
    int32_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    // True once the running timer has its extra reference, so a second removal cannot retain it
    // again against the single release in runTimers().
    bool currentTimerSalvaged = false;
    bool paused = false;
};

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(uint32_t entryId, Timer* timer, bool paused)
    : _entryId(entryId), _timer(timer), _paused(paused) {
    if (_timer != nullptr) {
        _timer->retain();
    }
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() {
    if (_timer != nullptr) {
        _timer->release();
    }
}

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(kScriptHandlerEntriesCapacity);
    _functionsToPerform.reserve(kFunctionsToPerformCapacity);
    _functionsSpare.reserve(kFunctionsToPerformCapacity);
}

Scheduler::~Scheduler() {
    // Entries and elements are raw allocations that nothing else deletes. unscheduleAll() passes
    // INT32_MIN, which takes in all three lists.
    unscheduleAll();
    // Functions still queued are dropped with the vectors, never called.
}

// ---------------------------------------------------------------------------
// Per-frame updates

void Scheduler::appendIn(UpdateList& list, const SchedulerFunc& callback, void* target, int32_t priority,
                         bool paused) {
    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    entry->prev = list.tail;
    if (list.tail != nullptr) {
        list.tail->next = entry;
    } else {
        list.head = entry;
    }
    list.tail = entry;

    // Keeping the list with the entry lets removeUpdateEntry() repair the right head and tail
    // without consulting the priority.
    _hashForUpdates[target] = UpdateHashEntry{&list, entry};
}

// Keeps priorities ascending and equal ones in order of registration: with 1, 3, 3, 5 in the list,
// a new 3 goes just before the 5. When no entry is higher, appendIn() takes over, so the code
// below never moves the tail.
void Scheduler::priorityIn(UpdateList& list, const SchedulerFunc& callback, void* target, int32_t priority,
                           bool paused) {
    UpdateEntry* before = list.head;
    while (before != nullptr && before->priority <= priority) {
        before = before->next;
    }
    if (before == nullptr) {
        appendIn(list, callback, target, priority, paused);
        return;
    }

    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    entry->next = before;
    entry->prev = before->prev;
    if (before->prev != nullptr) {
        before->prev->next = entry;
    } else {
        list.head = entry;
    }
    before->prev = entry;

    _hashForUpdates[target] = UpdateHashEntry{&list, entry};
}

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int32_t priority, bool paused) {
    if (target == nullptr) {
        log("Scheduler::schedulePerFrame: the target is null");
        return;
    }

    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        UpdateEntry* entry = found->second.entry;
        // While update() walks the lists the entry cannot move; it stays
        // where it is with its first callback.
        if (entry->priority == priority || _updateHashLocked) {
            // Takes back a removal asked for earlier in the same update(), so a target unscheduled
            // and scheduled again stays registered.
            entry->markedForDeletion = false;
            entry->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(_updates0List, callback, target, priority, paused);
    } else if (priority < 0) {
        priorityIn(_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(_updatesPosList, callback, target, priority, paused);
    }
}

// Deletes at once, whatever the lock says, so no walk may still need the entry; the purge relies
// on this while the lock is set.
void Scheduler::removeUpdateEntry(UpdateEntry* entry) {
    auto found = _hashForUpdates.find(entry->target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    UpdateList* list = found->second.list;
    if (entry->prev != nullptr) {
        entry->prev->next = entry->next;
    } else {
        list->head = entry->next;
    }
    if (entry->next != nullptr) {
        entry->next->prev = entry->prev;
    } else {
        list->tail = entry->prev;
    }
    _hashForUpdates.erase(found);
    delete entry;
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) {
        return;
    }
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    UpdateEntry* entry = found->second.entry;
    // runUpdateList() may be running this entry or hold it as its next one, so during update() it
    // is only marked.
    if (_updateHashLocked) {
        entry->markedForDeletion = true;
    } else {
        removeUpdateEntry(entry);
    }
}

// ---------------------------------------------------------------------------
// Timers

Scheduler::TimerElement* Scheduler::findTimerElement(const void* target) const {
    auto found = _hashForTimers.find(target);
    return found == _hashForTimers.end() ? nullptr : found->second;
}

Scheduler::TimerElement* Scheduler::findOrCreateTimerElement(void* target, bool paused) {
    TimerElement* element = findTimerElement(target);
    if (element != nullptr) {
        return element;
    }
    element = new TimerElement();
    element->target = target;
    element->paused = paused;
    element->timers.reserve(kTimersPerTargetCapacity);

    // Elements join at the tail, so a target given its first timer by a timer callback is still
    // reached in the same walk.
    element->prev = _timersTail;
    if (_timersTail != nullptr) {
        _timersTail->next = element;
    } else {
        _timersHead = element;
    }
    _timersTail = element;
    _hashForTimers.emplace(target, element);
    return element;
}

void Scheduler::schedule(const SchedulerFunc& callback, void* target, float interval, uint32_t repeat,
                         float delay, bool paused, const std::string& key) {
    if (target == nullptr || key.empty()) {
        log("Scheduler::schedule: a timer needs a target and a key");
        return;
    }

    TimerElement* element = findOrCreateTimerElement(target, paused);
    // Keyed and selector timers share the vector; the cast lets only keyed ones match. On a match
    // the callback, repeat and delay passed in are dropped.
    for (Timer* timer : element->timers) {
        auto* keyed = dynamic_cast<TimerTargetCallback*>(timer);
        if (keyed != nullptr && keyed->getKey() == key) {
            keyed->setInterval(interval);
            return;
        }
    }

    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    element->timers.pushBack(timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, uint32_t repeat, float delay,
                         bool paused) {
    if (target == nullptr || selector == nullptr) {
        log("Scheduler::schedule: a timer needs a target and a selector");
        return;
    }

    TimerElement* element = findOrCreateTimerElement(target, paused);
    for (Timer* timer : element->timers) {
        auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(timer);
        if (selectorTimer != nullptr && selectorTimer->getSelector() == selector) {
            selectorTimer->setInterval(interval);
            return;
        }
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    element->timers.pushBack(timer);
    timer->release();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

// The element may be deleted before this returns, so callers must leave their loop and not touch
// it again.
void Scheduler::removeTimerAt(TimerElement* element, std::size_t index) {
    Timer* timer = element->timers.at(index);
    timer->setAborted();
    // The running timer must outlive its own step; update() drops this
    // extra reference once the step has returned.
    if (timer == element->currentTimer && !element->currentTimerSalvaged) {
        timer->retain();
        element->currentTimerSalvaged = true;
    }
    element->timers.erase(index);
    // With A, B, C and B running at index 1, removing A or B leaves 0, and the loop's increment
    // then gives 1, where C now sits; removing C changes nothing. Removing a running first timer
    // leaves -1, so the index must be signed.
    if (element->timerIndex >= static_cast<int32_t>(index)) {
        --element->timerIndex;
    }

    if (element->timers.empty()) {
        // runTimers() still reads this element after the step, so deletion waits until the
        // target's walk is over.
        if (element == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerElement(element);
        }
    }
}

// Callers empty the timers first, so none is dropped here without being aborted.
void Scheduler::removeTimerElement(TimerElement* element) {
    if (element->prev != nullptr) {
        element->prev->next = element->next;
    } else {
        _timersHead = element->next;
    }
    if (element->next != nullptr) {
        element->next->prev = element->prev;
    } else {
        _timersTail = element->prev;
    }
    _hashForTimers.erase(element->target);
    delete element;
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (target == nullptr || key.empty()) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    if (element == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < element->timers.size(); ++i) {
        auto* keyed = dynamic_cast<TimerTargetCallback*>(element->timers.at(i));
        if (keyed != nullptr && keyed->getKey() == key) {
            removeTimerAt(element, i);
            return;
        }
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (target == nullptr || selector == nullptr) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    if (element == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < element->timers.size(); ++i) {
        auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(element->timers.at(i));
        if (selectorTimer != nullptr && selectorTimer->getSelector() == selector) {
            removeTimerAt(element, i);
            return;
        }
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    if (target == nullptr || key.empty()) {
        return false;
    }
    TimerElement* element = findTimerElement(target);
    if (element == nullptr) {
        return false;
    }
    for (Timer* timer : element->timers) {
        auto* keyed = dynamic_cast<TimerTargetCallback*>(timer);
        if (keyed != nullptr && keyed->getKey() == key) {
            return true;
        }
    }
    return false;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    if (element != nullptr) {
        // clear() below drops the vector's references, so the running timer needs one of its own.
        // One that was removed earlier in its step already has it.
        if (element->currentTimer != nullptr && !element->currentTimerSalvaged &&
            element->timers.contains(element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        // Done before clear(), which may destroy these timers.
        for (Timer* timer : element->timers) {
            timer->setAborted();
        }
        element->timers.clear();
        if (element == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            removeTimerElement(element);
        }
    }
    unscheduleUpdate(target);
}

// Reads each next pointer first because a removal can free the node. A minimum of 5 searches only
// the positive list and 0 adds the zero list; -3 searches all three and, in the negative one,
// removes -2 but not -7.
void Scheduler::unscheduleAllWithMinPriority(int32_t minPriority) {
    for (TimerElement* element = _timersHead; element != nullptr;) {
        TimerElement* next = element->next;
        unscheduleAllForTarget(element->target);
        element = next;
    }

    auto unscheduleFrom = [this](UpdateList& list, int32_t minimum) {
        for (UpdateEntry* entry = list.head; entry != nullptr;) {
            UpdateEntry* next = entry->next;
            if (entry->priority >= minimum) {
                unscheduleUpdate(entry->target);
            }
            entry = next;
        }
    };
    if (minPriority < 0) {
        unscheduleFrom(_updatesNegList, minPriority);
    }
    if (minPriority <= 0) {
        unscheduleFrom(_updates0List, minPriority);
    }
    unscheduleFrom(_updatesPosList, minPriority);

    _scriptHandlerEntries.clear();
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(kPrioritySystem);
}

void Scheduler::unscheduleScriptEntry(uint32_t entryId) {
    for (std::size_t i = _scriptHandlerEntries.size(); i-- > 0;) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->getEntryId() == entryId) {
            // Only marked, because update() may be walking the vector, even inside this entry's
            // own timer; the walk erases it on its next visit.
            entry->markForDeletion();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Pausing

void Scheduler::pauseTarget(void* target) {
    if (TimerElement* element = findTimerElement(target)) {
        element->paused = true;
    }
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        found->second.entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target) {
    if (TimerElement* element = findTimerElement(target)) {
        element->paused = false;
    }
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        found->second.entry->paused = false;
    }
}

bool Scheduler::isTargetPaused(void* target) const {
    // The two flags can differ, since schedulePerFrame() sets only its own; the timers' flag
    // answers whenever the target has timers.
    if (TimerElement* element = findTimerElement(target)) {
        return element->paused;
    }
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        return found->second.entry->paused;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Cross-thread queue

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
    _hasFunctionsToPerform.store(true, std::memory_order_release);
}

void Scheduler::runFunctionsToPerform() {
    if (!_hasFunctionsToPerform.load(std::memory_order_acquire)) {
        return;
    }
    // Swapped out under the lock and run after unlocking, so a function
    // that queues another never blocks; what it queues runs next frame.
    std::vector<std::function<void()>> functions;
    // The empty spare becomes the new queue in the swap below, so two buffers trade places and
    // their capacity is reused.
    functions.swap(_functionsSpare);
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
        // Cleared under the same lock as the swap; otherwise a function queued between the two
        // would wait behind a false flag until another one was queued.
        _hasFunctionsToPerform.store(false, std::memory_order_relaxed);
    }
    for (std::function<void()>& function : functions) {
        function();
    }
    functions.clear();
    _functionsSpare.swap(functions);
}

// ---------------------------------------------------------------------------
// Frame

void Scheduler::runUpdateList(const UpdateList& list, float dt) {
    for (UpdateEntry* entry = list.head; entry != nullptr;) {
        // Read before the call, so an entry added behind the last one while that runs waits for
        // the next frame.
        UpdateEntry* next = entry->next;
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
        entry = next;
    }
}

void Scheduler::purgeMarkedEntries(UpdateList& list) {
    for (UpdateEntry* entry = list.head; entry != nullptr;) {
        UpdateEntry* next = entry->next;
        if (entry->markedForDeletion) {
            removeUpdateEntry(entry);
        }
        entry = next;
    }
}

// Also works after the firing timer has been removed in its own callback, since the timer and its
// element are both kept until the step returns.
bool Scheduler::putOffFiringOf(const void* target) {
    if (_currentTarget == nullptr || _currentTarget->target != target ||
        _currentTarget->currentTimer == nullptr) {
        return false;
    }
    _currentTarget->currentTimer->putOffFiring();
    return true;
}

void Scheduler::runTimers(float dt) {
    for (TimerElement* element = _timersHead; element != nullptr;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The size is read again on each pass, so a timer a callback adds to this target is
            // stepped in this same walk.
            for (element->timerIndex = 0; element->timerIndex < static_cast<int32_t>(element->timers.size());
                 ++element->timerIndex) {
                Timer* timer = element->timers.at(static_cast<std::size_t>(element->timerIndex));
                element->currentTimer = timer;
                element->currentTimerSalvaged = false;

                timer->update(dt);

                if (element->currentTimerSalvaged) {
                    element->currentTimerSalvaged = false;
                    // Possibly the last reference, so the timer must not be used after this.
                    timer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        // Read before a salvaged element is removed; elements removed or
        // added by the callbacks have already relinked the list.
        TimerElement* next = element->next;
        // The flag alone is not enough: a callback may remove the target's last timer and schedule
        // another, which reuses this element.
        if (_currentTargetSalvaged && element->timers.empty()) {
            removeTimerElement(element);
        }
        element = next;
    }
}

void Scheduler::update(float dt) {
    if (_updating) {
        log("Scheduler::update: called from inside its own update; refused");
        return;
    }
    _updating = true;
    // Spans the timers too, and is lifted before the script timers and queued functions, whose
    // removals of per-frame entries therefore act at once.
    _updateHashLocked = true;
    if (_timeScale != 1.0f) {
        // Scaled once for callbacks, timers and script timers alike: a step of 0.02 at scale 0.5
        // reaches them as 0.01.
        dt *= _timeScale;
    }

    runUpdateList(_updatesNegList, dt);
    runUpdateList(_updates0List, dt);
    runUpdateList(_updatesPosList, dt);

    runTimers(dt);

    purgeMarkedEntries(_updatesNegList);
    purgeMarkedEntries(_updates0List);
    purgeMarkedEntries(_updatesPosList);

    _updateHashLocked = false;
    // No element counts as running from here on, so removing a target's last timer deletes its
    // element directly.
    _currentTarget = nullptr;

    // Goes from the back so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = _scriptHandlerEntries.size(); i-- > 0;) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries.at(i);
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(i);
        } else if (!entry->isPaused() && entry->getTimer() != nullptr) {
            entry->getTimer()->update(dt);
        }
    }

    runFunctionsToPerform();
    // Cleared last, so a queued function that calls update() is refused as well.
    _updating = false;
}

}  // namespace lark

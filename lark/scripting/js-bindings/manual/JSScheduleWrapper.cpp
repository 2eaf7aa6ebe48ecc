/*
 * Runs script functions as scheduler callbacks and keeps the two lookup tables through which they
 * are found and cancelled. A wrapper is handed to a scheduler, notes that scheduler in scheduledOn
 * and is listed in the tables; each listing holds one count, and when the last count goes the
 * destructor takes the wrapper out of its schedulers. The tables are shared static state, made on
 * first use under a live script context together with the teardown that empties them and the hooks
 * that bring node events here. scheduleFunc looks its function up in the callback table before
 * calling it, so a removed listing also stops a late timer call.
 */
#include "lark/scripting/js-bindings/manual/JSScheduleWrapper.h"

#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>

#include <algorithm>
#include <memory>

#include "lark/base/Scheduler.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

// The lists are native pointers with nothing for the collector to trace, so the map gets a policy
// that ignores them; its keys are still traced.
template <>
struct JS::GCPolicy<JSScheduleWrapper::List*> : public JS::IgnoreGCPolicy<JSScheduleWrapper::List*> {};

namespace {

using Map = JS::GCHashMap<JS::Heap<JSObject*>, JSScheduleWrapper::List*,
                          js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;

// The two tables of one engine context, rooted (keys move with their
// objects) and emptied before the context goes.
struct Tables {
    JSContext* cx;
    JS::PersistentRooted<Map> byCallback;
    JS::PersistentRooted<Map> byTarget;

    explicit Tables(JSContext* context) : cx(context), byCallback(context), byTarget(context) {}
};

// Null until the first table use under a live context, and null again after that context's
// teardown.
std::unique_ptr<Tables> s_tables;

// Gives back one count per entry, so a wrapper listed twice is released twice, matching the retain
// that addTo took for each entry.
void releaseAll(JSScheduleWrapper::List* list) {
    for (JSScheduleWrapper* wrapper : *list) {
        wrapper->release();
    }
    delete list;
}

void clearMap(Map& map) {
    // Entries are removed through the enumeration, since removing from the map directly would
    // invalidate the walk.
    for (Map::Enum e(map); !e.empty(); e.popFront()) {
        releaseAll(e.front().value());
        e.removeFront();
    }
}

// The tables of the live host's context, made on first use.
Tables* tables() {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr) {
        return nullptr;
    }
    if (s_tables != nullptr && s_tables->cx == cx) {
        return s_tables.get();
    }
    s_tables = std::make_unique<Tables>(cx);
    // Emptying comes before the reset because the maps hold plain pointers: dropping the maps
    // would free neither the lists nor the counts on the wrappers. The reset must come before the
    // context goes, as a PersistentRooted may not outlive it.
    host->addContextTeardown([] {
        JSScheduleWrapper::clearTables();
        s_tables.reset();
    });
    host->setScheduleHooks({JSScheduleWrapper::resumeSchedulesOf, JSScheduleWrapper::pauseSchedulesOf,
                            JSScheduleWrapper::cancelSchedulesOf});
    host->setNativeDeathHook(JSScheduleWrapper::cancelSchedulesOf);
    return s_tables.get();
}

void addTo(Map& map, JSObject* key, JSScheduleWrapper* wrapper) {
    Map::AddPtr found = map.lookupForAdd(key);
    if (!found) {
        auto* list = new JSScheduleWrapper::List();
        // A failed add leaves the wrapper unlisted and its count untouched. After a successful
        // one, found points at the new entry, so the lines below serve new and existing keys
        // alike.
        if (!map.add(found, key, list)) {
            delete list;
            return;
        }
    }
    wrapper->retain();
    found->value()->push_back(wrapper);
}

const JSScheduleWrapper::List* findIn(Map& map, JSObject* key) {
    Map::Ptr found = key != nullptr ? map.lookup(key) : Map::Ptr();
    return found ? found->value() : nullptr;
}

// Takes every occurrence of the wrapper out of a list, releasing each.
bool eraseFrom(JSScheduleWrapper::List& list, JSScheduleWrapper* wrapper) {
    // Counted before the removal, since std::remove leaves unspecified values past the new end.
    // The releases follow the erase: the last may destroy the wrapper, and by then the list no
    // longer names it.
    const auto occurrences = std::count(list.begin(), list.end(), wrapper);
    if (occurrences == 0) {
        return false;
    }
    list.erase(std::remove(list.begin(), list.end(), wrapper), list.end());
    for (long i = 0; i < occurrences; ++i) {
        wrapper->release();
    }
    return true;
}

}  // namespace

JSScheduleWrapper::~JSScheduleWrapper() {
    for (lark::Scheduler* scheduler : _schedulers) {
        // Unscheduling comes before the release, which may destroy a scheduler that has no other
        // holder.
        scheduler->unscheduleAllForTarget(this);
        scheduler->release();
    }
}

void JSScheduleWrapper::scheduledOn(lark::Scheduler* scheduler) {
    if (scheduler == nullptr) {
        return;
    }
    // One retain per scheduler, however often the wrapper is handed to it, pairs with the
    // destructor's one release.
    if (std::find(_schedulers.begin(), _schedulers.end(), scheduler) != _schedulers.end()) {
        return;
    }
    scheduler->retain();
    _schedulers.push_back(scheduler);
}

// --- calls ---------------------------------------------------------------------------

void JSScheduleWrapper::scheduleFunc(float dt) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host != nullptr && host->refusedInStoppedTurn()) {
        // Only the stopped turn's own firings are lost to the stop. Of the
        // schedulers it was handed to, only the one firing it now has it
        // as its current target.
        for (lark::Scheduler* scheduler : _schedulers) {
            if (scheduler->putOffFiringOf(this)) {
                break;
            }
        }
        return;
    }
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue function(cx, callbackFunction());
    JS::RootedValue thisValue(cx, callbackThis());
    // A cancelled function has no entry in the callback table, so a firing that still arrives ends
    // here without calling script.
    if (function.isNullOrUndefined() || thisValue.isNullOrUndefined() ||
        findInCallbackTable(function) == nullptr) {
        return;
    }
    JS::RootedValueArray<1> args(cx);
    args[0].setDouble(dt);
    JS::RootedValue ignored(cx);
    callFunctionWith(thisValue, args, &ignored);
}

void JSScheduleWrapper::update(float dt) {
    // Reading the target's `update` may run a getter that lets this wrapper
    // go: the entry is open before anything is read.
    const JSBHostRealm entered("a scheduled update");
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedValue thisValue(cx, callbackThis());
    JS::RootedValueArray<1> args(cx);
    args[0].setDouble(dt);
    host->callFunctionOfOwner(thisValue, "update", args, registeredAt());
}

void JSScheduleWrapper::setScriptTarget(JS::HandleObject target) {
    // A null target is stored as script null, which getScriptTarget turns back into nullptr.
    _scriptTarget.set(JS::ObjectOrNullValue(target));
}

JSObject* JSScheduleWrapper::getScriptTarget() const {
    const JS::Value target = _scriptTarget.get();
    return target.isObject() ? &target.toObject() : nullptr;
}

// --- tables ----------------------------------------------------------------------------

void JSScheduleWrapper::addToCallbackTable(JS::HandleValue callback, JSScheduleWrapper* wrapper) {
    Tables* t = tables();
    // A callback that is not an object cannot be a key; it is ignored without an error, as is a
    // null wrapper.
    if (t != nullptr && callback.isObject() && wrapper != nullptr) {
        addTo(t->byCallback.get(), &callback.toObject(), wrapper);
    }
}

const JSScheduleWrapper::List* JSScheduleWrapper::findInCallbackTable(JS::HandleValue callback) {
    Tables* t = tables();
    return t != nullptr && callback.isObject() ? findIn(t->byCallback.get(), &callback.toObject()) : nullptr;
}

void JSScheduleWrapper::addToTargetTable(JS::HandleObject target, JSScheduleWrapper* wrapper) {
    Tables* t = tables();
    if (t != nullptr && target != nullptr && wrapper != nullptr) {
        addTo(t->byTarget.get(), target, wrapper);
    }
}

const JSScheduleWrapper::List* JSScheduleWrapper::findInTargetTable(JS::HandleObject target) {
    Tables* t = tables();
    return t != nullptr ? findIn(t->byTarget.get(), target) : nullptr;
}

void JSScheduleWrapper::clearTables() {
    // Reads s_tables directly, since tables() could build new tables just to have them emptied.
    if (s_tables == nullptr) {
        return;
    }
    clearMap(s_tables->byCallback.get());
    clearMap(s_tables->byTarget.get());
}

void JSScheduleWrapper::removeAllScheduledOn(lark::Scheduler* scheduler) {
    // As the scheduler's unscheduleAll is its unscheduling from the lowest
    // priority up.
    removeAllForMinPriority(scheduler, lark::Scheduler::kPrioritySystem);
}

// True also for a wrapper that was never handed to a scheduler: no scheduler will fire it, so it
// need not stay listed.
bool JSScheduleWrapper::leftFor(const lark::Scheduler* scheduler) const {
    return _schedulers.empty() ||
           std::find(_schedulers.begin(), _schedulers.end(), scheduler) != _schedulers.end();
}

// Puts the same test to both tables, so a wrapper listed in both leaves both or stays in both.
// With minPriority 5, an update schedule of priority 4 stays and one of 5 goes, while a timer goes
// whatever its priority.
void JSScheduleWrapper::removeAllForMinPriority(lark::Scheduler* scheduler, int minPriority) {
    Tables* t = tables();
    if (t == nullptr) {
        return;
    }
    for (Map* map : {&t->byCallback.get(), &t->byTarget.get()}) {
        for (Map::Enum e(*map); !e.empty(); e.popFront()) {
            List& list = *e.front().value();
            // Gathered first and erased afterwards, because eraseFrom changes the list being
            // walked. One mention per wrapper is enough, as eraseFrom takes its repeats too.
            List doomed;
            for (JSScheduleWrapper* wrapper : list) {
                const bool keep = wrapper->isUpdateSchedule() && wrapper->getPriority() < minPriority;
                if (!keep && wrapper->leftFor(scheduler) &&
                    std::find(doomed.begin(), doomed.end(), wrapper) == doomed.end()) {
                    doomed.push_back(wrapper);
                }
            }
            for (JSScheduleWrapper* wrapper : doomed) {
                eraseFrom(list, wrapper);
            }
            // An emptied list goes together with its key: scheduleFunc takes the mere presence of
            // a key to mean that the function is still scheduled.
            if (list.empty()) {
                delete &list;
                e.removeFront();
            }
        }
    }
}

// The target's list keeps its counts until the end, so the wrappers stay alive while the callback
// lists are searched for them. A wrapper with one count from each table goes from 2 to 1 in the
// walk and to 0 in releaseAll, where its destructor unschedules it.
void JSScheduleWrapper::removeAllForTargetObject(JS::HandleObject target) {
    Tables* t = tables();
    if (t == nullptr || target == nullptr) {
        return;
    }
    Map::Ptr found = t->byTarget.get().lookup(target);
    if (!found) {
        return;
    }
    // Taken out before the remove, which invalidates found.
    List* targetList = found->value();
    t->byTarget.get().remove(found);
    for (Map::Enum e(t->byCallback.get()); !e.empty(); e.popFront()) {
        List& list = *e.front().value();
        for (JSScheduleWrapper* wrapper : *targetList) {
            eraseFrom(list, wrapper);
        }
        if (list.empty()) {
            delete &list;
            e.removeFront();
        }
    }
    releaseAll(targetList);
}

void JSScheduleWrapper::removeWrapperForTargetObject(JS::HandleObject target, JSScheduleWrapper* wrapper) {
    Tables* t = tables();
    if (t == nullptr || target == nullptr || wrapper == nullptr) {
        return;
    }
    // The wrapper may die with its last occurrence: keep it for the walk.
    wrapper->retain();
    if (Map::Ptr found = t->byTarget.get().lookup(target)) {
        List* list = found->value();
        eraseFrom(*list, wrapper);
        if (list->empty()) {
            t->byTarget.get().remove(found);
            delete list;
        }
    }
    // The callback is not passed in, so the lists are searched for the wrapper. The walk ends at
    // the first list that held it, which relies on a wrapper being listed under a single callback.
    for (Map::Enum e(t->byCallback.get()); !e.empty(); e.popFront()) {
        List& list = *e.front().value();
        if (eraseFrom(list, wrapper)) {
            if (list.empty()) {
                delete &list;
                e.removeFront();
            }
            break;
        }
    }
    // With one count from each table, the retain made 3, the two erasures brought it to 1, and
    // this release reaches 0 and runs the destructor.
    wrapper->release();
}

// --- node events ----------------------------------------------------------------------

void JSScheduleWrapper::resumeSchedulesOf(JSObject* target) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedObject rooted(host->getGlobalContext(), target);
    if (const List* list = findInTargetTable(rooted)) {
        // Walks a copy, so a change to the table's list during the calls does not disturb the
        // iteration.
        for (JSScheduleWrapper* wrapper : List(*list)) {
            for (lark::Scheduler* scheduler : wrapper->_schedulers) {
                scheduler->resumeTarget(wrapper);
            }
        }
    }
}

void JSScheduleWrapper::pauseSchedulesOf(JSObject* target) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedObject rooted(host->getGlobalContext(), target);
    if (const List* list = findInTargetTable(rooted)) {
        for (JSScheduleWrapper* wrapper : List(*list)) {
            for (lark::Scheduler* scheduler : wrapper->_schedulers) {
                scheduler->pauseTarget(wrapper);
            }
        }
    }
}

// Unschedules first and empties the tables last, because the removal may destroy the wrappers the
// loop reads. A wrapper that something else still holds is left unscheduled all the same.
void JSScheduleWrapper::cancelSchedulesOf(JSObject* target) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JS::RootedObject rooted(host->getGlobalContext(), target);
    if (const List* list = findInTargetTable(rooted)) {
        for (JSScheduleWrapper* wrapper : List(*list)) {
            for (lark::Scheduler* scheduler : wrapper->_schedulers) {
                scheduler->unscheduleAllForTarget(wrapper);
            }
        }
        removeAllForTargetObject(rooted);
    }
}

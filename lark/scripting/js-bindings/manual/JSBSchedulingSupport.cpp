/*
 * Converts scheduling arguments, searches and fills the wrapper lists of script objects, and keeps
 * one table per engine context that maps a script object to its native key. acquire() shares a
 * live key or makes one, while find() only looks. The table refers to keys weakly, so their
 * holders decide how long they live, and the destructor of a key takes its entry out. Both lookups
 * go through keyTable(), which builds the table on first use and has the host drop it at context
 * teardown.
 */
#include "lark/scripting/js-bindings/manual/JSBSchedulingSupport.h"

#include <js/Conversions.h>
#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>

#include <cmath>

#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The raw pointer identifies the entry from inside the key's destructor, when the weak pointer has
// already expired and can no longer be locked.
struct KeyEntry {
    ScriptTargetKey* raw;
    std::weak_ptr<ScriptTargetKey> weak;
};

}  // namespace

// Entries hold no collector-managed pointers, so tracing the map has to visit only its object
// keys.
template <>
struct JS::GCPolicy<KeyEntry*> : public JS::IgnoreGCPolicy<KeyEntry*> {};

namespace {

using KeyMap = JS::GCHashMap<JS::Heap<JSObject*>, KeyEntry*, js::MovableCellHasher<JS::Heap<JSObject*>>,
                             js::SystemAllocPolicy>;

// The keys of one engine context, emptied before the context goes. Keys
// outliving it (held by callbacks the scheduler still has) find no table.
struct KeyTable {
    JSContext* cx;
    JS::PersistentRooted<KeyMap> map;

    explicit KeyTable(JSContext* context) : cx(context), map(context) {}

    ~KeyTable() {
        // The map stores bare pointers, so each entry is deleted here. The keys themselves belong
        // to their holders and are left alone.
        for (KeyMap::Enum e(map.get()); !e.empty(); e.popFront()) {
            delete e.front().value();
            e.removeFront();
        }
    }
};

std::unique_ptr<KeyTable> s_keys;

KeyTable* keyTable() {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    if (cx == nullptr) {
        return nullptr;
    }
    // A table is bound to the context it was rooted in, so a different global context gets a new
    // table and its own teardown hook.
    if (s_keys == nullptr || s_keys->cx != cx) {
        s_keys = std::make_unique<KeyTable>(cx);
        host->addContextTeardown([] { s_keys.reset(); });
    }
    return s_keys.get();
}

bool sameFunction(const JS::Value& a, const JS::Value& b) {
    if (a.isObject() && b.isObject()) {
        return &a.toObject() == &b.toObject();
    }
    // Two undefined values match, which finds wrappers made without a function. Null matches
    // nothing, not even another null.
    return a.isUndefined() && b.isUndefined();
}

}  // namespace

JSScheduleWrapper::List jsb_schedule_wrappers_of(JS::HandleObject target) {
    const JSScheduleWrapper::List* list =
        target != nullptr ? JSScheduleWrapper::findInTargetTable(target) : nullptr;
    return list != nullptr ? *list : JSScheduleWrapper::List();
}

bool jsb_seconds_argument(JSContext* cx, JS::HandleValue value, float* seconds) {
    double number = 0;
    // Only NaN is refused here: infinities and negative numbers pass through to the caller.
    if (!jsb_to_number(cx, value, &number) || std::isnan(number)) {
        return false;
    }
    *seconds = static_cast<float>(number);
    return true;
}

bool jsb_repeat_argument(JSContext* cx, JS::HandleValue value, uint32_t* repeat) {
    return jsval_to_unsigned32(cx, value, repeat);
}

JSScheduleWrapper* jsb_find_schedule_wrapper(JS::HandleObject target, JS::HandleValue function) {
    const JSScheduleWrapper::List* list = JSScheduleWrapper::findInTargetTable(target);
    if (list == nullptr) {
        return nullptr;
    }
    for (JSScheduleWrapper* wrapper : *list) {
        if (sameFunction(wrapper->callbackFunction(), function)) {
            return wrapper;
        }
    }
    return nullptr;
}

JSScheduleWrapper* jsb_find_update_wrapper(JS::HandleObject target) {
    const JSScheduleWrapper::List* list = JSScheduleWrapper::findInTargetTable(target);
    if (list == nullptr) {
        return nullptr;
    }
    for (JSScheduleWrapper* wrapper : *list) {
        if (wrapper->isUpdateSchedule()) {
            return wrapper;
        }
    }
    return nullptr;
}

JSScheduleWrapper* jsb_make_schedule_wrapper(JSContext* cx, JS::HandleValue owner, JS::HandleObject target,
                                             JS::HandleValue function) {
    auto* wrapper = owner.isUndefined() ? new JSScheduleWrapper() : new JSScheduleWrapper(owner);
    wrapper->autorelease();
    // The target is dereferenced here, so callers must pass a non-null object.
    JS::RootedValue thisValue(cx, JS::ObjectValue(*target));
    wrapper->setCallbackThis(thisValue);
    wrapper->setCallbackFunction(function);
    JSScheduleWrapper::addToCallbackTable(function, wrapper);
    JSScheduleWrapper::addToTargetTable(target, wrapper);
    return wrapper;
}

bool jsb_read_update_function(JSContext* cx, JS::HandleObject target, JS::MutableHandleValue function) {
    // Cleared first, so an object without the property yields success with undefined rather than a
    // stale value.
    function.setUndefined();
    bool hasUpdate = false;
    if (!JS_HasProperty(cx, target, "update", &hasUpdate)) {
        return false;
    }
    return !hasUpdate || JS_GetProperty(cx, target, "update", function);
}

// --- ScriptTargetKey ------------------------------------------------------------------

ScriptTargetKey::~ScriptTargetKey() {
    if (s_keys == nullptr) {
        return;
    }
    // The key does not know its script object, so the entry is found by a linear scan on the raw
    // pointer.
    for (KeyMap::Enum e(s_keys->map.get()); !e.empty(); e.popFront()) {
        if (e.front().value()->raw == this) {
            delete e.front().value();
            e.removeFront();
            return;
        }
    }
}

std::shared_ptr<ScriptTargetKey> ScriptTargetKey::acquire(JS::HandleObject object) {
    KeyTable* table = keyTable();
    if (table == nullptr || object == nullptr) {
        return nullptr;
    }
    // The position found here is reused by add() below, so nothing in between may change the map.
    KeyMap::AddPtr found = table->map.get().lookupForAdd(object);
    if (found) {
        if (std::shared_ptr<ScriptTargetKey> key = found->value()->weak.lock()) {
            return key;
        }
    }
    std::shared_ptr<ScriptTargetKey> key(new ScriptTargetKey());
    // An entry whose key has expired is refilled in place. Its raw pointer then names the new key,
    // so the old key's destructor cannot remove it.
    if (found) {
        found->value()->raw = key.get();
        found->value()->weak = key;
        return key;
    }
    auto* entry = new KeyEntry{key.get(), key};
    if (!table->map.get().add(found, object, entry)) {
        delete entry;
        return nullptr;
    }
    return key;
}

ScriptTargetKey* ScriptTargetKey::find(JS::HandleObject object) {
    KeyTable* table = keyTable();
    if (table == nullptr || object == nullptr) {
        return nullptr;
    }
    KeyMap::Ptr found = table->map.get().lookup(object);
    // The raw pointer is handed out only while the weak one is live, otherwise it could dangle.
    return found && !found->value()->weak.expired() ? found->value()->raw : nullptr;
}

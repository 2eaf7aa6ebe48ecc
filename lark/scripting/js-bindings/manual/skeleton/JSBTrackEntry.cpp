/*
 * Gives each native track entry one script object, found again through the proxy records, and
 * rewrites its plain values on every conversion. Registration has to come first, since conversions
 * answer null while the type class is unknown. The two accessors resolve `this` to its entry and
 * send the neighbour through the same conversion, so a script walking the chain gets each object
 * refreshed as it reaches it. When an entry is disposed of, the observer erases its record; the
 * accessors then find no entry and answer null.
 */
#include "lark/scripting/js-bindings/manual/skeleton/JSBTrackEntry.h"

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeletonRecords.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/SkeletonAnimation.h"

namespace {

constexpr const char* kTrackEntryType = "skel::skTrackEntry";

// An object whose entry is gone has no neighbours (null); `this` of another
// kind is an error scripts can catch, never a failure that ends them.
bool trackEntryNeighbour(JSContext* cx, unsigned argc, JS::Value* vp, bool next) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kTrackEntryType) : nullptr;
    // The class is compared before the pointer is looked up, because a null pointer below is read
    // as an entry that is gone, not as a wrong `this`.
    if (!args.thisv().isObject() || typeClass == nullptr ||
        JS::GetClass(&args.thisv().toObject()) != typeClass->jsclass) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object");
        return false;
    }
    auto* entry = static_cast<skel::skTrackEntry*>(jsb_this_native_pointer(args, kTrackEntryType));
    if (entry == nullptr) {
        args.rval().setNull();
        return true;
    }
    skel::skTrackEntry* neighbour = next ? entry->next : entry->previous;
    // The conversion also rewrites the neighbour's numbers and animation, so values read during a
    // walk date from each step, not from its start.
    args.rval().set(neighbour != nullptr ? jsb_track_entry_object(cx, neighbour) : JS::NullValue());
    return true;
}

bool js_skel_TrackEntry_getNext(JSContext* cx, unsigned argc, JS::Value* vp) {
    return trackEntryNeighbour(cx, argc, vp, true);
}

bool js_skel_TrackEntry_getPrevious(JSContext* cx, unsigned argc, JS::Value* vp) {
    return trackEntryNeighbour(cx, argc, vp, false);
}

const JSPropertySpec kTrackEntryProperties[] = {
    JS_PSG("previous", js_skel_TrackEntry_getPrevious, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_PSG("next", js_skel_TrackEntry_getNext, JSPROP_ENUMERATE | JSPROP_PERMANENT), JS_PS_END};

bool setTrackEntryNumber(JSContext* cx, JS::HandleObject object, const char* name, float value) {
    JS::RootedValue number(cx, JS::NumberValue(value));
    // An assignment rather than a definition, so a setter on the object or its prototype runs here
    // and can execute arbitrary script.
    return JS_SetProperty(cx, object, name, number);
}

}  // namespace

bool jsb_register_track_entry_class(JSContext* cx, JS::HandleObject global) {
    JSBClassSpec spec;
    spec.name = "TrackEntry";
    spec.typeName = kTrackEntryType;
    spec.isRef = false;
    spec.properties = kTrackEntryProperties;
    JS::RootedObject noParent(cx);
    if (jsb_register_class(cx, global, nullptr, spec, noParent) == nullptr) {
        return false;
    }
    // Set only after the class exists, so a failed registration leaves the observer as it was.
    skel::SkeletonAnimation::setTrackEntryDisposalObserver(jsb_forget_track_entry);
    return true;
}

void jsb_forget_track_entry(skel::skTrackEntry* entry) {
    // The pointer serves only as a lookup key here; an entry that was never converted has no
    // record and is passed over.
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(entry)) {
        jsb_erase_proxy(proxy);
    }
}

JS::Value jsb_track_entry_object(JSContext* cx, skel::skTrackEntry* entry) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass(kTrackEntryType) : nullptr;
    if (entry == nullptr || typeClass == nullptr) {
        return JS::NullValue();
    }
    JS::RootedObject object(cx);
    JSNativeProxy* proxy = jsb_find_proxy_by_native(entry);
    // A record can be present with its object already collected. Such a record is erased before a
    // new object is bound, which keeps one record per entry.
    if (proxy != nullptr && proxy->jsobj != nullptr) {
        object = proxy->jsobj;
    } else {
        if (proxy != nullptr) {
            // Its object was collected: the record goes with it.
            jsb_erase_proxy(proxy);
        }
        object = jsb_new_script_object(cx, typeClass);
        if (object == nullptr || jsb_bind_proxy(entry, object) == nullptr) {
            return JS::NullValue();
        }
    }
    // Read before any assignment: a setter a script defined may let the
    // entry go.
    const float numbers[] = {entry->delay,     entry->time,    entry->lastTime,   entry->endTime,
                             entry->timeScale, entry->mixTime, entry->mixDuration};
    // Paired with the numbers by index, so both arrays must keep the same order and length: index
    // 4 writes entry->timeScale as "timeScale".
    const char* const names[] = {"delay",     "time",    "lastTime",   "endTime",
                                 "timeScale", "mixTime", "mixDuration"};
    // Converted ahead of the first assignment for the same reason as the numbers, and rooted
    // because the assignments can trigger a collection.
    JS::RootedValue animation(cx, skel::skanimation_to_jsval(cx, entry->animation));
    for (size_t i = 0; i < sizeof(numbers) / sizeof(numbers[0]); ++i) {
        if (!setTrackEntryNumber(cx, object, names[i], numbers[i])) {
            return JS::NullValue();
        }
    }
    // A failed assignment answers null, though the properties set before it keep their new values.
    return JS_SetProperty(cx, object, "animation", animation) ? JS::ObjectValue(*object) : JS::NullValue();
}

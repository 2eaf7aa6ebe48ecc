// One script object per native object: the record that ties them, the two
// lookups, the create flavours every binding uses, and finalize hooks.
//
// The collector moves objects, so no raw JSObject* is kept across a
// collection: a record holds its script object in JS::Heap fields the host
// traces (strongly while the record is rooted, weakly otherwise), the
// script-side lookup is a GCHashMap keyed by JS::Heap with MovableCellHasher
// (swept and updated after every collection), and objects of bound classes
// carry their native in reserved slot 0 and their record in slot 1 (both
// PrivateValues, cleared whenever the record goes while the object lives).
//
// A rooted record keeps its script object alive while the native lives;
// when the native dies the host unroots it and drops the record. An unrooted
// script object that is collected drops its record; when it carries a
// RefFinalizeHook its native is released then. Main thread only.
#pragma once

#include <js/GCHashTable.h>
#include <js/Object.h>
#include <jsapi.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class JSBPersistentValue;

namespace lark {
class Ref;
}

struct JSNativeProxy {
    void* native = nullptr;
    // The rooted script object; null once unrooted.
    JS::Heap<JSObject*> obj;
    // The bound script object, held weakly; null once it was collected.
    JS::Heap<JSObject*> jsobj;
    // Set by a RefFinalizeHook: collecting the script object releases the
    // native Ref.
    bool releasesNativeWhenCollected = false;
    // Retains a script made with `retain` and has not released yet: a
    // script may release only those, never the engine's own ownerships.
    unsigned scriptRetains = 0;
    // Debug name of the root (a class name).
    std::string rootName;
    // What the native holds, as told to the collector for the script object
    // (JS::AddAssociatedMemory): given back when the record goes.
    size_t associatedBytes = 0;
};

struct JSTypeClass {
    const JSClass* jsclass = nullptr;
    JS::PersistentRootedObject proto;
    JS::PersistentRootedObject parentProto;

    explicit JSTypeClass(JSContext* cx) : proto(cx), parentProto(cx) {}
};

// The maps and roots of every record. Owned by the host, torn down before
// its context.
class ProxyRegistry {
public:
    explicit ProxyRegistry(JSContext* cx);
    ~ProxyRegistry();

    JSNativeProxy* findByNative(void* native) const;
    JSNativeProxy* findByScriptObject(JSObject* object) const;
    JSNativeProxy* bind(void* native, JS::HandleObject object);
    // Drops the record from both maps and frees it; the root goes with it.
    void erase(JSNativeProxy* proxy);
    void root(JSNativeProxy* proxy, const std::string& name);
    void unroot(JSNativeProxy* proxy);
    // Tells the collector what the record's native Ref holds, so that it
    // collects script objects in proportion to what they keep: a fixed
    // share for the object and its fields, and the pixels of a texture or
    // a picture. Once per record.
    void reportNativeSize(JSNativeProxy* proxy, lark::Ref* native);
    // Every record goes (the engine's release), and the references the
    // scripts still held with them.
    void removeAll();
    std::size_t size() const { return _byNative.size(); }
    // Every record with its native, for a walk that may change the maps.
    std::vector<std::pair<void*, JSNativeProxy*>> snapshot() const {
        return std::vector<std::pair<void*, JSNativeProxy*>>(_byNative.begin(), _byNative.end());
    }

    // Finalize hooks keyed by their owner script object; the first hook of
    // an owner stays.
    void registerFinalizeHook(JS::HandleObject owner, bool isRef);
    bool hasFinalizeHook(JSObject* owner) const;

    // Values native holders keep alive (JSBPersistentValue): traced while
    // held, emptied when the registry goes with its context.
    void hold(JSBPersistentValue* value) { _held.insert(value); }
    void letGo(JSBPersistentValue* value) { _held.erase(value); }

    // Objects of bound classes carry their native in reserved slot 0.
    bool isBoundClass(const JSClass* jsClass) const;

private:
    using ScriptMap = JS::GCHashMap<JS::Heap<JSObject*>, JSNativeProxy*,
                                    js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;
    using HookMap = JS::GCHashMap<JS::Heap<JSObject*>, bool, js::MovableCellHasher<JS::Heap<JSObject*>>,
                                  js::SystemAllocPolicy>;

    static void traceRoots(JSTracer* trc, void* data);
    static void sweepWeak(JSTracer* trc, void* data);
    void setNativeSlots(JSObject* object, JSNativeProxy* proxy);
    // Gives back what reportNativeSize told about the record, for its
    // script object (alive, or being swept).
    static void forgetNativeSize(JSNativeProxy* proxy, JSObject* object);
    void releaseCollectedNative(JSNativeProxy* proxy);

    JSContext* _cx;
    std::unordered_map<void*, JSNativeProxy*> _byNative;
    ScriptMap _byScript;
    HookMap _hooks;
    std::unordered_set<JSBPersistentValue*> _held;
};

// --- lookups and removal ----------------------------------------------------
JSNativeProxy* jsb_find_proxy_by_native(void* native);
JSNativeProxy* jsb_find_proxy_by_script_object(JSObject* object);
JSNativeProxy* jsb_bind_proxy(void* native, JS::HandleObject object);
void jsb_erase_proxy(JSNativeProxy* proxy);
void jsb_erase_proxy_pair(JSNativeProxy* nativeSide, JSNativeProxy* scriptSide);
void jsb_unbind_native(JSContext* cx, void* native);
// The bound native of a script object, or null.
void* jsb_native_of(JSObject* object);
// The same for an object known to be of a bound class (jsb_is_bound_class):
// the native sits in its first slot while bound. For hot calls.
inline void* jsb_bound_native_of(JSObject* object) {
    const JS::Value& slot = JS::GetReservedSlot(object, 0);
    return slot.isDouble() ? slot.toPrivate() : nullptr;
}

// --- create flavours ----------------------------------------------------------
// Each returns the script object (null when it could not be made).
JSObject* jsb_new_script_object(JSContext* cx, const JSTypeClass* typeClass);
JSObject* jsb_create_script_object_for_new_ref(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                               const char* debugName);
void jsb_adopt_new_ref(JSContext* cx, JSNativeProxy* proxy, lark::Ref* native, const char* debugName);
JSObject* jsb_create_script_object_for_ref(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                           const char* debugName);
JSObject* jsb_get_or_create_script_object(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                          const char* debugName);
JSObject* jsb_wrap_native_for_callback(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                       const char* debugName = nullptr);
JSObject* jsb_create_hooked_script_object(JSContext* cx, void* native, const JSTypeClass* typeClass,
                                          const char* debugName);
void jsb_rebind_script_object(JSContext* cx, JS::HandleObject object, JSNativeProxy* oldProxy,
                              void* oldNative, lark::Ref* newNative, const char* debugName);

// The type class of a native Ref by its dynamic type, falling back to the
// given declared type name; null when neither is registered.
JSTypeClass* jsb_type_class_of(lark::Ref* native, const char* declaredTypeName = "");
// The dynamic (demangled) type name of a native Ref, for debug names.
std::string jsb_dynamic_type_name(const lark::Ref* native);
// A JSClass record for an exposed native class: the given name, two
// reserved slots, default hooks; kept for the process.
const JSClass* jsb_new_bound_class(const char* name);
bool jsb_is_bound_class(const JSClass* jsClass);

// --- finalize hooks -------------------------------------------------------------
void jsb_attach_finalize_hook(JSContext* cx, JS::HandleObject owner, bool isRef);
// Installs jsb.RefFinalizeHook and jsb.ObjFinalizeHook.
bool jsb_register_finalize_hook_classes(JSContext* cx, JS::HandleObject jsbObject);

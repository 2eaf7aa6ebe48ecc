/*
 * Ties native objects to their script objects, one record per pair, found by the native's pointer,
 * by a reserved slot for bound classes or by a map for other objects. A record's `jsobj` is weak,
 * while `obj`, when set, keeps the object alive. Two collector callbacks trace those roots and the
 * held values, and drop the records of objects that died. The free functions reach the registry
 * through ScriptingCore; the create functions make an object, bind it and root it, and report the
 * size of a lark::Ref. Finalize hooks decide whether a collected object also gives back its
 * native.
 */
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

#include <cxxabi.h>
#include <js/MemoryFunctions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>

#include <cstdlib>
#include <deque>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scripting/js-bindings/manual/JSBPersistentValue.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// Null when there is no host; the free functions below then do nothing or return null, so they can
// be called outside the host's lifetime.
ProxyRegistry* registry() {
    ScriptingCore* host = ScriptingCore::getInstance();
    return host != nullptr ? host->proxyRegistry() : nullptr;
}

}  // namespace

// --- ProxyRegistry ---------------------------------------------------------------

ProxyRegistry::ProxyRegistry(JSContext* cx) : _cx(cx) {
    // The engine keeps `this` for both callbacks, so the registry must stay at one address and
    // take both back in its destructor.
    JS_AddExtraGCRootsTracer(cx, &ProxyRegistry::traceRoots, this);
    JS_AddWeakPointerZonesCallback(cx, &ProxyRegistry::sweepWeak, this);
}

ProxyRegistry::~ProxyRegistry() {
    // The held values are not owned here: each is told to detach, none is deleted.
    for (JSBPersistentValue* value : _held) {
        value->detach();
    }
    _held.clear();
    // The callbacks stay registered until the maps are empty, so a collection during the teardown
    // still traces and updates what is left.
    removeAll();
    _hooks.clear();
    JS_RemoveWeakPointerZonesCallback(_cx, &ProxyRegistry::sweepWeak);
    JS_RemoveExtraGCRootsTracer(_cx, &ProxyRegistry::traceRoots, this);
}

JSNativeProxy* ProxyRegistry::findByNative(void* native) const {
    auto found = _byNative.find(native);
    return found == _byNative.end() ? nullptr : found->second;
}

JSNativeProxy* ProxyRegistry::findByScriptObject(JSObject* object) const {
    if (object == nullptr) {
        return nullptr;
    }
    // Objects of bound classes carry their record: no lookup at all. Every
    // path that frees a record of a live object clears the slots first.
    if (isBoundClass(JS::GetClass(object))) {
        const JS::Value& slot = JS::GetReservedSlot(object, 1);
        // A private pointer is stored in a slot as a double, and an unbound object's slot holds
        // undefined, so this test tells the two apart.
        return slot.isDouble() ? static_cast<JSNativeProxy*>(slot.toPrivate()) : nullptr;
    }
    // Script-made objects (subclasses' `this`) go through the movable map.
    ScriptMap::Ptr found = _byScript.lookup(object);
    return found ? found->value() : nullptr;
}

// Makes the one record for this pair and drops older records of either side. Null when an argument
// is null or the script map cannot grow; in the second case the older records are already gone.
// The new record is not rooted: that takes a call of root().
JSNativeProxy* ProxyRegistry::bind(void* native, JS::HandleObject object) {
    if (native == nullptr || object == nullptr) {
        return nullptr;
    }
    // The script object moves to the new native; the native's old object (a
    // caller outside the one-record rule) loses its binding rather than
    // leaving a record that nothing can reach.
    if (JSNativeProxy* previous = findByScriptObject(object)) {
        // If A is bound to N1 and B to N2, bind(N2, A) erases A's record here and B's below,
        // leaving N1 and B unbound.
        erase(previous);
    }
    if (JSNativeProxy* previous = findByNative(native)) {
        erase(previous);
    }
    auto* proxy = new JSNativeProxy();
    proxy->native = native;
    proxy->jsobj = object;
    if (!_byScript.put(object, proxy)) {
        delete proxy;
        return nullptr;
    }
    // Written only after the script map took the record, so a failure leaves no entry pointing to
    // a deleted record.
    _byNative[native] = proxy;
    // A hook may be registered before its owner is bound, and it outlives a rebind, so each new
    // record takes its setting from the hook map. registerFinalizeHook covers the other order.
    if (HookMap::Ptr hook = _hooks.lookup(object)) {
        proxy->releasesNativeWhenCollected = hook->value();
    }
    setNativeSlots(object, proxy);
    return proxy;
}

// Takes the record out of both maps and deletes it, which also ends its root. The native is not
// released, and the caller's pointer is dead afterwards.
void ProxyRegistry::erase(JSNativeProxy* proxy) {
    if (proxy == nullptr) {
        return;
    }
    auto byNative = _byNative.find(proxy->native);
    // The entry is removed only if it is this very record; another record may have taken the
    // native's place.
    if (byNative != _byNative.end() && byNative->second == proxy) {
        _byNative.erase(byNative);
    }
    if (JSObject* object = proxy->jsobj.get()) {
        if (ScriptMap::Ptr found = _byScript.lookup(object); found && found->value() == proxy) {
            _byScript.remove(found);
        }
        // Must come before the delete: findByScriptObject returns what slot 1 holds without asking
        // a map.
        setNativeSlots(object, nullptr);
        forgetNativeSize(proxy, object);
    }
    delete proxy;
}

namespace {

// What an engine object and its fields take, besides what it holds apart:
// a node with its transform, children list, event and action slots comes
// to some hundreds of bytes.
constexpr size_t kNativeObjectBytes = 512;

// A texture that holds 1048576 bytes counts as 1049088 with the fixed part; a native that is
// neither texture nor image counts as 512.
size_t nativeSizeOf(lark::Ref* native) {
    size_t bytes = kNativeObjectBytes;
    if (auto* texture = dynamic_cast<lark::Texture2D*>(native)) {
        bytes += static_cast<size_t>(texture->getHeldBytes());
    } else if (auto* image = dynamic_cast<lark::Image*>(native)) {
        bytes += static_cast<size_t>(image->getHeldBytes());
    }
    return bytes;
}

}  // namespace

// Tells the collector what the small script object keeps alive, so native memory counts when it
// decides to run. A nonzero `associatedBytes` means the size was already told, so a second call
// adds nothing. The size is measured once; later growth is not followed.
void ProxyRegistry::reportNativeSize(JSNativeProxy* proxy, lark::Ref* native) {
    JSObject* object = proxy != nullptr ? proxy->jsobj.unbarrieredGet() : nullptr;
    if (object == nullptr || native == nullptr || proxy->associatedBytes != 0) {
        return;
    }
    proxy->associatedBytes = nativeSizeOf(native);
    JS::AddAssociatedMemory(object, proxy->associatedBytes, JS::MemoryUse::Embedding1);
}

// Takes back the stored amount instead of measuring again: the engine's count must go down by
// exactly what was added, even if the native has changed its size since.
void ProxyRegistry::forgetNativeSize(JSNativeProxy* proxy, JSObject* object) {
    if (object != nullptr && proxy->associatedBytes != 0) {
        JS::RemoveAssociatedMemory(object, proxy->associatedBytes, JS::MemoryUse::Embedding1);
    }
    proxy->associatedBytes = 0;
}

// Setting `obj` is what makes traceRoots keep the script object alive. Without it the object can
// be collected as soon as no script refers to it, even while the native lives.
void ProxyRegistry::root(JSNativeProxy* proxy, const std::string& name) {
    if (proxy == nullptr) {
        return;
    }
    proxy->obj = proxy->jsobj;
    proxy->rootName = name;
}

// The pair stays bound and can still be looked up; its object merely becomes collectable.
void ProxyRegistry::unroot(JSNativeProxy* proxy) {
    if (proxy != nullptr) {
        proxy->obj = nullptr;
    }
}

// Works in three steps: collect the records, erase them, then give back the scripts' references.
// The records are listed first because erase() changes `_byNative`, which must not happen while it
// is being walked.
void ProxyRegistry::removeAll() {
    std::vector<JSNativeProxy*> all;
    all.reserve(_byNative.size());
    // The references scripts took (`retain`, objects made for them to
    // release) go with the scripts: nothing could give them back later, and
    // what they hold (a game-server connection and its thread) would stay
    // for good.
    std::vector<std::pair<lark::Ref*, unsigned>> scriptRetained;
    for (auto& entry : _byNative) {
        all.push_back(entry.second);
        if (entry.second->scriptRetains > 0) {
            // Pointer and count are copied out because erase() deletes the record that holds them.
            scriptRetained.emplace_back(static_cast<lark::Ref*>(entry.second->native),
                                        entry.second->scriptRetains);
        }
    }
    for (JSNativeProxy* proxy : all) {
        erase(proxy);
    }
    // Records whose native side was replaced (never by our own binds).
    for (ScriptMap::Enum e(_byScript); !e.empty(); e.popFront()) {
        delete e.front().value();
        e.removeFront();
    }
    // Once no record is left for a dying native to look up.
    for (const auto& retained : scriptRetained) {
        // One release for each recorded retain: a count of 3 gives three calls.
        for (unsigned i = 0; i < retained.second; ++i) {
            retained.first->release();
        }
    }
}

// The first registration of an owner wins; a later one with another `isRef` is ignored. `isRef`
// decides whether the owner's collection also releases the native it is bound to.
void ProxyRegistry::registerFinalizeHook(JS::HandleObject owner, bool isRef) {
    if (owner == nullptr || _hooks.has(owner)) {
        return;
    }
    if (!_hooks.put(owner, isRef)) {
        return;
    }
    // The owner is already bound, so its record missed the lookup in bind() and is set here.
    if (JSNativeProxy* proxy = findByScriptObject(owner)) {
        proxy->releasesNativeWhenCollected = isRef;
    }
}

bool ProxyRegistry::hasFinalizeHook(JSObject* owner) const {
    return owner != nullptr && _hooks.has(owner);
}

bool ProxyRegistry::isBoundClass(const JSClass* jsClass) const {
    return jsb_is_bound_class(jsClass);
}

// Slot 0 holds the native and slot 1 the record, for bound classes only: other classes need not
// have these slots, or may use them for something else. A null record sets both to undefined,
// which reads as unbound.
void ProxyRegistry::setNativeSlots(JSObject* object, JSNativeProxy* proxy) {
    if (isBoundClass(JS::GetClass(object))) {
        JS::SetReservedSlot(object, 0,
                            proxy != nullptr ? JS::PrivateValue(proxy->native) : JS::UndefinedValue());
        JS::SetReservedSlot(object, 1, proxy != nullptr ? JS::PrivateValue(proxy) : JS::UndefinedValue());
    }
}

// Runs while the collector traces, so it reads `obj` without the read barrier. Only rooted records
// are traced; tracing `jsobj` too would make every bound object immortal. The edges are passed by
// address because a moving collection rewrites them.
void ProxyRegistry::traceRoots(JSTracer* trc, void* data) {
    auto* self = static_cast<ProxyRegistry*>(data);
    for (auto& entry : self->_byNative) {
        JSNativeProxy* proxy = entry.second;
        if (proxy->obj.unbarrieredGet() != nullptr) {
            JS::TraceEdge(trc, &proxy->obj, "jsb native proxy");
        }
    }
    for (JSBPersistentValue* value : self->_held) {
        JS::TraceEdge(trc, &value->_value, "jsb held value");
    }
}

// Runs once the collector knows which objects die. For each weak pointer the update call returns
// false if the object is dying, and otherwise writes its new address if it moved. Dead hooks go
// first, then dead records leave the script map, and their natives are handled last.
void ProxyRegistry::sweepWeak(JSTracer* trc, void* data) {
    auto* self = static_cast<ProxyRegistry*>(data);
    for (HookMap::Enum e(self->_hooks); !e.empty(); e.popFront()) {
        if (!JS_UpdateWeakPointerAfterGC(trc, &e.front().mutableKey())) {
            e.removeFront();
        }
    }
    std::vector<JSNativeProxy*> collected;
    for (ScriptMap::Enum e(self->_byScript); !e.empty(); e.popFront()) {
        JSNativeProxy* proxy = e.front().value();
        // Swept but not yet finalized: still the cell the size was told for.
        JSObject* before = e.front().key().unbarrieredGet();
        const bool alive = JS_UpdateWeakPointerAfterGC(trc, &e.front().mutableKey());
        if (!alive) {
            forgetNativeSize(proxy, before);
        }
        // `jsobj` is a second weak pointer to the same object as the key, so it needs its own
        // update; otherwise it would keep the old address after a move.
        JS_UpdateWeakPointerAfterGC(trc, &proxy->jsobj);
        if (!alive) {
            collected.push_back(proxy);
            e.removeFront();
        }
    }
    // Done after the walk, so nothing that a release sets off can disturb the enumeration. Each
    // record leaves `_byNative` before its native is asked to go, so a lookup by that native no
    // longer finds it.
    for (JSNativeProxy* proxy : collected) {
        auto byNative = self->_byNative.find(proxy->native);
        if (byNative != self->_byNative.end() && byNative->second == proxy) {
            self->_byNative.erase(byNative);
        }
        self->releaseCollectedNative(proxy);
        delete proxy;
    }
}

// Acts only for owners hooked with `isRef` true; otherwise the native is left alone and just the
// record goes. The cast from void* is right only if a lark::Ref* was what went into bind(), so a
// pointer to another base must not be bound with such a hook.
void ProxyRegistry::releaseCollectedNative(JSNativeProxy* proxy) {
    if (!proxy->releasesNativeWhenCollected || proxy->native == nullptr) {
        return;
    }
    ScriptingCore* host = ScriptingCore::getInstance();
    host->setFinalizing(proxy->jsobj.unbarrieredGet());
    // The collector is at work: the last owner's release waits for the
    // frame's drain, so no native dies inside a collection.
    static_cast<lark::Ref*>(proxy->native)->releaseLater();
    host->setFinalizing(nullptr);
}

// --- lookups and removal -------------------------------------------------------

JSNativeProxy* jsb_find_proxy_by_native(void* native) {
    ProxyRegistry* proxies = registry();
    return proxies != nullptr ? proxies->findByNative(native) : nullptr;
}

JSNativeProxy* jsb_find_proxy_by_script_object(JSObject* object) {
    ProxyRegistry* proxies = registry();
    return proxies != nullptr ? proxies->findByScriptObject(object) : nullptr;
}

JSNativeProxy* jsb_bind_proxy(void* native, JS::HandleObject object) {
    ProxyRegistry* proxies = registry();
    return proxies != nullptr ? proxies->bind(native, object) : nullptr;
}

void jsb_erase_proxy(JSNativeProxy* proxy) {
    if (ProxyRegistry* proxies = registry()) {
        proxies->erase(proxy);
    }
}

void jsb_erase_proxy_pair(JSNativeProxy* nativeSide, JSNativeProxy* scriptSide) {
    // A bound pair shares one record, so both arguments normally name the same one; erasing each
    // in turn would delete it twice.
    jsb_erase_proxy(nativeSide != nullptr ? nativeSide : scriptSide);
}

void jsb_unbind_native(JSContext*, void* native) {
    if (JSNativeProxy* proxy = jsb_find_proxy_by_native(native)) {
        jsb_erase_proxy(proxy);
    }
}

void* jsb_native_of(JSObject* object) {
    // The bound classes' fast path: the native sits in slot 0 while bound.
    if (object != nullptr && jsb_is_bound_class(JS::GetClass(object))) {
        return jsb_bound_native_of(object);
    }
    // Objects whose class is not bound have no slot to read, so they take the map lookup.
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(object);
    return proxy != nullptr ? proxy->native : nullptr;
}

// --- create flavours ------------------------------------------------------------

namespace {

// A failed bind gives null, which root() ignores and the callers test before they report a size.
JSNativeProxy* bindAndRoot(JSContext* cx, void* native, JS::HandleObject object, const char* debugName) {
    (void)cx;
    ProxyRegistry* proxies = registry();
    if (proxies == nullptr) {
        return nullptr;
    }
    JSNativeProxy* proxy = proxies->bind(native, object);
    proxies->root(proxy, debugName != nullptr ? debugName : "");
    return proxy;
}

}  // namespace

JSObject* jsb_new_script_object(JSContext* cx, const JSTypeClass* typeClass) {
    if (cx == nullptr || typeClass == nullptr || typeClass->jsclass == nullptr) {
        return nullptr;
    }
    return JS_NewObjectWithGivenProto(cx, typeClass->jsclass, typeClass->proto);
}

// For a native just made for scripts: autorelease() hands over its creation reference, since the
// record takes none of its own. Use jsb_create_script_object_for_ref for a native that already has
// an owner, or one reference too many would be given up.
JSObject* jsb_create_script_object_for_new_ref(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                               const char* debugName) {
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr || native == nullptr) {
        return object;
    }
    native->autorelease();
    if (JSNativeProxy* proxy = bindAndRoot(cx, native, object, debugName)) {
        registry()->reportNativeSize(proxy, native);
    }
    return object;
}

// The same ending as for a new native above, for an object that is already bound: only the
// reference, the root and the size are left to settle.
void jsb_adopt_new_ref(JSContext*, JSNativeProxy* proxy, lark::Ref* native, const char* debugName) {
    ProxyRegistry* proxies = registry();
    if (proxies == nullptr || proxy == nullptr || native == nullptr) {
        return;
    }
    native->autorelease();
    proxies->root(proxy, debugName != nullptr ? debugName : "");
    proxies->reportNativeSize(proxy, native);
}

JSObject* jsb_create_script_object_for_ref(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                           const char* debugName) {
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object != nullptr && native != nullptr) {
        if (JSNativeProxy* proxy = bindAndRoot(cx, native, object, debugName)) {
            registry()->reportNativeSize(proxy, native);
        }
    }
    return object;
}

namespace {

// The script object a native is bound to, or null.
JSObject* boundObjectOf(void* native) {
    JSNativeProxy* proxy = native != nullptr ? jsb_find_proxy_by_native(native) : nullptr;
    return proxy != nullptr ? proxy->jsobj.get() : nullptr;
}

}  // namespace

// A bound native gives back the object it has, so scripts see one identity and keep the properties
// they set on it. `typeClass` matters only when an object has to be made.
JSObject* jsb_get_or_create_script_object(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                          const char* debugName) {
    if (native == nullptr) {
        return nullptr;
    }
    if (JSObject* object = boundObjectOf(native)) {
        return object;
    }
    return jsb_create_script_object_for_ref(cx, native, typeClass, debugName);
}

// Like jsb_get_or_create_script_object, except that a newly made object carries a `__cppCreated`
// property by which scripts can tell it apart. An object that was already bound is returned
// without it.
JSObject* jsb_wrap_native_for_callback(JSContext* cx, lark::Ref* native, const JSTypeClass* typeClass,
                                       const char* debugName) {
    if (native == nullptr) {
        return nullptr;
    }
    if (JSObject* object = boundObjectOf(native)) {
        return object;
    }
    // Rooted because making the marker can start a collection, which could free or move an object
    // held by a bare pointer.
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr) {
        return nullptr;
    }
    JS::RootedObject marker(cx, JS_NewPlainObject(cx));
    // Comes before the binding, so a failure here leaves the native without a record.
    if (marker == nullptr || !JS_DefineProperty(cx, object, "__cppCreated", marker, JSPROP_ENUMERATE)) {
        return nullptr;
    }
    if (JSNativeProxy* proxy = bindAndRoot(cx, native, object, debugName)) {
        registry()->reportNativeSize(proxy, native);
    }
    return object;
}

JSObject* jsb_create_hooked_script_object(JSContext* cx, void* native, const JSTypeClass* typeClass,
                                          const char* debugName) {
    JS::RootedObject object(cx, jsb_new_script_object(cx, typeClass));
    if (object == nullptr) {
        return nullptr;
    }
    // The hook is registered with `isRef` false: collecting this object drops its record but does
    // not release the native, which here is a void* and may be no lark::Ref. No size is reported
    // for the same reason.
    jsb_attach_finalize_hook(cx, object, false);
    if (native != nullptr) {
        bindAndRoot(cx, native, object, debugName);
    }
    return object;
}

// Moves a living script object to another native. The old record goes first, which clears the
// object's slots and takes back the reported size; with a null `newNative` the object is then left
// unbound.
void jsb_rebind_script_object(JSContext* cx, JS::HandleObject object, JSNativeProxy* oldProxy,
                              void* oldNative, lark::Ref* newNative, const char* debugName) {
    (void)oldNative;
    jsb_erase_proxy(oldProxy);
    if (object != nullptr && newNative != nullptr) {
        if (JSNativeProxy* proxy = bindAndRoot(cx, newNative, object, debugName)) {
            registry()->reportNativeSize(proxy, newNative);
        }
    }
}

std::string jsb_dynamic_type_name(const lark::Ref* native) {
    if (native == nullptr) {
        return std::string();
    }
    // typeid on the dereferenced pointer names the object's actual class: a lark::Ref* to a
    // texture gives lark::Texture2D, not lark::Ref.
    const char* mangled = typeid(*native).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is freed here after `name` has copied
    // it; on failure it is null, which free() accepts.
    std::free(demangled);
    return name;
}

// Hands the host both names, the native's actual class and the type declared at the call, with an
// empty string for a missing declaration.
JSTypeClass* jsb_type_class_of(lark::Ref* native, const char* declaredTypeName) {
    ScriptingCore* host = ScriptingCore::getInstance();
    if (host == nullptr || native == nullptr) {
        return nullptr;
    }
    return host->findTypeClass(jsb_dynamic_type_name(native),
                               declaredTypeName != nullptr ? declaredTypeName : "");
}

namespace {

// Class records live for the process: registrations run again on every
// start and must find the same record. One record per name.
struct BoundClasses {
    // Entry i of `names` belongs to entry i of `classes`. Both are deques because appending leaves
    // existing elements in place: each JSClass points to its name's characters, and script objects
    // point to their JSClass. A vector would move them as it grows.
    std::deque<std::string> names;
    std::deque<JSClass> classes;
};

// Shared by every bound class: its address marks a class as bound.
const JSClassOps kBoundClassOps = {};

BoundClasses& boundClasses() {
    static BoundClasses s_boundClasses;
    return s_boundClasses;
}

}  // namespace

// Returns the existing record for a known name, so a restart gets the same pointer. The two
// reserved slots are the ones setNativeSlots fills; a class with fewer could not carry its
// binding.
const JSClass* jsb_new_bound_class(const char* name) {
    BoundClasses& bound = boundClasses();
    for (std::size_t i = 0; i < bound.names.size(); ++i) {
        if (bound.names[i] == name) {
            return &bound.classes[i];
        }
    }
    bound.names.emplace_back(name);
    bound.classes.push_back(JSClass{bound.names.back().c_str(), JSCLASS_HAS_RESERVED_SLOTS(2),
                                    &kBoundClassOps, nullptr, nullptr, nullptr});
    return &bound.classes.back();
}

// One pointer comparison instead of a search by name. A class made elsewhere is bound only if it
// uses this same ops table; the two hook classes have none and so do not count.
bool jsb_is_bound_class(const JSClass* jsClass) {
    return jsClass != nullptr && jsClass->cOps == &kBoundClassOps;
}

// --- finalize hooks ----------------------------------------------------------------

namespace {

// The hook classes have no finalizer: a hook object does no work when it dies. What counts is the
// owner's entry in the registry, which sweepWeak acts on when the owner itself is collected.
const JSClass kRefFinalizeHookClass = {
    "RefFinalizeHook", JSCLASS_HAS_RESERVED_SLOTS(2), nullptr, nullptr, nullptr, nullptr};
const JSClass kObjFinalizeHookClass = {
    "ObjFinalizeHook", JSCLASS_HAS_RESERVED_SLOTS(2), nullptr, nullptr, nullptr, nullptr};

// Serves `new` from scripts, with the owner as first argument. The prototype is read from the
// callee, so a hook made through a script subclass gets that subclass's prototype.
bool constructHook(JSContext* cx, unsigned argc, JS::Value* vp, const JSClass* hookClass, bool isRef) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedObject callee(cx, &args.callee());
    JS::RootedValue protoValue(cx);
    if (!JS_GetProperty(cx, callee, "prototype", &protoValue)) {
        return false;
    }
    JS::RootedObject proto(cx, protoValue.isObject() ? &protoValue.toObject() : nullptr);
    JS::RootedObject hook(cx, JS_NewObjectWithGivenProto(cx, hookClass, proto));
    if (hook == nullptr) {
        return false;
    }
    // Without an object as first argument the hook is still made, but nothing is registered.
    if (args.length() > 0 && args[0].isObject()) {
        JS::RootedObject owner(cx, &args[0].toObject());
        if (ProxyRegistry* proxies = registry()) {
            proxies->registerFinalizeHook(owner, isRef);
        }
    }
    args.rval().setObject(*hook);
    return true;
}

bool constructRefFinalizeHook(JSContext* cx, unsigned argc, JS::Value* vp) {
    return constructHook(cx, argc, vp, &kRefFinalizeHookClass, true);
}

bool constructObjFinalizeHook(JSContext* cx, unsigned argc, JS::Value* vp) {
    return constructHook(cx, argc, vp, &kObjFinalizeHookClass, false);
}

}  // namespace

// Does from native code what a script does with the hook constructors. The hook object is made
// before the registration, so if it cannot be made the owner stays unhooked.
void jsb_attach_finalize_hook(JSContext* cx, JS::HandleObject owner, bool isRef) {
    ProxyRegistry* proxies = registry();
    if (proxies == nullptr || owner == nullptr) {
        return;
    }
    const JSClass* hookClass = isRef ? &kRefFinalizeHookClass : &kObjFinalizeHookClass;
    JS::RootedObject hook(cx, JS_NewObject(cx, hookClass));
    if (hook == nullptr) {
        return;
    }
    proxies->registerFinalizeHook(owner, isRef);
    JS_DefineProperty(cx, owner, "__hook", hook, JSPROP_ENUMERATE);
}

bool jsb_register_finalize_hook_classes(JSContext* cx, JS::HandleObject jsbObject) {
    JS::RootedObject noParent(cx);
    // Both constructors are defined on `jsbObject`; if the first fails the second is not tried,
    // and the result is false if either fails.
    return JS_InitClass(cx, jsbObject, noParent, &kRefFinalizeHookClass, constructRefFinalizeHook, 0, nullptr,
                        nullptr, nullptr, nullptr) != nullptr &&
           JS_InitClass(cx, jsbObject, noParent, &kObjFinalizeHookClass, constructObjFinalizeHook, 0, nullptr,
                        nullptr, nullptr, nullptr) != nullptr;
}

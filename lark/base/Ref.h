// Intrusive reference counting: the base of every engine object.
//
// An object starts with one owner (its creator). retain() adds an owner,
// release() drops one and deletes the object when none is left, and
// autorelease() hands the creator's ownership to the current autorelease
// pool, which releases it when the director drains the pool after a frame.
// Everything here belongs to the main thread; only the object-id counter may
// be drawn from other threads.
//
// createAutoreleased<T>() (and createAutoreleasedBy<T>()) is the two-phase
// creation every static create() uses: non-throwing allocation,
// initialisation, deletion on failure, autorelease on success.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace lark {

class Ref {
public:
    virtual ~Ref();

    void retain() { ++_referenceCount; }

    // Releasing an object whose count is already 0 is a caller error.
    void release() {
        if (--_referenceCount == 0) {
            releaseLast();
        }
    }

    // Adds this object to the current autorelease pool without changing the
    // count: the pool takes over one ownership and releases it at the drain.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }

    // Drops one reference like release(), except that the last one is never
    // deleted here: the object waits for the frame's drain. For holders that
    // may let go while callers up the stack still use the object (a scoped
    // hold, a collected script object).
    void releaseLater();

    // No engine object is deleted on the main thread while anything up the
    // stack may still be using it: while a hold is open on this thread, or
    // while the script host says script is running on it (a script function,
    // hook, listener, getter or conversion the engine called; a binding that
    // script called; a collection), an object whose last reference goes is
    // parked in the frame's pool instead (the bottom of the pool stack, which
    // only the frame's, a restart's and the end's drains clear) and deleted
    // there. A new owner taken meanwhile keeps it alive. Other threads delete
    // at once, as ever. The renderer holds deletions while it has commands
    // queued, which point into the nodes that queued them. Holds nest.
    static void holdDeletions();
    static void endDeletionHold();
    static bool deletionsHeld();

    // How the script host, on the thread it runs on, answers whether script
    // is running there; null removes it. Only that thread asks it.
    using ScriptActivityProbe = bool (*)();
    static void setScriptActivityProbe(ScriptActivityProbe probe);

protected:
    Ref();
    // A copy is a new object: it gets its own count, id and script fields.

    // Called when the last owner let go while deletions are held, so the
    // object waits for the frame's drain: what it holds that is scarce
    // beyond memory (texture memory counted against a limit) can go now,
    // where nothing can still ask for it. The object stays usable until the
    // drain (a new owner may still take it), so this gives back only what
    // the object can do without. Called again if it is parked again.
    virtual void onParkedUnowned() {}
    Ref(const Ref& other);
    // Assignment copies the derived object's state, never the ownership.
    Ref& operator=(const Ref&) { return *this; }

    uint32_t _referenceCount;

private:
    friend class RefLetGo;

    // Deletes the object, or parks it while deletions are held.
    void releaseLast();
    // Hands the one reference left to the frame's pool.
    void park();

public:
    // Unique per constructed object for the life of the process (the first
    // object has id 1).
    uint32_t _ID;
    // Non-zero when a script engine registered the object under its own id;
    // then the destructor tells the engine whatever engine is installed.
    int32_t _scriptID;
    // The script host's object bound to this native object.
    void* _scriptObject;
    // Set while the script host keeps the bound script object alive itself.
    bool _rooted;
};

// Two-phase creation with the no-argument initialisation: T::init() (virtual
// in node classes, so the most derived override runs). Returns null when the
// allocation or init fails; a failed object is deleted at once and never
// reaches the autorelease pool. T::init must be accessible here.
template <typename T>
T* createAutoreleased() {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->init()) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Two-phase creation with a named initialisation taking the arguments of
// create(), e.g. createAutoreleased<Sprite>(&Sprite::initWithFile, path).
template <typename T, typename Base, typename... Params, typename... Args>
T* createAutoreleased(bool (Base::*initialise)(Params...), Args&&... args) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!(object->*initialise)(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// The same with any initialisation: `initialise(object)` says whether it
// succeeded. For initialisers a member pointer cannot name plainly
// (overloads, arguments filled in).
template <typename T, typename Initialise>
T* createAutoreleasedBy(Initialise initialise) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!initialise(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Points a retaining field at `value`: the new object is retained before
// the old one is released, so setting the object already held, or one that
// only the old object kept alive, is safe.
template <typename T>
void assignRetained(T*& field, T* value) {
    if (field == value) {
        return;
    }
    if (value != nullptr) {
        value->retain();
    }
    if (field != nullptr) {
        field->release();
    }
    field = value;
}

}  // namespace lark

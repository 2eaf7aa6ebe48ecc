// Keeps an engine object alive across calls that may drop its other owners.
//
// Native code that calls out (a virtual hook a subclass overrides, a
// callback, a listener) and goes on using an object afterwards holds it for
// that scope: the call may release the last other reference to the object,
// or to the object whose method made the call. When the scope ends holding
// the last reference, the object waits for the frame's drain instead of
// being deleted there (Ref::releaseLater), so that the callers still inside
// its methods return first. Script calls need no such hold: nothing is
// deleted while script runs (Ref::deletionsHeld); this serves the native
// paths.
//
// An object that is already being destroyed (isBeingDestroyed: a walk its
// own destructor runs) is left alone. Main thread only.
#pragma once

#include "lark/base/Ref.h"
#include "lark/base/RefDestruction.h"

namespace lark {

class ScopedRetain {
public:
    explicit ScopedRetain(Ref* object) : _object(hold(object)) {}
    ~ScopedRetain() { letGo(_object); }

    ScopedRetain(const ScopedRetain&) = delete;
    ScopedRetain& operator=(const ScopedRetain&) = delete;

    // The two halves, for holders that keep several objects: hold returns
    // the object retained (null for null or a dying object), letGo drops
    // what hold returned.
    static Ref* hold(Ref* object) {
        if (object == nullptr || isBeingDestroyed(object)) {
            return nullptr;
        }
        object->retain();
        return object;
    }
    static void letGo(Ref* object) {
        if (object != nullptr) {
            object->releaseLater();
        }
    }

private:
    Ref* _object;
};

}  // namespace lark

// Plain natives (PlainNative) that an `end()` or `destroyInstance()` lets go
// while script may still be using them.
//
// The end is announced at once (announcePlainNativeEnd: the script object is
// unbound, so a later call through it raises "Invalid Native Object"), and
// the memory goes when no binding can be using it: now, or, while deletions
// are held on this thread (script runs: the binding that script called, or
// one up the stack, e.g. after a valueOf its argument conversion ran called
// the end), at the frame's drain, like a parked object. Main thread only.
#pragma once

#include <functional>

#include "lark/base/PlainNative.h"

namespace lark {

void announcePlainNativeEnd(const PlainNative* object);

// Runs `deletion` now, or parks it for the frame's drain while deletions
// are held (Ref::deletionsHeld).
void deleteOrPark(std::function<void()> deletion);

// `object` (a plain native, or a record holding one) deleted by
// deleteOrPark; the caller has let it go already (no lookup finds it).
template <class T>
void deletePlainNative(T* object) {
    if (object != nullptr) {
        deleteOrPark([object] { delete object; });
    }
}

}  // namespace lark

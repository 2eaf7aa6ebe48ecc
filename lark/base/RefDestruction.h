// The dying state of an engine object (Ref).
//
// Once an object's last reference goes and its destruction begins, its
// count is set to kDyingReferenceCount, far from 0: a retain or release a
// hook its destructor reaches (or a stale owner) then moves the count
// without ever bringing it back to 0, so the object is never deleted twice,
// never revived and never parked again; autorelease and releaseLater of it
// are refused with one line each, and an object destroyed with unbalanced
// retains or releases says so in one line when its destruction ends, naming
// how many owners were refused. Main thread only, like the count itself.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"

namespace lark {

constexpr uint32_t kDyingReferenceCount = 0xC0000000u;

// Whether the object's destruction has begun (its destructor runs). Counts
// never come near 2^31 in life.
inline bool isBeingDestroyed(const Ref* object) {
    return object->getReferenceCount() >= 0x80000000u;
}

// Whether an object's destructor runs on this thread now (one deleted by
// its last release): the script host runs no script from a destructor.
bool refDestructionUnderWay();

}  // namespace lark

// Plain growable arrays for hot engine paths: RefArray holds retained Ref
// pointers (the scheduler's timers, the action manager's actions), ValueArray
// holds pointer-sized integers without ownership (a tile layer's atlas
// indices).
//
// Both are C-style records in one contiguous block that grows by doubling and
// never shrinks; removal moves the tail down. Indices are checked: a bad one
// is logged and the call does nothing.
#pragma once

#include <cstdint>

namespace lark {

class Ref;

struct RefArray {
    int64_t count;     // items in use; each holds one reference
    int64_t capacity;  // slots allocated
    Ref** items;
};

struct ValueArray {
    int64_t count;
    int64_t capacity;
    intptr_t* items;
};

// A capacity of 0 becomes 7. Null (with a log line) when the capacity is
// negative or the memory cannot be had.
RefArray* refArrayCreate(int64_t capacity);
// Releases every item, frees the array and nulls the caller's pointer.
void refArrayFree(RefArray*& arr);
// Releases the items from the last to the first; capacity is kept.
void refArrayRemoveAll(RefArray* arr);
// False (array unchanged) when the block cannot grow.
bool refArrayDoubleCapacity(RefArray* arr);
bool refArrayEnsureExtraCapacity(RefArray* arr, int64_t extra);
// Index of the first slot holding exactly this pointer, -1 when absent.
int64_t refArrayGetIndexOfObject(const RefArray* arr, const Ref* object);
bool refArrayContainsObject(const RefArray* arr, const Ref* object);
// Retains and appends; the caller ensures capacity first.
void refArrayAppendObject(RefArray* arr, Ref* object);
void refArrayAppendObjectWithResize(RefArray* arr, Ref* object);
// Closes the gap; releases the item (unless its slot is null) when asked.
void refArrayRemoveAt(RefArray* arr, int64_t index, bool releaseObject);

// A capacity of 0 becomes 7. Null (with a log line) on a negative capacity or
// when the memory cannot be had.
ValueArray* valueArrayNew(int64_t capacity);
void valueArrayFree(ValueArray* arr);
// Valid indices are 0..count. The block doubles before an insert would fill
// its last slot.
void valueArrayInsertValueAtIndex(ValueArray* arr, intptr_t value, int64_t index);
void valueArrayRemoveValueAtIndex(ValueArray* arr, int64_t index);

}  // namespace lark

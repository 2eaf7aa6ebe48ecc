/*
 * Growable C-style arrays in two kinds: one owns a reference to each engine object it holds, the
 * other stores plain integer-sized values. Both keep a count, a capacity and a separately
 * allocated block of slots, and share one routine that enlarges the block. Appending objects is
 * split in two: the plain append needs a free slot, while the resizing one makes room first and
 * then calls it. Inserting values grows the block by itself. Bad indexes, oversized requests and
 * failed allocations are logged and leave the elements as they were.
 */
#include "lark/base/RefArray.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/Ref.h"

namespace lark {

namespace {

// Used when a caller asks for capacity 0, so a new array has slots from the start.
constexpr int64_t kDefaultCapacity = 7;

// Largest slot count whose block size still fits in size_t.
template <typename Item>
constexpr int64_t maxSlots() {
    // The INT64_MAX / 2 cap lets a valid capacity be doubled in int64_t without overflow; the
    // doubled value is then checked against this limit before use.
    return static_cast<int64_t>(SIZE_MAX / sizeof(Item)) < INT64_MAX / 2
               ? static_cast<int64_t>(SIZE_MAX / sizeof(Item))
               : INT64_MAX / 2;
}

// Changes only the block: each caller stores the new capacity itself, and only after true is
// returned. On failure the old block and its contents stay valid.
template <typename Item>
bool resizeBlock(Item*& items, int64_t oldCapacity, int64_t newCapacity, const char* caller) {
    if (newCapacity > maxSlots<Item>()) {
        log("%s: capacity %lld is too large", caller, static_cast<long long>(newCapacity));
        return false;
    }
    void* block = std::realloc(items, static_cast<size_t>(newCapacity) * sizeof(Item));
    if (!block) {
        log("%s: cannot grow to %lld slots", caller, static_cast<long long>(newCapacity));
        return false;
    }
    // Assigned only after the null check, because a failed realloc leaves the old block allocated
    // and this pointer is the only one to it.
    items = static_cast<Item*>(block);
    // realloc leaves the added tail uninitialised; it is zeroed so that unused slots read as null
    // or 0.
    if (newCapacity > oldCapacity) {
        std::memset(items + oldCapacity, 0, static_cast<size_t>(newCapacity - oldCapacity) * sizeof(Item));
    }
    return true;
}

}  // namespace

// ---- RefArray --------------------------------------------------------------

RefArray* refArrayCreate(int64_t capacity) {
    if (capacity < 0 || capacity > maxSlots<Ref*>()) {
        log("refArrayCreate: invalid capacity %lld", static_cast<long long>(capacity));
        return nullptr;
    }
    if (capacity == 0) capacity = kDefaultCapacity;
    auto* arr = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    Ref** items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    // Either allocation may have failed alone, so both are freed; free accepts null.
    if (!arr || !items) {
        log("refArrayCreate: cannot allocate %lld slots", static_cast<long long>(capacity));
        std::free(arr);
        std::free(items);
        return nullptr;
    }
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = items;
    return arr;
}

// Takes the pointer by reference to null the caller's variable. The objects are released while the
// array is still intact, since their destructors may look at it.
void refArrayFree(RefArray*& arr) {
    if (!arr) return;
    refArrayRemoveAll(arr);
    std::free(arr->items);
    std::free(arr);
    arr = nullptr;
}

void refArrayRemoveAll(RefArray* arr) {
    if (!arr) return;
    // The count drops before each release so that a destructor reaching back
    // into the array never sees the object being released.
    while (arr->count > 0) {
        Ref* object = arr->items[--arr->count];
        if (object) object->release();
    }
}

bool refArrayDoubleCapacity(RefArray* arr) {
    if (!arr) return false;
    // Doubling 0 would stay at 0, so an empty capacity becomes 1.
    int64_t newCapacity = arr->capacity > 0 ? arr->capacity * 2 : 1;
    if (!resizeBlock(arr->items, arr->capacity, newCapacity, "refArrayDoubleCapacity")) return false;
    arr->capacity = newCapacity;
    return true;
}

bool refArrayEnsureExtraCapacity(RefArray* arr, int64_t extra) {
    if (!arr) return false;
    // Subtracting the count from the limit, rather than adding extra to the count, keeps a huge
    // request from overflowing.
    if (extra < 0 || extra > maxSlots<Ref*>() - arr->count) {
        log("refArrayEnsureExtraCapacity: invalid extra capacity %lld", static_cast<long long>(extra));
        return false;
    }
    // With count 7, capacity 7 and extra 10, the capacity goes 7, 14, 28 and stops, as 28 covers
    // 17. If a later doubling fails, the earlier growth is kept.
    while (arr->capacity < arr->count + extra) {
        if (!refArrayDoubleCapacity(arr)) return false;
    }
    return true;
}

// Compares addresses, not contents. Returns the first match when an object is held twice; a null
// argument finds the first null slot.
int64_t refArrayGetIndexOfObject(const RefArray* arr, const Ref* object) {
    if (!arr) return -1;
    for (int64_t i = 0; i < arr->count; ++i) {
        if (arr->items[i] == object) return i;
    }
    return -1;
}

bool refArrayContainsObject(const RefArray* arr, const Ref* object) {
    return refArrayGetIndexOfObject(arr, object) != -1;
}

void refArrayAppendObject(RefArray* arr, Ref* object) {
    if (!arr) {
        log("refArrayAppendObject: the array is null");
        return;
    }
    if (arr->count >= arr->capacity) {
        log("refArrayAppendObject: array is full (%lld of %lld), object not added",
            static_cast<long long>(arr->count), static_cast<long long>(arr->capacity));
        return;
    }
    // The array becomes one more owner; a null object is stored too and takes up a slot.
    if (object) object->retain();
    arr->items[arr->count++] = object;
}

void refArrayAppendObjectWithResize(RefArray* arr, Ref* object) {
    if (!arr) {
        log("refArrayAppendObjectWithResize: the array is null");
        return;
    }
    if (!refArrayEnsureExtraCapacity(arr, 1)) {
        log("refArrayAppendObjectWithResize: object not added");
        return;
    }
    refArrayAppendObject(arr, object);
}

// Keeps the order of the remaining objects. With releaseObject false the count is not lowered, so
// the array's reference passes to the caller.
void refArrayRemoveAt(RefArray* arr, int64_t index, bool releaseObject) {
    if (!arr) {
        log("refArrayRemoveAt: the array is null");
        return;
    }
    if (index < 0 || index >= arr->count) {
        log("refArrayRemoveAt: index %lld out of range (count %lld)", static_cast<long long>(index),
            static_cast<long long>(arr->count));
        return;
    }
    Ref* object = arr->items[index];
    // Close the gap before releasing, so the array is consistent if the
    // released object's destructor looks at it.
    int64_t after = --arr->count - index;
    if (after > 0) {
        std::memmove(&arr->items[index], &arr->items[index + 1], static_cast<size_t>(after) * sizeof(Ref*));
    }
    if (releaseObject && object) object->release();
}

// ---- ValueArray ------------------------------------------------------------

ValueArray* valueArrayNew(int64_t capacity) {
    if (capacity < 0 || capacity > maxSlots<intptr_t>()) {
        log("valueArrayNew: invalid capacity %lld", static_cast<long long>(capacity));
        return nullptr;
    }
    if (capacity == 0) capacity = kDefaultCapacity;
    auto* arr = static_cast<ValueArray*>(std::malloc(sizeof(ValueArray)));
    // Unlike the object array's slots, these start uninitialised; only those below the count hold
    // values.
    auto* items = static_cast<intptr_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(intptr_t)));
    if (!arr || !items) {
        log("valueArrayNew: cannot allocate %lld slots", static_cast<long long>(capacity));
        std::free(arr);
        std::free(items);
        return nullptr;
    }
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = items;
    return arr;
}

// The caller's pointer is passed by value and is not cleared, so it must not be used afterwards.
void valueArrayFree(ValueArray* arr) {
    if (!arr) return;
    arr->count = 0;
    std::free(arr->items);
    std::free(arr);
}

void valueArrayInsertValueAtIndex(ValueArray* arr, intptr_t value, int64_t index) {
    if (!arr) {
        log("valueArrayInsertValueAtIndex: the array is null");
        return;
    }
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > arr->count) {
        log("valueArrayInsertValueAtIndex: index %lld out of range (count %lld)",
            static_cast<long long>(index), static_cast<long long>(arr->count));
        return;
    }
    // Grows one slot early, so a spare slot remains after each insertion: at capacity 7, inserting
    // with 6 values held grows the block to 14.
    if (arr->count + 1 >= arr->capacity) {
        int64_t newCapacity = 2 * (arr->count + 1);
        if (!resizeBlock(arr->items, arr->capacity, newCapacity, "valueArrayInsertValueAtIndex")) return;
        arr->capacity = newCapacity;
    }
    int64_t after = arr->count - index;
    if (after > 0) {
        // The ranges overlap, which memmove allows and memcpy does not.
        std::memmove(&arr->items[index + 1], &arr->items[index],
                     static_cast<size_t>(after) * sizeof(intptr_t));
    }
    arr->items[index] = value;
    ++arr->count;
}

void valueArrayRemoveValueAtIndex(ValueArray* arr, int64_t index) {
    if (!arr) {
        log("valueArrayRemoveValueAtIndex: the array is null");
        return;
    }
    // Here an index equal to the count is refused, as no value lies there.
    if (index < 0 || index >= arr->count) {
        log("valueArrayRemoveValueAtIndex: index %lld out of range (count %lld)",
            static_cast<long long>(index), static_cast<long long>(arr->count));
        return;
    }
    int64_t after = --arr->count - index;
    if (after > 0) {
        std::memmove(&arr->items[index], &arr->items[index + 1],
                     static_cast<size_t>(after) * sizeof(intptr_t));
    }
}

}  // namespace lark

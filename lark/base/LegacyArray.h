// __Array: the reference-counted array object of the engine's older object
// model, kept for the builder and tile-map readers that still create it.
//
// It owns a RefArray, so every object it holds is retained until the array
// dies. New code uses lark::Vector<T>.
#pragma once

#include <cstdint>

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"
#include "lark/base/RefArray.h"

namespace lark {

class DataVisitor;

class __Array : public Ref, public Clonable {
public:
    // An empty, autoreleased array with room for 7 objects; null when the
    // memory cannot be had.
    static __Array* create();

    ~__Array() override;

    virtual void acceptVisitor(DataVisitor& visitor);

    // An autoreleased array of clones of the clonable items, in order; items
    // that cannot be cloned are left out, and a null item ends the copy.
    __Array* clone() const override;

    // Appends and retains, growing as needed.
    void addObject(Ref* object);

    // The items, read-only: count, capacity and the retained pointers.
    const RefArray* getData() const { return _data; }

    __Array(const __Array&) = delete;
    __Array& operator=(const __Array&) = delete;

private:
    __Array() = default;
    static __Array* createWithCapacity(int64_t capacity);

    RefArray* _data = nullptr;
};

}  // namespace lark

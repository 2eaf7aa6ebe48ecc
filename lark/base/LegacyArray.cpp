/*
 * Creates arrays in two steps, the object and then its item storage, and hands them out
 * autoreleased, so a caller that keeps one must retain it. No array leaves creation without
 * storage, which is why the other methods use _data unchecked.
 */
#include "lark/base/LegacyArray.h"

#include <new>

#include "lark/base/DataVisitor.h"
#include "lark/base/Log.h"

namespace lark {

namespace {
constexpr int64_t kDefaultArrayCapacity = 7;
}  // namespace

__Array* __Array::create() {
    return createWithCapacity(kDefaultArrayCapacity);
}

__Array* __Array::createWithCapacity(int64_t capacity) {
    auto* array = new (std::nothrow) __Array();
    if (!array) return nullptr;
    array->_data = refArrayCreate(capacity);
    if (!array->_data) {
        log("__Array::create: cannot allocate the item array");
        // Not yet autoreleased, so it is deleted directly.
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

__Array::~__Array() {
    refArrayFree(_data);
}

void __Array::acceptVisitor(DataVisitor& visitor) {
    visitor.visit(this);
}

__Array* __Array::clone() const {
    const int64_t count = _data->count;
    // An empty source still asks for room for one item, so the requested capacity is never 0.
    __Array* copy = createWithCapacity(count < 2 ? 1 : count);
    if (!copy) return nullptr;
    for (int64_t i = 0; i < count; ++i) {
        Ref* item = _data->items[i];
        if (!item) break;
        auto* clonable = dynamic_cast<Clonable*>(item);
        // Skipping closes the gap: from three items whose second cannot be cloned, the copy holds
        // two, and indexes no longer match the source.
        if (!clonable) continue;
        Clonable* itemCopy = clonable->clone();
        if (!itemCopy) continue;
        if (auto* ref = dynamic_cast<Ref*>(itemCopy)) {
            copy->addObject(ref);
        } else {
            // Not reference counted, so nobody else will ever free it.
            delete itemCopy;
        }
    }
    return copy;
}

void __Array::addObject(Ref* object) {
    refArrayAppendObjectWithResize(_data, object);
}

}  // namespace lark

// An answer remembered per class: the first object of a class finds it,
// the others of that class take it. The readers ask the same questions of
// every widget of a file (which bases it has, what it weighs), whose
// answers depend on the object's class alone, and a file holds a handful
// of classes; a dynamic_cast across these class trees costs hundreds of
// instructions, a look at the remembered classes a few.
//
// Owned by one reader and used on its thread only.
#pragma once

#include <cstddef>
#include <typeinfo>

namespace larkstudio {

template <typename Answer>
class ClassMemo {
public:
    // The answer for `object`'s class (object not null): remembered, or
    // found by `find(object)`.
    template <typename Object, typename Find>
    const Answer& of(Object* object, Find find) {
        const std::type_info* type = &typeid(*object);
        for (const Slot& slot : _slots) {
            if (slot.type == type) {
                return slot.answer;
            }
        }
        Slot& slot = _slots[_next];
        _next = (_next + 1) % kSlots;
        slot.type = type;
        slot.answer = find(object);
        return slot.answer;
    }

private:
    static constexpr size_t kSlots = 8;

    struct Slot {
        const std::type_info* type = nullptr;
        Answer answer{};
    };

    Slot _slots[kSlots];
    size_t _next = 0;
};

}  // namespace larkstudio

// A checked cast that remembers its answer per class. The readers ask of
// every widget of a file whether it is a Layout, a list view, a page view
// (and of every factory product whether it is a widget or a reader); a
// dynamic_cast across these class trees costs hundreds of instructions,
// while a file holds a handful of classes. Where a base lies within an
// object, and whether it is there at all, depends on the object's class
// alone, so the answer of the first object of a class serves the others.
//
// Owned by one reader and used on its thread only.
#pragma once

#include <cstddef>
#include <type_traits>
#include <typeinfo>

namespace larkstudio {

template <typename To>
class CastMemo {
public:
    // dynamic_cast<To*>(object), by the remembered answer for its class.
    template <typename From>
    To* cast(From* object) {
        if (object == nullptr) {
            return nullptr;
        }
        using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
        const std::type_info* type = &typeid(*object);
        for (const Answer& answer : _answers) {
            if (answer.type == type) {
                return answer.found ? reinterpret_cast<To*>(reinterpret_cast<Byte*>(object) + answer.offset)
                                    : nullptr;
            }
        }
        To* result = dynamic_cast<To*>(object);
        Answer& slot = _answers[_next];
        _next = (_next + 1) % kAnswers;
        slot.type = type;
        slot.found = result != nullptr;
        slot.offset =
            result != nullptr ? reinterpret_cast<Byte*>(result) - reinterpret_cast<Byte*>(object) : 0;
        return result;
    }

private:
    static constexpr size_t kAnswers = 8;

    struct Answer {
        const std::type_info* type = nullptr;
        bool found = false;
        std::ptrdiff_t offset = 0;
    };

    Answer _answers[kAnswers];
    size_t _next = 0;
};

}  // namespace larkstudio

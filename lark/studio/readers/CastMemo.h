// A checked cast that remembers its answer per class (ClassMemo). The
// readers ask of every widget of a file whether it is a Layout, a list
// view, a page view (and of every factory product whether it is a widget
// or a reader). Where a base lies within an object, and whether it is
// there at all, depends on the object's class alone, so the answer of the
// first object of a class serves the others.
//
// Owned by one reader and used on its thread only.
#pragma once

#include <cstddef>
#include <type_traits>

#include "lark/studio/readers/ClassMemo.h"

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
        const Base& base = _bases.of(object, [](From* first) {
            To* result = dynamic_cast<To*>(first);
            return result != nullptr
                       ? Base{true, reinterpret_cast<Byte*>(result) - reinterpret_cast<Byte*>(first)}
                       : Base{};
        });
        return base.found ? reinterpret_cast<To*>(reinterpret_cast<Byte*>(object) + base.offset) : nullptr;
    }

private:
    // Whether the class has To as a base, and where it lies within.
    struct Base {
        bool found = false;
        std::ptrdiff_t offset = 0;
    };

    ClassMemo<Base> _bases;
};

}  // namespace larkstudio

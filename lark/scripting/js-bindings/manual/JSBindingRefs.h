// Holders of the native objects a script installs on a widget or an
// animation (delegates, data sources, control targets, callback wrappers):
// set as the owner's user object, they make those objects live exactly as
// long as the owner keeps it.
#pragma once

#include <string>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Vector.h"

namespace JSBinding {

// A retaining dictionary with fixed keys.
class DictionaryRef : public lark::Ref {
public:
    lark::Map<std::string, lark::Ref*> data;
};

// A retaining list.
class ArrayRef : public lark::Ref {
public:
    lark::Vector<lark::Ref*> data;
};

// The holder of type Holder that is `owner`'s user object, else a new one
// made its user object (replacing whatever it held).
template <class Holder, class Owner>
Holder* userObjectHolder(Owner* owner) {
    if (auto* holder = dynamic_cast<Holder*>(owner->getUserObject())) {
        return holder;
    }
    auto* holder = new Holder();
    owner->setUserObject(holder);
    holder->release();
    return holder;
}

}  // namespace JSBinding

/*
 * Allocates entries without throwing: when memory runs out, create returns null instead of an
 * entry.
 */
#include "lark/scene/PointObject.h"

#include <new>

namespace lark {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    auto* object = new (std::nothrow) PointObject(ratio, offset);
    if (object != nullptr) {
        object->autorelease();
    }
    return object;
}

}  // namespace lark

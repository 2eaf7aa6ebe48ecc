#include "lark/base/AutoreleasePool.h"

#include <algorithm>

#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"

namespace lark {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(kReservedObjects);
    _spareObjects.reserve(kReservedObjects);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by a clear may autorelease more objects into this
    // pool; keep clearing so that none of them is lost with the pool.
    while (!_managedObjects.empty()) {
        clear();
    }
    PoolManager::getInstance()->pop(this);
}

void AutoreleasePool::clear() {
    // Empty the pool before releasing anything, so objects autoreleased by
    // the destructors that run here land in the next batch, not this one.
    std::vector<Ref*> releasing;
    releasing.swap(_spareObjects);
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) {
        object->release();
    }
    releasing.clear();
    _spareObjects.swap(releasing);
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

}  // namespace lark

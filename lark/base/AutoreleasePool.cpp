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
    _windowPeak = std::max(_windowPeak, releasing.size());
    releasing.clear();
    giveBackAfterSpike(releasing);
    _spareObjects.swap(releasing);
}

void AutoreleasePool::giveBackAfterSpike(std::vector<Ref*>& spare) {
    if (++_windowClears < kUseWindowClears) {
        return;
    }
    const std::size_t room = std::max(kReservedObjects, _windowPeak);
    _windowClears = 0;
    _windowPeak = 0;
    for (std::vector<Ref*>* objects : {&spare, &_managedObjects}) {
        if (objects->capacity() > room * 4 && objects->size() <= room) {
            std::vector<Ref*> smaller;
            smaller.reserve(room);
            smaller.assign(objects->begin(), objects->end());
            objects->swap(smaller);
        }
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

}  // namespace lark

#include "lark/base/PoolManager.h"

#include <algorithm>
#include <iterator>

#include "lark/base/AutoreleasePool.h"

namespace lark {

namespace {
PoolManager* s_poolManager = nullptr;
constexpr std::size_t kReservedPools = 10;
}  // namespace

PoolManager* PoolManager::getInstance() {
    if (s_poolManager == nullptr) {
        s_poolManager = new PoolManager();
        // The pool pushes itself, which needs the manager to exist already.
        new AutoreleasePool("lark autorelease pool");
    }
    return s_poolManager;
}

void PoolManager::destroyInstance() {
    delete s_poolManager;
    s_poolManager = nullptr;
}

PoolManager::PoolManager() {
    _releasePoolStack.reserve(kReservedPools);
}

PoolManager::~PoolManager() {
    // Each pool releases its objects and pops itself. Parking stops first:
    // an object whose last release came under a hold would otherwise go back
    // into the pool being cleared, and the clearing would never end.
    _closing = true;
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();
    }
}

void PoolManager::drain() {
    AutoreleasePool* current = getCurrentPool();
    if (current == nullptr) {
        return;
    }
    current->clear();
    AutoreleasePool* frame = getFramePool();
    if (frame != current && frame != nullptr) {
        frame->clear();
    }
}

bool PoolManager::hasNothingToDrain() const {
    const AutoreleasePool* current = getCurrentPool();
    const AutoreleasePool* frame = getFramePool();
    return (current == nullptr || current->getObjectCount() == 0) &&
           (frame == nullptr || frame->getObjectCount() == 0);
}

uint32_t PoolManager::pendingReleasesOf(const Ref* object) const {
    uint32_t count = 0;
    const AutoreleasePool* current = getCurrentPool();
    const AutoreleasePool* frame = getFramePool();
    for (const AutoreleasePool* pool : {frame, current != frame ? current : nullptr}) {
        if (pool != nullptr) {
            count += static_cast<uint32_t>(
                std::count(pool->getObjects().begin(), pool->getObjects().end(), object));
        }
    }
    return count;
}

void PoolManager::push(AutoreleasePool* pool) {
    _releasePoolStack.push_back(pool);
}

void PoolManager::pop(AutoreleasePool* pool) {
    // Pools go in stack order; searching from the top still keeps the stack
    // free of dangling entries if one is destroyed out of order.
    auto found = std::find(_releasePoolStack.rbegin(), _releasePoolStack.rend(), pool);
    if (found != _releasePoolStack.rend()) {
        _releasePoolStack.erase(std::next(found).base());
    }
}

}  // namespace lark

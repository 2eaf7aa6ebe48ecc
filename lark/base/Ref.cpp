#include "lark/base/Ref.h"

#include <atomic>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/Log.h"
#include "lark/base/PoolManager.h"
#include "lark/base/RefDestruction.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

namespace {
// The only part of Ref that other threads touch: objects such as incoming
// server messages are built on worker threads and still draw their id here.
std::atomic<uint32_t> s_objectIdCounter{0};

uint32_t nextObjectId() {
    return s_objectIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Per thread: only the thread that opened a hold, or on which the script
// host runs, parks its objects.
thread_local uint32_t t_deletionHolds = 0;
thread_local Ref::ScriptActivityProbe t_scriptActivity = nullptr;
// Destructors under way on this thread (nested: one destructor releases
// the last reference to another object).
thread_local uint32_t t_destructionsUnderWay = 0;

// Runs the object's destructor in the dying state, counted as under way.
void destroy(Ref* object, uint32_t& count) {
    count = kDyingReferenceCount;
    ++t_destructionsUnderWay;
    delete object;
    --t_destructionsUnderWay;
}

void refuseWhileDying(const char* operation, uint32_t id) {
    log("Ref: %s of object %u refused: it is being destroyed", operation, id);
}
}  // namespace

bool refDestructionUnderWay() {
    return t_destructionsUnderWay > 0;
}

Ref::Ref() : _referenceCount(1), _ID(nextObjectId()), _scriptID(0), _scriptObject(nullptr), _rooted(false) {}

Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref() {
    // Owners a hook of the destructor took or dropped meanwhile were refused
    // (the count never came back to 0); those that remain hold freed memory.
    if (isBeingDestroyed(this) && _referenceCount != kDyingReferenceCount) {
        const int64_t unbalanced = static_cast<int64_t>(_referenceCount) - kDyingReferenceCount;
        log("Ref: object %u was %s %lld more time%s than %s while it was being destroyed: refused", _ID,
            unbalanced > 0 ? "retained" : "released",
            static_cast<long long>(unbalanced > 0 ? unbalanced : -unbalanced),
            unbalanced == 1 || unbalanced == -1 ? "" : "s", unbalanced > 0 ? "released" : "retained");
    }
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine != nullptr && (_scriptID != 0 || engine->scriptType() == kScriptTypeJavascript)) {
        engine->onNativeObjectDestroyed(this);
    }
}

Ref* Ref::autorelease() {
    if (isBeingDestroyed(this)) {
        // The pool would release freed memory at the drain.
        refuseWhileDying("autorelease", _ID);
        return this;
    }
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

void Ref::releaseLast() {
    if (deletionsHeld()) {
        _referenceCount = 1;
        park();
        return;
    }
    destroy(this, _referenceCount);
}

void Ref::releaseLater() {
    if (isBeingDestroyed(this)) {
        refuseWhileDying("releaseLater", _ID);
        return;
    }
    if (_referenceCount == 1) {
        park();
    } else {
        --_referenceCount;
    }
}

void Ref::park() {
    AutoreleasePool* pool = PoolManager::getInstance()->getFramePool();
    if (pool == nullptr) {
        // The pools are gone (the process is ending): nothing is left to wait for.
        destroy(this, _referenceCount);
        return;
    }
    pool->addObject(this);
    onParkedUnowned();
}

void Ref::holdDeletions() {
    ++t_deletionHolds;
}

void Ref::endDeletionHold() {
    if (t_deletionHolds > 0) {
        --t_deletionHolds;
    }
}

bool Ref::deletionsHeld() {
    return t_deletionHolds > 0 || (t_scriptActivity != nullptr && t_scriptActivity());
}

void Ref::setScriptActivityProbe(ScriptActivityProbe probe) {
    t_scriptActivity = probe;
}

}  // namespace lark

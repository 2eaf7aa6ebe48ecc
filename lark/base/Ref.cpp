#include "lark/base/Ref.h"

#include <atomic>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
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
}  // namespace

Ref::Ref() : _referenceCount(1), _ID(nextObjectId()), _scriptID(0), _scriptObject(nullptr), _rooted(false) {}

Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine != nullptr && (_scriptID != 0 || engine->scriptType() == kScriptTypeJavascript)) {
        engine->onNativeObjectDestroyed(this);
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

void Ref::releaseLast() {
    if (deletionsHeld()) {
        _referenceCount = 1;
        park();
        return;
    }
    delete this;
}

void Ref::releaseLater() {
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
        delete this;
        return;
    }
    pool->addObject(this);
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

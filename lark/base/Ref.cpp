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

// Per thread: only the thread that opened a hold parks its objects.
thread_local uint32_t t_deletionHolds = 0;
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
    if (t_deletionHolds > 0) {
        _referenceCount = 1;
        autorelease();
        return;
    }
    delete this;
}

void Ref::holdDeletions() {
    ++t_deletionHolds;
}

void Ref::endDeletionHold() {
    if (t_deletionHolds > 0) {
        --t_deletionHolds;
    }
}

}  // namespace lark

/*
 * Frees texture memory in the middle of a script run, when the texture accounting asks for relief.
 * It looks for natives whose every reference is a release already waiting in an autorelease pool,
 * and weakens the roots of their script objects for one collection. Those still reachable from
 * script are rooted again; the others are let go early, and the answer says whether the held bytes
 * fell.
 */
#include "lark/scripting/js-bindings/manual/ScriptMemoryRelief.h"

#include <js/HeapAPI.h>
#include <jsapi.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Ref.h"
#include "lark/base/RefLetGo.h"
#include "lark/platform/TextureMemory.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// How many releases the frame's drain will make of each object.
std::unordered_map<const void*, uint32_t> pendingReleases() {
    std::unordered_map<const void*, uint32_t> pending;
    lark::PoolManager* pools = lark::PoolManager::getInstance();
    lark::AutoreleasePool* frame = pools->getFramePool();
    lark::AutoreleasePool* current = pools->getCurrentPool();
    // The current pool may be the frame pool itself; counting it twice would make an object with
    // another owner look as if only the pool held it.
    for (lark::AutoreleasePool* pool : {frame, current != frame ? current : nullptr}) {
        if (pool == nullptr) {
            continue;
        }
        for (lark::Ref* object : pool->getObjects()) {
            // An object in the pools twice counts 2, one for each release to come.
            ++pending[object];
        }
    }
    return pending;
}

bool relieveTextureMemory() {
    if (!ScriptingCore::isHostThread() || ScriptingCore::entryDepth() == 0) {
        return false;
    }
    ScriptingCore* host = ScriptingCore::existingInstance();
    JSContext* cx = host != nullptr ? host->getGlobalContext() : nullptr;
    ProxyRegistry* proxies = host != nullptr ? host->proxyRegistry() : nullptr;
    if (cx == nullptr || proxies == nullptr || JS::RuntimeHeapIsBusy() || host->getFinalizing() != nullptr) {
        return false;
    }
    const std::unordered_map<const void*, uint32_t> pending = pendingReleases();
    // Objects only the pool holds, whose script objects only the host's
    // records keep alive: held weakly for one collection.
    std::vector<lark::Ref*> weakened;
    for (const auto& entry : proxies->snapshot()) {
        // Records hold bare pointers; being found in a pool is what shows this one to be a Ref, so
        // the cast below comes after.
        auto found = pending.find(entry.first);
        JSNativeProxy* proxy = entry.second;
        if (found == pending.end() || proxy->obj.unbarrieredGet() == nullptr) {
            continue;
        }
        auto* native = static_cast<lark::Ref*>(entry.first);
        // Equal counts mean the drain would destroy it: 2 references and 2 pending releases
        // qualify, 3 references mean another owner.
        if (native->getReferenceCount() == found->second) {
            proxies->unroot(proxy);
            weakened.push_back(native);
        }
    }
    if (weakened.empty()) {
        return false;
    }
    JS_GC(cx);
    bool gaveBack = false;
    for (lark::Ref* native : weakened) {
        // Looked up afresh, since the collection drops the records of collected script objects.
        if (JSNativeProxy* proxy = proxies->findByNative(native)) {
            proxies->root(proxy, proxy->rootName);
            continue;
        }
        // No script can reach it, nothing but the pool holds it.
        const uint64_t before = lark::TextureMemory::getHeldBytes();
        lark::RefLetGo::note(native);
        gaveBack = gaveBack || lark::TextureMemory::getHeldBytes() < before;
    }
    return gaveBack;
}

}  // namespace

namespace ScriptMemoryRelief {

// Can be set before a host exists: the relief checks for one on each call and answers false
// without it.
void install() {
    lark::TextureMemory::setPressureRelief(&relieveTextureMemory);
}

void remove() {
    lark::TextureMemory::setPressureRelief(nullptr);
}

}  // namespace ScriptMemoryRelief

// The process-wide stack of autorelease pools; its top is the current pool.
//
// The first use creates the manager together with the one pool the engine
// drains after every frame, "lark autorelease pool", which stays at the
// bottom of the stack: objects whose last reference went while deletions
// were held (Ref::holdDeletions) are parked there, so a pool pushed above it
// and popped early never deletes them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lark {

class AutoreleasePool;
class Ref;

class PoolManager {
public:
    static PoolManager* getInstance();
    // Destroys every pool (releasing what they hold), then the manager.
    static void destroyInstance();

    // Null only while the manager is being destroyed.
    AutoreleasePool* getCurrentPool() const {
        return _releasePoolStack.empty() ? nullptr : _releasePoolStack.back();
    }
    std::size_t getPoolCount() const { return _releasePoolStack.size(); }
    // The frame's pool, the bottom of the stack; null while the manager is
    // being destroyed, so that what is let go then (deletions held or not) is
    // deleted at once instead of parked in a pool that is going away.
    AutoreleasePool* getFramePool() const {
        return _closing || _releasePoolStack.empty() ? nullptr : _releasePoolStack.front();
    }

    // The frame's drain (and a restart's): clears the current pool and, when
    // a pool was pushed above it, the frame's pool too. Asked for while
    // deletions are held (from inside a script), what it releases for the
    // last time is parked again for the next drain.
    void drain();
    // Whether a drain would release anything: the current pool and the
    // frame's pool both empty.
    bool hasNothingToDrain() const;
    // How many times the next drain releases the object (the frame's pool
    // and the current one); a walk over both, for rare questions.
    uint32_t pendingReleasesOf(const Ref* object) const;

    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void push(AutoreleasePool* pool);
    void pop(AutoreleasePool* pool);

    std::vector<AutoreleasePool*> _releasePoolStack;
    bool _closing = false;
};

}  // namespace lark

// The process-wide stack of autorelease pools; its top is the current pool.
//
// The first use creates the manager together with the one pool the engine
// drains after every frame, "lark autorelease pool". Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace lark {

class AutoreleasePool;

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

    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

private:
    friend class AutoreleasePool;

    PoolManager();
    ~PoolManager();

    void push(AutoreleasePool* pool);
    void pop(AutoreleasePool* pool);

    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace lark

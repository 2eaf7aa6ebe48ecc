// A batch of pending releases: objects autoreleased during a frame are
// released together when the director drains the pool after the frame.
//
// The pool does not retain what it holds; it owns the one release each
// addition stands for. Constructing a pool makes it the current one (it
// pushes itself on the PoolManager stack); destroying it releases what is
// left and pops it. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lark {

class Ref;

class AutoreleasePool {
public:
    // Room reserved up front so that a common frame never reallocates.
    static constexpr std::size_t kReservedObjects = 150;
    // Clears over which the pool watches how many objects a frame brings:
    // after a spike (a screen of 50,000 nodes built once) it gives back what
    // it grew to once a whole window of clears used under a quarter of it.
    static constexpr std::size_t kUseWindowClears = 120;

    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // No duplicate check: an object added twice is released twice.
    void addObject(Ref* object) { _managedObjects.push_back(object); }

    // Releases every object once, oldest first. An object autoreleased while
    // this runs (from a destructor, say) waits for the next clear.
    void clear();

    const std::string& getName() const { return _name; }
    std::size_t getObjectCount() const { return _managedObjects.size(); }
    // Slots available before the pool has to reallocate.
    std::size_t getCapacity() const { return _managedObjects.capacity(); }
    bool contains(const Ref* object) const;
    // The objects waiting for the clear, oldest first (an object added
    // twice appears twice).
    const std::vector<Ref*>& getObjects() const { return _managedObjects; }

private:
    std::vector<Ref*> _managedObjects;
    // The previous clear's array, kept with its capacity so that clearing
    // can swap it in instead of allocating a fresh one every frame.
    std::vector<Ref*> _spareObjects;
    std::string _name;
    // The most objects one clear released in the current window, and the
    // clears counted in it.
    std::size_t _windowPeak = 0;
    std::size_t _windowClears = 0;

    // At the end of each window: the arrays shrink to what the window used
    // when they hold four times as much.
    void giveBackAfterSpike(std::vector<Ref*>& spare);
};

}  // namespace lark

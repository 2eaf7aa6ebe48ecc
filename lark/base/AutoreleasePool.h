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

private:
    std::vector<Ref*> _managedObjects;
    // The previous clear's array, kept with its capacity so that clearing
    // can swap it in instead of allocating a fresh one every frame.
    std::vector<Ref*> _spareObjects;
    std::string _name;
};

}  // namespace lark

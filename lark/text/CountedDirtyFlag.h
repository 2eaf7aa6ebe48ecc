// A dirty flag that counts every time it is set, so a result computed while
// it was dirty can tell later whether anything marked the object dirty again
// since (a flag that is already set does not show that by its value).
#pragma once

#include <cstdint>

namespace lark {

class CountedDirtyFlag {
public:
    CountedDirtyFlag() = default;
    explicit CountedDirtyFlag(bool dirty) : _dirty(dirty) {}

    CountedDirtyFlag& operator=(bool dirty) {
        _dirty = dirty;
        ++_sets;
        return *this;
    }
    operator bool() const { return _dirty; }

    // Changes whenever the flag is set, to either value.
    uint64_t sets() const { return _sets; }

private:
    bool _dirty = false;
    uint64_t _sets = 0;
};

}  // namespace lark

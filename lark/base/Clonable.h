// Interface of objects that can produce a copy of themselves (actions,
// animations, sprite frames, point arrays, the legacy containers).
//
// A clone is a new, independent object; reference-counted clones come back
// autoreleased, like every other object made by a create function.
#pragma once

namespace lark {

class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace lark

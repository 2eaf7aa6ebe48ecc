// The allowance an object was made under, kept for what it builds later on
// its maker's behalf: at its first layout and its first drawing.
//
// A widget a UI file's read made lays out at the size its parent settles
// when the tree enters a scene, and a text draws at its first visit, after
// the read has returned. What they make then is sized by the file (a text
// area of a parent's percent, a text re-measured in it), so it is paid from
// the read's allowance (AllocationAllowance.h): such an object keeps the
// allowance it was made under, when one that can be kept (shared) was
// installed, installs it while it does that work (Scope), and lets it go
// once it has been drawn. Whatever it makes later is its owner's own doing.
// Main thread only, as the objects that keep one.
#pragma once

#include <memory>

#include "lark/base/AllocationAllowance.h"

namespace lark {

class FirstDrawAllowance {
public:
    // Takes the allowance installed on this thread, if it can be kept.
    FirstDrawAllowance() : _allowance(AllocationAllowance::currentShared()) {}

    bool isHeld() const { return _allowance != nullptr; }
    // The object has been drawn: what it makes from now on is not its
    // maker's.
    void letGo() { _allowance.reset(); }

    // Installs the kept allowance on this thread while the scope lives;
    // leaves the installed one in place when none is kept.
    class Scope {
    public:
        explicit Scope(const FirstDrawAllowance& kept) : _scope(kept._allowance.get()) {}

    private:
        AllocationAllowance::Scope _scope;
    };

private:
    std::shared_ptr<AllocationAllowance> _allowance;
};

}  // namespace lark

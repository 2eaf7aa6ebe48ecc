// Releases the children that dying parents hand over, from one loop.
//
// A parent's destructor releasing its children itself would run each
// child's destructor inside its own, so destroying a deep tree would nest
// as deep as the tree and could overflow the stack. Instead every dying
// parent hands its children here: the outermost hand-over releases them in
// order, and the hand-overs made by the destructors it sets off only join
// its queue. The stack then stays flat whatever the depth of the tree.
// Main thread only.
#pragma once

#include <vector>

#include "lark/base/Vector.h"

namespace lark {

class Node;

class ChildReleaseQueue {
public:
    // Takes over the list's reference to each of its nodes (the list is left
    // empty) and releases them in list order, now or, when a release is
    // already under way, at the end of that one.
    static void releaseChildren(Vector<Node*>& children);

private:
    ChildReleaseQueue() = default;
    static ChildReleaseQueue& instance();

    std::vector<Node*> _waiting;
    bool _releasing = false;
};

}  // namespace lark

// Which owners of an object die at the frame's drain.
//
// Inside a script call nothing is deleted: a node whose last owner let go
// waits in the frame's pool, and with it the subtree only it holds and the
// textures and frames only that subtree holds. A question such as "is this
// texture still used?" asked in the same call must not count those owners:
// a level change (the old level removed, unused textures dropped, the new
// level loaded) would otherwise find every old texture still in use.
//
// Built once from the frame's pool; counts only what is sure to die: a node
// its last owner let go (and no parent took since) that the pool alone
// holds, its children that only it and the pool hold, and so on down, and
// the textures and sprite frames of those sprites. An object revived later
// in the call (a parent takes the node again) keeps what it holds. Main
// thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace lark {

class Node;
class Ref;

class FrameEndOwners {
public:
    FrameEndOwners();

    // How many of the object's references are held by objects that die at
    // the frame's drain (not counting the pool's own).
    uint32_t doomedHoldsOn(const Ref* object) const;
    // Whether any let-go node was found.
    bool empty() const { return _doomedHolds.empty(); }

private:
    uint32_t pendingReleasesOf(const Ref* object) const;
    void markSubtree(Node* node);
    void hold(const Ref* object);

    std::unordered_map<const Ref*, uint32_t> _pending;
    std::unordered_map<const Ref*, uint32_t> _doomedHolds;
};

}  // namespace lark

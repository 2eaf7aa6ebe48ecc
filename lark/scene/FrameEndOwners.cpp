/*
 * Works out from the autorelease pools which nodes the coming drain will destroy, and how many
 * references they and what dies with them hold on other objects. The constructor does all the
 * work: it tallies the pool entries, picks the nodes that die at the top of a subtree and walks
 * down from each. The queries look up those finished tallies, so a retain or release made after
 * construction is not seen.
 */
#include "lark/scene/FrameEndOwners.h"

#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"

namespace lark {

FrameEndOwners::FrameEndOwners() {
    PoolManager* pools = PoolManager::getInstance();
    AutoreleasePool* frame = pools->getFramePool();
    AutoreleasePool* current = pools->getCurrentPool();
    // The drain clears both.
    for (AutoreleasePool* pool : {frame, current != frame ? current : nullptr}) {
        // The second slot is null when the current pool is the frame pool itself, which keeps its
        // entries from being counted twice.
        if (pool == nullptr) {
            continue;
        }
        for (Ref* object : pool->getObjects()) {
            ++_pending[object];
        }
    }
    std::vector<Node*> roots;
    for (const auto& entry : _pending) {
        auto* node = dynamic_cast<Node*>(const_cast<Ref*>(entry.first));
        // Two references against one pool entry mean another owner, so the node is no root; two
        // against two entries make it one.
        if (node != nullptr && node->_letGo && node->getParent() == nullptr &&
            node->getReferenceCount() == entry.second) {
            roots.push_back(node);
        }
    }
    for (Node* root : roots) {
        markSubtree(root);
    }
}

uint32_t FrameEndOwners::pendingReleasesOf(const Ref* object) const {
    auto found = _pending.find(object);
    return found != _pending.end() ? found->second : 0;
}

uint32_t FrameEndOwners::doomedHoldsOn(const Ref* object) const {
    auto found = _doomedHolds.find(object);
    return found != _doomedHolds.end() ? found->second : 0;
}

void FrameEndOwners::hold(const Ref* object) {
    if (object != nullptr) {
        ++_doomedHolds[object];
    }
}

void FrameEndOwners::markSubtree(Node* node) {
    // Sure to die: every reference it has is the pool's or a dying holder's.
    auto dies = [this](const Ref* object) {
        return object->getReferenceCount() == pendingReleasesOf(object) + doomedHoldsOn(object);
    };
    std::vector<Node*> walk{node};
    while (!walk.empty()) {
        Node* dying = walk.back();
        walk.pop_back();
        if (auto* sprite = dynamic_cast<Sprite*>(dying)) {
            hold(sprite->getTexture());
            if (SpriteFrame* frame = sprite->_spriteFrame) {
                hold(frame);
                // Tested after hold() has counted this sprite: a frame with two references, shared
                // by two dying sprites, passes only at the second, so its own hold on the texture
                // is counted once.
                if (dies(frame)) {
                    hold(frame->_texture);
                }
            }
        }
        for (Node* child : dying->getChildren()) {
            hold(child);
            if (dies(child)) {
                walk.push_back(child);
            }
        }
    }
}

}  // namespace lark

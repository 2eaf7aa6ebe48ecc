#include "lark/scene/NodeTreeBounds.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "lark/scene/ProtectedNode.h"

namespace lark {

namespace {

// A protected node's protected children, read through a pointer to the
// member taken in a class derived from it (which may name it): the measure
// needs the list, and the class gives no other way to it.
struct ProtectedChildrenOf : ProtectedNode {
    static const Vector<Node*>& of(const ProtectedNode* node) {
        return node->*(&ProtectedChildrenOf::_protectedChildren);
    }
};

}  // namespace

std::size_t subtreeLevels(const Node* node, std::size_t most) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Node*, std::size_t>> pending{{node, 1}};
    while (!pending.empty() && deepest <= most) {
        const auto [current, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const Node* child : current->getChildren()) {
            pending.emplace_back(child, level + 1);
        }
        if (const auto* holder = dynamic_cast<const ProtectedNode*>(current)) {
            for (const Node* child : ProtectedChildrenOf::of(holder)) {
                pending.emplace_back(child, level + 1);
            }
        }
    }
    return deepest;
}

}  // namespace lark

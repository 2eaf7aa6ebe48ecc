// Whether a node shows as far as its ancestors go: the older views and
// controls refuse touches under a hidden ancestor.
#pragma once

#include "lark/scene/Node.h"

namespace lark {
namespace extension {

// False as soon as one node from `first` up to the root is hidden.
inline bool allVisibleFrom(const Node* first) {
    for (const Node* node = first; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

}  // namespace extension
}  // namespace lark

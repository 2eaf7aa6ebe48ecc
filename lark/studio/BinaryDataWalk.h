// A walk of a binary studio-data tree that always ends.
//
// Children ranges are checked, but nothing stops two nodes from listing the
// same block of children, or a node from listing itself: 255 children that
// all point at one block of 255 make a three-level walk of a 4 KB file visit
// 16.6 million nodes, and a loop never ends. A well-formed tree visits each
// record once, so a walk may visit at most as many nodes as the node table
// holds, and go at most kMaxBinaryDataDepth levels deep; past either bound
// it stops with a log line.
#pragma once

#include <cstddef>

#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

// Deeper than any editor file nests (a widget tree ten widgets deep is
// about forty levels).
constexpr int kMaxBinaryDataDepth = 256;

namespace binary_data_walk {
// The log lines of a walk cut short.
void reportOverBudget(size_t budget);
void reportTooDeep();
}  // namespace binary_data_walk

// Calls visit(node, depth) for `root` (depth 0) and every node below it,
// depth first, children in file order. True when the whole tree was
// visited; false (with a log line) when it exceeded the visit budget or the
// depth limit, or when there is no root.
template <typename Visit>
bool walkBinaryData(const BinaryDataDocument& document, const BinaryDataNode* root, Visit&& visit) {
    if (root == nullptr || !document.holds(root)) {
        return false;
    }
    // The children still to visit on each level, on the stack: a walk
    // allocates nothing.
    struct Level {
        const BinaryDataNode* next;
        const BinaryDataNode* end;
    };
    Level levels[kMaxBinaryDataDepth];
    int depth = 0;
    size_t budget = document.getNodeCount() - 1;
    visit(*root, 0);
    if (const BinaryDataNode* children = root->getChildren(&document)) {
        levels[depth++] = {children, children + root->getChildCount()};
    }
    while (depth > 0) {
        Level& level = levels[depth - 1];
        if (level.next == level.end) {
            --depth;
            continue;
        }
        const BinaryDataNode& node = *level.next++;
        if (budget == 0) {
            binary_data_walk::reportOverBudget(document.getNodeCount());
            return false;
        }
        --budget;
        visit(node, depth);
        const int count = node.getChildCount();
        const BinaryDataNode* children =
            count != 0 ? document.nodesAt(node.childrenOffset(), size_t(count)) : nullptr;
        if (children != nullptr) {
            if (depth >= kMaxBinaryDataDepth) {
                binary_data_walk::reportTooDeep();
                return false;
            }
            levels[depth++] = {children, children + count};
        }
    }
    return true;
}

}  // namespace larkstudio

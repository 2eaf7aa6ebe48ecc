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
#include <vector>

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
    struct Level {
        const BinaryDataNode* next;
        int remaining;
    };
    const size_t budget = document.getNodeCount();
    size_t visited = 1;
    visit(*root, 0);
    std::vector<Level> levels;
    if (const BinaryDataNode* children = root->getChildren(&document)) {
        levels.push_back({children, root->getChildCount()});
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.remaining == 0) {
            levels.pop_back();
            continue;
        }
        const BinaryDataNode* node = level.next;
        ++level.next;
        --level.remaining;
        if (++visited > budget) {
            binary_data_walk::reportOverBudget(budget);
            return false;
        }
        const int depth = static_cast<int>(levels.size());
        visit(*node, depth);
        if (const BinaryDataNode* children = node->getChildren(&document)) {
            if (depth >= kMaxBinaryDataDepth) {
                binary_data_walk::reportTooDeep();
                return false;
            }
            levels.push_back({children, node->getChildCount()});
        }
    }
    return true;
}

}  // namespace larkstudio

// The bound on a node tree's depth, and the measure adoption judges it by.
//
// The walks over a tree (entering and leaving it, visiting, enumerating,
// the colour cascade) recurse once per level, so a tree deep enough would
// run them out of stack. Every adoption (Node::canAdopt: addChild, the
// protected children, the batch nodes' own) refuses a child whose subtree
// would end deeper than kMaxNodeTreeDepth levels, a root being level 1 and
// protected children counting as children; no walk can then overflow. The walks
// were tried at that depth on the main thread under the sanitizers; no scene
// an editor or a game builds comes near it.
#pragma once

#include <cstddef>

namespace lark {

class Node;

constexpr std::size_t kMaxNodeTreeDepth = 10240;

// Levels of the node's subtree (1 for a leaf), protected children included,
// counted up to `most` + 1: the measure stops once it is past. Iterative,
// since the subtree measured may be the too-deep one being refused.
std::size_t subtreeLevels(const Node* node, std::size_t most);

}  // namespace lark

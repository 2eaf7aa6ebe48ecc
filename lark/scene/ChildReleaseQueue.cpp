#include "lark/scene/ChildReleaseQueue.h"

#include <cstddef>

#include "lark/scene/Node.h"

namespace lark {

ChildReleaseQueue& ChildReleaseQueue::instance() {
    // Never destroyed: nodes may die while the program's statics are torn
    // down.
    static ChildReleaseQueue* const queue = new ChildReleaseQueue();
    return *queue;
}

void ChildReleaseQueue::releaseChildren(Vector<Node*>& children) {
    ChildReleaseQueue& queue = instance();
    for (Node* child : children) {
        child->retain();
        queue._waiting.push_back(child);
    }
    children.clear();
    if (queue._releasing) {
        return;
    }
    queue._releasing = true;
    // By index: each release may queue the children of the node it ends.
    for (std::size_t i = 0; i < queue._waiting.size(); ++i) {
        queue._waiting[i]->release();
    }
    queue._waiting.clear();
    queue._releasing = false;
}

}  // namespace lark

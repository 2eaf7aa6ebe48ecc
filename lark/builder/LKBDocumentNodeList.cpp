/*
 * Lists nodes in the order added, holding a reference to each but the root. A null life flag marks
 * an entry that owns its reference; the destructor releases only those, and nodes() checks the
 * flag of the others.
 */
#include "lark/builder/LKBDocumentNodeList.h"

namespace larkbuilder {

LKBDocumentNodeList::~LKBDocumentNodeList() {
    for (const Entry& entry : _entries) {
        if (!entry.alive) {
            entry.node->release();
        }
    }
}

void LKBDocumentNodeList::add(lark::Node* node, const lark::Node* root) {
    if (node == nullptr) {
        return;
    }
    if (node == root) {
        _entries.push_back({node, node->getLifeFlag()});
        return;
    }
    node->retain();
    _entries.push_back({node, nullptr});
}

lark::Vector<lark::Node*> LKBDocumentNodeList::nodes() const {
    lark::Vector<lark::Node*> nodes;
    nodes.reserve(_entries.size());
    for (const Entry& entry : _entries) {
        if (!entry.alive || *entry.alive) {
            nodes.pushBack(entry.node);
        }
    }
    return nodes;
}

}  // namespace larkbuilder

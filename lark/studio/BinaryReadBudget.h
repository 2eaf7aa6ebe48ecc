// Reading a binary studio-data tree by name, within bounds.
//
// Readers that look children up by name (the older editor actions) walk a
// few fixed levels, but nothing in a file stops 255 children from all
// pointing at one block of 255: five such levels ask for 10^12 visits of a
// few kilobytes of file. A well-formed tree visits each record once, so one
// read of a document may visit at most as many nodes as its node table
// holds; past that it stops with one log line and keeps what it read.
//
// Scalars are texts: integers read as the C library reads decimal text,
// held within the int range; decimals as every binary reader reads them
// (larkstudio::reader_text::toFloat).
#pragma once

#include <cstddef>

#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

class BinaryReadBudget {
public:
    // What a read of `document` may visit; nothing without a document.
    explicit BinaryReadBudget(const BinaryDataDocument* document)
        : _left(document != nullptr ? document->getNodeCount() : 0) {}

    // Takes one visit; false (with a log line the first time) once the
    // budget is spent.
    bool take();
    bool spent() const { return _left == 0; }

private:
    size_t _left;
    bool _reported = false;
};

// Calls visit(child) for each child of `node` in file order while the
// budget lasts. False when the budget ran out before the last child.
template <typename Visit>
bool forEachBinaryChild(const BinaryDataDocument* document, const BinaryDataNode* node,
                        BinaryReadBudget& budget, Visit&& visit) {
    if (document == nullptr || node == nullptr) {
        return true;
    }
    const BinaryDataNode* children = node->getChildren(document);
    if (children == nullptr) {
        return true;
    }
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        if (!budget.take()) {
            return false;
        }
        visit(children[i]);
    }
    return true;
}

// The decimal value of a binary text, held within the int range.
int binaryTextToInt(const char* text);

}  // namespace larkstudio

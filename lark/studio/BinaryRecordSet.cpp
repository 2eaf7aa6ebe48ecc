#include "lark/studio/BinaryRecordSet.h"

#include <cstdint>

namespace larkstudio {

void BinaryRecordSet::reset(const BinaryDataDocument* document) {
    _document = document;
    _reached.assign(document != nullptr ? document->getNodeCount() * BinaryDataNode::kSize : 0, false);
}

bool BinaryRecordSet::add(const BinaryDataNode* node) {
    if (_document == nullptr || node == nullptr || !_document->holds(node)) {
        return false;
    }
    // The root is the node table's first record: a record's place is its
    // distance in bytes from there. A whole record starts at least 16 bytes
    // before the table's end, so below getNodeCount() x 16.
    const size_t at =
        size_t(reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(_document->getRootNode()));
    if (_reached[at]) {
        return false;
    }
    _reached[at] = true;
    return true;
}

}  // namespace larkstudio

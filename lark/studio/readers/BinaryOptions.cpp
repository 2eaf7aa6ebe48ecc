#include "lark/studio/readers/BinaryOptions.h"

#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

BinaryOptions::BinaryOptions(const BinaryDataDocument* document, const BinaryDataNode* options)
    : _document(document) {
    const BinaryDataNode* children = options != nullptr ? options->getChildren(document) : nullptr;
    const int count = children != nullptr ? options->getChildCount() : 0;
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        _entries[i] =
            Entry{readerKeyOf(children[i].getName(document)), children[i].getValue(document), &children[i]};
    }
    _count = count < kMaxEntries ? count : kMaxEntries;
}

}  // namespace larkstudio

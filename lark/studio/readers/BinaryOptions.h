// The children of a binary options node, their keys looked up and their
// value texts fetched once. A kind's readers pass over a node several
// times (the common keys, the record keys, the panel's, the scroll and
// list views' own); each pass walks these entries instead of asking the
// document for every name and value again.
//
// Made on the stack by the reader a UI file calls, and handed down the
// chain of its base readers; the document must outlive it. The value texts
// are taken once, here, charged to the UI-file load in progress
// (GUIReader::getReadBudget): many widgets may share one options node, and
// each copies what it is given.
#pragma once

#include <cstdint>

#include "lark/studio/readers/ReaderKeys.h"

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;

class BinaryOptions {
public:
    struct Entry {
        ReaderKey key;
        // The value text, as BinaryDataNode::getValue gives it ("" once the
        // load's budget is refused).
        const char* value;
        const BinaryDataNode* node;
    };

    // No entries for a null node or one without children.
    BinaryOptions(const BinaryDataDocument* document, const BinaryDataNode* options);
    BinaryOptions(const BinaryOptions&) = delete;
    BinaryOptions& operator=(const BinaryOptions&) = delete;

    const BinaryDataDocument* document() const { return _document; }
    const Entry* begin() const { return _entries; }
    const Entry* end() const { return _entries + _count; }

private:
    // A node holds at most 255 children (its count is one byte).
    static constexpr int kMaxEntries = 255;

    const BinaryDataDocument* _document;
    int _count = 0;
    Entry _entries[kMaxEntries];
};

}  // namespace larkstudio

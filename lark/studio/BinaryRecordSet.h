// The node records of one binary studio-data document that a read has
// reached.
//
// Nothing in a file stops two lists from naming the same records: blocks
// of children may be shared, overlap, or start at any byte of the node
// table. A reader that must make at most one thing of each record (one
// widget of each widget record) adds the record here first. One bit per
// byte of the node table: adding costs the same whatever the file, and the
// set is a sixteenth of the table's size.
#pragma once

#include <cstddef>
#include <vector>

#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

class BinaryRecordSet {
public:
    // Empties the set; it now holds records of `document` (none for null).
    void reset(const BinaryDataDocument* document);
    bool isFor(const BinaryDataDocument* document) const { return _document == document; }

    // True when the record was not in the set and now is; false when it
    // was reached before, or is no whole record of the set's document.
    bool add(const BinaryDataNode* node);

private:
    const BinaryDataDocument* _document = nullptr;
    std::vector<bool> _reached;
};

}  // namespace larkstudio

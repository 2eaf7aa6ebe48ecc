// The nodes a script-controlled document hands to the script side (its
// outlets and callback nodes bound to the document), in document order.
//
// Each node is retained except the document's own root: the root holds the
// manager of these lists as its user object, so a retained root would keep
// itself and its manager alive for ever. The root is listed by a weak link
// instead and left out once it has died.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lark/base/Vector.h"
#include "lark/scene/Node.h"

namespace larkbuilder {

class LKBDocumentNodeList {
public:
    LKBDocumentNodeList() = default;
    ~LKBDocumentNodeList();
    LKBDocumentNodeList(const LKBDocumentNodeList&) = delete;
    LKBDocumentNodeList& operator=(const LKBDocumentNodeList&) = delete;

    // Null is ignored; `root` is the document root at the time of the call.
    void add(lark::Node* node, const lark::Node* root);
    // The listed nodes that are alive, in order.
    lark::Vector<lark::Node*> nodes() const;
    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        lark::Node* node;
        // Set for the weakly listed root only.
        std::shared_ptr<const bool> alive;
    };
    std::vector<Entry> _entries;
};

}  // namespace larkbuilder

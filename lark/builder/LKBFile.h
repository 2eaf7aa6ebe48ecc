// The placeholder of a nested document: a plain node that carries the
// nested document's root until the reader puts that root in its place.
// A placeholder never stays in a finished tree unless its document could
// not be read; then it stays, empty.
#pragma once

#include "lark/scene/Node.h"

namespace larkbuilder {

class LKBFile : public lark::Node {
public:
    static LKBFile* create();
    ~LKBFile() override;

    lark::Node* getNestedRoot() const { return _nestedRoot; }
    // Retained; the previous root is released.
    void setNestedRoot(lark::Node* root);

private:
    lark::Node* _nestedRoot = nullptr;
};

}  // namespace larkbuilder

/*
 * Creates the placeholder node and manages its one reference to the nested root, dropped on
 * destruction.
 */
#include "lark/builder/LKBFile.h"

namespace larkbuilder {

LKBFile* LKBFile::create() {
    return lark::createAutoreleased<LKBFile>();
}

LKBFile::~LKBFile() {
    if (_nestedRoot != nullptr) {
        _nestedRoot->release();
    }
}

void LKBFile::setNestedRoot(lark::Node* root) {
    lark::assignRetained(_nestedRoot, root);
}

}  // namespace larkbuilder

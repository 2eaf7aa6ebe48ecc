/*
 * Copies a binary options node's children into a fixed array in one pass, then charges their value
 * texts to the load in progress.
 */
#include "lark/studio/readers/BinaryOptions.h"

#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/readers/GUIReader.h"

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
    UiReadBudget* budget = GUIReader::getInstance()->getReadBudget();
    // With no load in progress there is no budget and the texts stay. A refusal blanks the values
    // but keeps keys and nodes, so loops still meet the same entries.
    if (budget != nullptr &&
        !budget->takeTexts(size_t(_count), [this](size_t i) { return _entries[i].value; })) {
        for (int i = 0; i < _count; ++i) {
            _entries[i].value = "";
        }
    }
}

}  // namespace larkstudio

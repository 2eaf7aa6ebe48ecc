/*
 * Reads one node record in place: the signs of its two 16-bit indexes sort it into four kinds, and
 * the getters branch on them to find type and name. A member of an object has both indexes at zero
 * or above, a plain object only the first, a bare value only the second, an array neither. Each
 * public getter that takes a document first asks it whether the record lies in its node table,
 * then hands stored offsets to its checked lookups, so an offset outside its table ends as "",
 * null or a null type.
 */
#include <cstring>

#include "lark/studio/BinaryDataDocument.h"

namespace larkstudio {

namespace {

// Type letters are 'N' plus the type number.
constexpr signed char kFirstTypeLetter = 'N';
constexpr signed char kFalseLetter = 'O';
constexpr signed char kTrueLetter = 'P';

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

int16_t BinaryDataNode::objectTypeIndex() const {
    // The cast makes the index signed: bytes ff ff give 65535, which becomes -1, and a negative
    // index means there is none.
    return static_cast<int16_t>(_bytes[0] | _bytes[1] << 8);
}

int16_t BinaryDataNode::attributeIndex() const {
    return static_cast<int16_t>(_bytes[2] | _bytes[3] << 8);
}

uint32_t BinaryDataNode::valueOffset() const {
    return uint32_t(_bytes[8]) | uint32_t(_bytes[9]) << 8 | uint32_t(_bytes[10]) << 16 |
           uint32_t(_bytes[11]) << 24;
}

uint32_t BinaryDataNode::childrenOffset() const {
    return uint32_t(_bytes[12]) | uint32_t(_bytes[13]) << 8 | uint32_t(_bytes[14]) << 16 |
           uint32_t(_bytes[15]) << 24;
}

// A boolean's value is its text: false only when it starts with '0'.
int BinaryDataNode::typeFromText(const char* text) {
    return text != nullptr && text[0] == '0' ? kBinaryDataFalse : kBinaryDataTrue;
}

const char* BinaryDataNode::storedValue(const BinaryDataDocument* document) const {
    return document != nullptr ? document->stringAt(valueOffset()) : nullptr;
}

int BinaryDataNode::getType(const BinaryDataDocument* document) const {
    if (document == nullptr || !document->holds(this)) {
        return kBinaryDataNull;
    }
    const int objectType = objectTypeIndex();
    const int attributeInType = attributeIndex();
    if (objectType >= 0 && attributeInType >= 0) {
        signed char letter = 0;
        uint32_t nameOffset = 0;
        if (!document->attribute(objectType, attributeInType, &letter, &nameOffset)) {
            return kBinaryDataNull;
        }
        if (letter == kFalseLetter || letter == kTrueLetter) {
            return typeFromText(storedValue(document));
        }
        // 'S' minus 'N' is 5, a string; 'M' gives -1 and 'U' gives 7, both out of range and so
        // null.
        const int type = letter - kFirstTypeLetter;
        return type >= kBinaryDataNull && type <= kBinaryDataNumber ? type : kBinaryDataNull;
    }
    if (objectType >= 0) {
        return kBinaryDataObject;
    }
    if (attributeInType < 0) {
        return kBinaryDataArray;
    }
    const int type = _bytes[4];
    // A stored 1 or 2 says only that the value is a boolean: a record with 2 and the text "0"
    // reads as false.
    if (type == kBinaryDataFalse || type == kBinaryDataTrue) {
        return typeFromText(storedValue(document));
    }
    return type <= kBinaryDataNumber ? type : kBinaryDataNull;
}

const char* BinaryDataNode::getName(const BinaryDataDocument* document) const {
    if (document == nullptr || !document->holds(this)) {
        return "";
    }
    const int objectType = objectTypeIndex();
    const int attributeInType = attributeIndex();
    if (objectType >= 0 && attributeInType >= 0) {
        signed char letter = 0;
        uint32_t nameOffset = 0;
        return document->attribute(objectType, attributeInType, &letter, &nameOffset)
                   ? orEmpty(document->stringAt(nameOffset))
                   : "";
    }
    if (objectType >= 0) {
        // An object outside any attribute list may carry its own name in the value text; when that
        // is empty or unreadable, the name of its object type stands in.
        const char* value = storedValue(document);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
        uint32_t nameOffset = 0;
        return document->objectTypeName(objectType, &nameOffset) ? orEmpty(document->stringAt(nameOffset))
                                                                 : "";
    }
    if (attributeInType >= 0) {
        return orEmpty(document->stringAt(childrenOffset()));
    }
    return orEmpty(storedValue(document));
}

// The "null" rule reads the value without writing the body: a string table
// may share one "null" text between a string node and a node of another
// type, whose value must stay "null".
const char* BinaryDataNode::getValue(const BinaryDataDocument* document) const {
    if (document == nullptr || !document->holds(this)) {
        return "";
    }
    const char* value = orEmpty(storedValue(document));
    // orEmpty keeps a null pointer from strcmp, and the type is looked up only when the text
    // matches.
    if (std::strcmp(value, "null") == 0 && getType(document) == kBinaryDataString) {
        return "";
    }
    return value;
}

int BinaryDataNode::getChildCount() const {
    return isBareValue() ? 0 : _bytes[4];
}

const BinaryDataNode* BinaryDataNode::getChildren(const BinaryDataDocument* document) const {
    const int count = getChildCount();
    if (count == 0 || document == nullptr || !document->holds(this)) {
        return nullptr;
    }
    // The range is taken whole or not at all: 3 children need 48 bytes inside the table from the
    // offset on.
    return document->nodesAt(childrenOffset(), size_t(count));
}

}  // namespace larkstudio

// Binary studio data: the compact binary form of the editor's JSON documents
// (UI files, scene-component data, armature files; ".lsb" files).
//
// A file is an 88-byte header followed by the body, zlib-compressed or
// stored. The body holds four tables: object types (12-byte records at body
// offset 0), attributes (8-byte records), nodes (16-byte records; the record
// at the node table's start is the root) and NUL-terminated strings; every
// scalar is kept as text. BinaryDataDocument decodes the body once and owns
// it; BinaryDataNode is a node record used in place inside that body, and its
// getters take the document that owns it.
//
// The bytes come from outside, so load() refuses a file whose header does
// not fit its body, and the getters read only within the table a field
// points into: a record, a children range or a text that lies (even partly)
// outside its table reads as null, empty or childless. A tree may still
// share or loop its children; BinaryDataWalk.h walks one within bounds.
//
// A document belongs to one thread at a time; reading it does not change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace larkstudio {

class BinaryDataDocument;

// Every multi-byte field of the format is little-endian.
inline uint32_t readLittleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Value types, numbered as RapidJSON numbers them.
enum BinaryDataType : int {
    kBinaryDataNull = 0,
    kBinaryDataFalse = 1,
    kBinaryDataTrue = 2,
    kBinaryDataObject = 3,
    kBinaryDataArray = 4,
    kBinaryDataString = 5,
    kBinaryDataNumber = 6,
};

// One 16-byte node record inside a document's body. Bytes 0-1: object-type
// index; 2-3: attribute index within that type's list; 4: child count (for
// a bare value, its type); 8-11: value text offset; 12-15: children offset
// in the node table (for a bare value, its name's text offset). Never made
// or copied: only the document hands out nodes.
class BinaryDataNode {
public:
    static constexpr size_t kSize = 16;

    // 0 to 6 (BinaryDataType); a node the document cannot place, or an
    // unknown type letter, is null.
    int getType(const BinaryDataDocument* document) const;
    // The key of a member, the name of an element. Never null; "" when the
    // text cannot be read.
    const char* getName(const BinaryDataDocument* document) const;
    // The value text. Never null; "" when the text cannot be read. The text
    // "null" of a string node reads as "" (the editor writes an absent text
    // so); of any other type it stays.
    const char* getValue(const BinaryDataDocument* document) const;
    // Members of an object, elements of an array; 0 for a bare value, whose
    // byte 4 is its type.
    int getChildCount() const;
    // The first of getChildCount() consecutive records; null without
    // children or when the range does not lie inside the node table.
    const BinaryDataNode* getChildren(const BinaryDataDocument* document) const;

    // The record's fields as stored.
    int16_t objectTypeIndex() const { return static_cast<int16_t>(_bytes[0] | _bytes[1] << 8); }
    int16_t attributeIndex() const { return static_cast<int16_t>(_bytes[2] | _bytes[3] << 8); }
    uint32_t valueOffset() const { return readLittleEndian32(_bytes + 8); }
    uint32_t childrenOffset() const { return readLittleEndian32(_bytes + 12); }
    // A bare value: no object type, an attribute index.
    bool isBareValue() const { return objectTypeIndex() < 0 && attributeIndex() >= 0; }

    BinaryDataNode() = delete;
    BinaryDataNode(const BinaryDataNode&) = delete;
    BinaryDataNode& operator=(const BinaryDataNode&) = delete;

private:
    // The stored value text, before the "null" rule; null when unreadable.
    const char* storedValue(const BinaryDataDocument* document) const;
    // A boolean's type is decided by its text: false only when it starts
    // with '0'.
    static int typeFromText(const char* text) {
        return text != nullptr && text[0] == '0' ? kBinaryDataFalse : kBinaryDataTrue;
    }
    static const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

    unsigned char _bytes[kSize];
};

class BinaryDataDocument {
public:
    static constexpr size_t kHeaderSize = 88;
    // The largest body a file may declare: several times the largest editor
    // file, and no more memory than that is ever set aside for one.
    static constexpr uint32_t kMaxBodySize = 64u << 20;
    // The most a byte of zlib stream inflates to: deflate spends at least
    // two bits on a 258-byte match. A body declared larger than its stream
    // can give is refused before any of it is set aside.
    static constexpr uint64_t kMostInflatedPerByte = 1032;

    BinaryDataDocument();
    ~BinaryDataDocument();
    BinaryDataDocument(const BinaryDataDocument&) = delete;
    BinaryDataDocument& operator=(const BinaryDataDocument&) = delete;

    // Decodes the `size` bytes of a whole file. False, with a log line, when
    // the file is shorter than the header, its body lies past the file, the
    // body size is 0 or above kMaxBodySize, or more than its zlib stream can
    // inflate to (kMostInflatedPerByte), the body does not inflate to
    // exactly that size, or a table or the root lies outside the body. The
    // bytes are not kept. A document keeps its first body: a later load
    // returns true and changes nothing.
    bool load(const unsigned char* bytes, size_t size);
    bool isLoaded() const { return _body != nullptr; }

    // Null until a load succeeds.
    const BinaryDataNode* getRootNode() const;
    // Records in the node table: no walk of a well-formed tree visits more.
    size_t getNodeCount() const;
    size_t getBodySize() const { return _bodySize; }
    // The bytes of its file a load read: the header and the body as stored
    // (a compressed body up to the end of its zlib stream). What a read of
    // the document may spend is reckoned from them (UiReadBudget.h): bytes
    // after them, which nothing reads, buy nothing.
    size_t getReadSize() const { return _readSize; }
    const unsigned char* getBody() const { return _body.get(); }

    // What the node getters read through; each checks the table it reads.
    // The text at `offset` in the string table, or null when it does not
    // end inside that table.
    const char* stringAt(uint32_t offset) const {
        return offset < _terminatedStrings ? reinterpret_cast<const char*>(_stringTable + offset) : nullptr;
    }
    // The string table up to its last NUL, where every text the getters
    // hand out (other than "") lies; null and 0 without a body.
    const char* getStringTable() const { return reinterpret_cast<const char*>(_stringTable); }
    size_t getStringTableSize() const { return _terminatedStrings; }
    // `count` records from `offset` in the node table, or null when they do
    // not all lie inside it.
    const BinaryDataNode* nodesAt(uint32_t offset, size_t count) const {
        return offset <= _nodeTableSize && count <= (_nodeTableSize - offset) / BinaryDataNode::kSize
                   ? reinterpret_cast<const BinaryDataNode*>(_nodeTable + offset)
                   : nullptr;
    }
    // Whether the node is a whole record inside this document's node table.
    bool holds(const BinaryDataNode* node) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(_nodeTable);
        return _nodeTable != nullptr && at < _nodeTableSize && _nodeTableSize - at >= BinaryDataNode::kSize;
    }
    // An object type's name offset; false when the type lies outside its
    // table.
    bool objectTypeName(int objectType, uint32_t* nameOffset) const {
        if (objectType < 0 || size_t(objectType) >= _objectTypeCount) return false;
        *nameOffset = readLittleEndian32(_objectTypeTable + size_t(objectType) * kObjectTypeRecordSize + 4);
        return true;
    }
    // The type letter and key offset of an object type's attribute; false
    // when either record lies outside its table.
    bool attribute(int objectType, int attributeIndex, signed char* letter, uint32_t* nameOffset) const {
        if (objectType < 0 || attributeIndex < 0 || size_t(objectType) >= _objectTypeCount) return false;
        const size_t record =
            size_t(readLittleEndian32(_objectTypeTable + size_t(objectType) * kObjectTypeRecordSize + 8)) +
            size_t(attributeIndex) * kAttributeRecordSize;
        if (record + kAttributeRecordSize > _attributeTableSize) return false;
        *letter = static_cast<signed char>(_attributeTable[record]);
        *nameOffset = readLittleEndian32(_attributeTable + record + 4);
        return true;
    }

private:
    bool decodeBody(const unsigned char* bytes, size_t size);
    bool placeTables();
    // Back to an empty document.
    void clear();

    size_t _readSize = 0;
    // The header, copied: bytes 64-87 as their fields.
    uint32_t _bodySize = 0;
    uint32_t _compressedSize = 0;
    uint32_t _attributeTableOffset = 0;
    uint32_t _nodeTableOffset = 0;
    uint32_t _stringTableOffset = 0;

    std::unique_ptr<unsigned char[]> _body;
    // Where the getters read, set once the body is in place; null and 0
    // while there is none, so that every check fails.
    static constexpr size_t kObjectTypeRecordSize = 12;
    static constexpr size_t kAttributeRecordSize = 8;
    const unsigned char* _objectTypeTable = nullptr;
    size_t _objectTypeCount = 0;
    const unsigned char* _attributeTable = nullptr;
    size_t _attributeTableSize = 0;
    const unsigned char* _nodeTable = nullptr;
    size_t _nodeTableSize = 0;
    const unsigned char* _stringTable = nullptr;
    // The string table up to and including its last NUL: where every text
    // that ends inside the table starts.
    size_t _terminatedStrings = 0;
};

// The node getters, inline: a walk calls them for every node.

inline const char* BinaryDataNode::storedValue(const BinaryDataDocument* document) const {
    return document->stringAt(valueOffset());
}

inline int BinaryDataNode::getType(const BinaryDataDocument* document) const {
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
        // Type letters are 'N' plus the type number; 'O' and 'P' are
        // booleans whatever they say.
        if (letter == 'O' || letter == 'P') {
            return typeFromText(storedValue(document));
        }
        const int type = letter - 'N';
        return type >= kBinaryDataNull && type <= kBinaryDataNumber ? type : kBinaryDataNull;
    }
    if (objectType >= 0) {
        return kBinaryDataObject;
    }
    if (attributeInType < 0) {
        return kBinaryDataArray;
    }
    const int type = _bytes[4];
    if (type == kBinaryDataFalse || type == kBinaryDataTrue) {
        return typeFromText(storedValue(document));
    }
    return type <= kBinaryDataNumber ? type : kBinaryDataNull;
}

inline const char* BinaryDataNode::getName(const BinaryDataDocument* document) const {
    if (document == nullptr || !document->holds(this)) {
        return "";
    }
    const int objectType = objectTypeIndex();
    const int attributeInType = attributeIndex();
    uint32_t nameOffset = 0;
    if (objectType >= 0 && attributeInType >= 0) {
        signed char letter = 0;
        return document->attribute(objectType, attributeInType, &letter, &nameOffset)
                   ? orEmpty(document->stringAt(nameOffset))
                   : "";
    }
    if (objectType >= 0) {
        const char* value = storedValue(document);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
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
inline const char* BinaryDataNode::getValue(const BinaryDataDocument* document) const {
    if (document == nullptr || !document->holds(this)) {
        return "";
    }
    const char* value = orEmpty(storedValue(document));
    if (value[0] == 'n' && value[1] == 'u' && value[2] == 'l' && value[3] == 'l' && value[4] == '\0' &&
        getType(document) == kBinaryDataString) {
        return "";
    }
    return value;
}

inline int BinaryDataNode::getChildCount() const {
    return isBareValue() ? 0 : _bytes[4];
}

inline const BinaryDataNode* BinaryDataNode::getChildren(const BinaryDataDocument* document) const {
    const int count = getChildCount();
    if (count == 0 || document == nullptr || !document->holds(this)) {
        return nullptr;
    }
    return document->nodesAt(childrenOffset(), size_t(count));
}

}  // namespace larkstudio

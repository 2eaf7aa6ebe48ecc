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
    int16_t objectTypeIndex() const;
    int16_t attributeIndex() const;
    uint32_t valueOffset() const;
    uint32_t childrenOffset() const;
    // A bare value: no object type, an attribute index.
    bool isBareValue() const { return objectTypeIndex() < 0 && attributeIndex() >= 0; }

    BinaryDataNode() = delete;
    BinaryDataNode(const BinaryDataNode&) = delete;
    BinaryDataNode& operator=(const BinaryDataNode&) = delete;

private:
    // The stored value text, before the "null" rule.
    const char* storedValue(const BinaryDataDocument* document) const;
    static int typeFromText(const char* text);

    unsigned char _bytes[kSize];
};

class BinaryDataDocument {
public:
    static constexpr size_t kHeaderSize = 88;
    // The largest body a file may declare: several times the largest editor
    // file, and no more memory than that is ever set aside for one.
    static constexpr uint32_t kMaxBodySize = 64u << 20;

    BinaryDataDocument();
    ~BinaryDataDocument();
    BinaryDataDocument(const BinaryDataDocument&) = delete;
    BinaryDataDocument& operator=(const BinaryDataDocument&) = delete;

    // Decodes the `size` bytes of a whole file. False, with a log line, when
    // the file is shorter than the header, its body lies past the file, the
    // body size is 0 or above kMaxBodySize, the body does not inflate to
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
    const unsigned char* getBody() const { return _body.get(); }

    // What the node getters read through; each checks the table it reads.
    // The text at `offset` in the string table, or null when it does not
    // end inside that table.
    const char* stringAt(uint32_t offset) const;
    // `count` records from `offset` in the node table, or null when they do
    // not all lie inside it.
    const BinaryDataNode* nodesAt(uint32_t offset, size_t count) const;
    // Whether the node is a whole record inside this document's node table.
    bool holds(const BinaryDataNode* node) const;
    // An object type's name offset; false when the type lies outside its
    // table.
    bool objectTypeName(int objectType, uint32_t* nameOffset) const;
    // The type letter and key offset of an object type's attribute; false
    // when either record lies outside its table.
    bool attribute(int objectType, int attributeIndex, signed char* letter, uint32_t* nameOffset) const;

private:
    // A table: where it starts in the body and where the next one (or the
    // body) begins.
    struct Extent {
        size_t start = 0;
        size_t end = 0;
        size_t size() const { return end - start; }
    };

    bool decodeBody(const unsigned char* bytes, size_t size);
    bool placeTables();

    // The header, copied: bytes 64-87 as their fields.
    uint32_t _bodySize = 0;
    uint32_t _compressedSize = 0;
    uint32_t _attributeTableOffset = 0;
    uint32_t _nodeTableOffset = 0;
    uint32_t _stringTableOffset = 0;

    std::unique_ptr<unsigned char[]> _body;
    Extent _objectTypes;
    Extent _attributes;
    Extent _nodes;
    Extent _strings;
};

}  // namespace larkstudio

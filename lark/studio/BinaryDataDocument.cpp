#include "lark/studio/BinaryDataDocument.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "lark/base/Log.h"

namespace larkstudio {

namespace {

constexpr size_t kObjectTypeRecordSize = 12;
constexpr size_t kAttributeRecordSize = 8;

uint32_t readU32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

BinaryDataDocument::BinaryDataDocument() = default;

BinaryDataDocument::~BinaryDataDocument() = default;

bool BinaryDataDocument::load(const unsigned char* bytes, size_t size) {
    if (_body != nullptr) {
        return true;
    }
    if (bytes == nullptr || size < kHeaderSize) {
        lark::log("BinaryDataDocument::load: %zu bytes, shorter than the %zu-byte header", size, kHeaderSize);
        return false;
    }
    _bodySize = readU32(bytes + 64);
    _compressedSize = readU32(bytes + 68);
    _attributeTableOffset = readU32(bytes + 76);
    _nodeTableOffset = readU32(bytes + 80);
    _stringTableOffset = readU32(bytes + 84);
    if (!decodeBody(bytes, size) || !placeTables()) {
        _body.reset();
        _bodySize = 0;
        return false;
    }
    return true;
}

bool BinaryDataDocument::decodeBody(const unsigned char* bytes, size_t size) {
    if (_bodySize == 0 || _bodySize > kMaxBodySize) {
        lark::log("BinaryDataDocument::load: body size %u outside 1..%u", _bodySize, kMaxBodySize);
        return false;
    }
    const size_t available = size - kHeaderSize;
    const size_t stored = _compressedSize != 0 ? _compressedSize : _bodySize;
    if (stored > available) {
        lark::log("BinaryDataDocument::load: a %zu-byte body lies past the %zu bytes after the header",
                  stored, available);
        return false;
    }
    _body.reset(new (std::nothrow) unsigned char[_bodySize]);
    if (_body == nullptr) {
        lark::log("BinaryDataDocument::load: no memory for a %u-byte body", _bodySize);
        return false;
    }
    if (_compressedSize == 0) {
        std::memcpy(_body.get(), bytes + kHeaderSize, _bodySize);
        return true;
    }
    uLongf inflated = _bodySize;
    const int result = uncompress(_body.get(), &inflated, bytes + kHeaderSize, _compressedSize);
    if (result != Z_OK || inflated != _bodySize) {
        lark::log("BinaryDataDocument::load: the body does not inflate to %u bytes (zlib %d, %lu bytes)",
                  _bodySize, result, static_cast<unsigned long>(inflated));
        return false;
    }
    return true;
}

// Each table runs from its offset to the next table's (in whatever order a
// writer put them) or to the end of the body, so that a record read through
// one table never reaches into another.
bool BinaryDataDocument::placeTables() {
    const size_t starts[] = {0, _attributeTableOffset, _nodeTableOffset, _stringTableOffset};
    for (size_t start : starts) {
        if (start > _bodySize) {
            lark::log("BinaryDataDocument::load: a table at %zu lies outside the %u-byte body", start,
                      _bodySize);
            return false;
        }
    }
    Extent* extents[] = {&_objectTypes, &_attributes, &_nodes, &_strings};
    for (size_t i = 0; i < 4; ++i) {
        size_t end = _bodySize;
        for (size_t other : starts) {
            if (other > starts[i]) end = std::min(end, other);
        }
        extents[i]->start = starts[i];
        extents[i]->end = end;
    }
    if (_nodes.size() < BinaryDataNode::kSize) {
        lark::log("BinaryDataDocument::load: the root record at %u lies outside the node table",
                  _nodeTableOffset);
        return false;
    }
    return true;
}

const BinaryDataNode* BinaryDataDocument::getRootNode() const {
    return _body != nullptr ? reinterpret_cast<const BinaryDataNode*>(_body.get() + _nodes.start) : nullptr;
}

size_t BinaryDataDocument::getNodeCount() const {
    return _body != nullptr ? _nodes.size() / BinaryDataNode::kSize : 0;
}

const char* BinaryDataDocument::stringAt(uint32_t offset) const {
    if (_body == nullptr || offset >= _strings.size()) {
        return nullptr;
    }
    const unsigned char* text = _body.get() + _strings.start + offset;
    return std::memchr(text, 0, _strings.size() - offset) != nullptr ? reinterpret_cast<const char*>(text)
                                                                     : nullptr;
}

const BinaryDataNode* BinaryDataDocument::nodesAt(uint32_t offset, size_t count) const {
    if (_body == nullptr || offset > _nodes.size() ||
        count > (_nodes.size() - offset) / BinaryDataNode::kSize) {
        return nullptr;
    }
    return reinterpret_cast<const BinaryDataNode*>(_body.get() + _nodes.start + offset);
}

bool BinaryDataDocument::holds(const BinaryDataNode* node) const {
    if (_body == nullptr || node == nullptr) {
        return false;
    }
    const auto at = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(_body.get() + _nodes.start);
    return at >= first && at - first <= _nodes.size() - BinaryDataNode::kSize;
}

bool BinaryDataDocument::objectTypeName(int objectType, uint32_t* nameOffset) const {
    if (_body == nullptr || objectType < 0 ||
        size_t(objectType) >= _objectTypes.size() / kObjectTypeRecordSize) {
        return false;
    }
    *nameOffset = readU32(_body.get() + _objectTypes.start + size_t(objectType) * kObjectTypeRecordSize + 4);
    return true;
}

bool BinaryDataDocument::attribute(int objectType, int attributeIndex, signed char* letter,
                                   uint32_t* nameOffset) const {
    if (_body == nullptr || objectType < 0 || attributeIndex < 0 ||
        size_t(objectType) >= _objectTypes.size() / kObjectTypeRecordSize) {
        return false;
    }
    const size_t listOffset =
        readU32(_body.get() + _objectTypes.start + size_t(objectType) * kObjectTypeRecordSize + 8);
    const size_t recordOffset = listOffset + size_t(attributeIndex) * kAttributeRecordSize;
    if (_attributes.size() < kAttributeRecordSize ||
        recordOffset > _attributes.size() - kAttributeRecordSize) {
        return false;
    }
    const unsigned char* record = _body.get() + _attributes.start + recordOffset;
    *letter = static_cast<signed char>(record[0]);
    *nameOffset = readU32(record + 4);
    return true;
}

}  // namespace larkstudio

#include "lark/studio/BinaryDataDocument.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "lark/base/Log.h"

namespace larkstudio {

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
    _bodySize = readLittleEndian32(bytes + 64);
    _compressedSize = readLittleEndian32(bytes + 68);
    _attributeTableOffset = readLittleEndian32(bytes + 76);
    _nodeTableOffset = readLittleEndian32(bytes + 80);
    _stringTableOffset = readLittleEndian32(bytes + 84);
    if (!decodeBody(bytes, size) || !placeTables()) {
        clear();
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
    if (_compressedSize != 0 && uint64_t(_bodySize) > uint64_t(_compressedSize) * kMostInflatedPerByte) {
        lark::log("BinaryDataDocument::load: a %u-byte zlib stream cannot inflate to the %u bytes declared",
                  _compressedSize, _bodySize);
        return false;
    }
    _body.reset(new (std::nothrow) unsigned char[_bodySize]);
    if (_body == nullptr) {
        lark::log("BinaryDataDocument::load: no memory for a %u-byte body", _bodySize);
        return false;
    }
    if (_compressedSize == 0) {
        std::memcpy(_body.get(), bytes + kHeaderSize, _bodySize);
        _readSize = kHeaderSize + _bodySize;
        return true;
    }
    // The body is a zlib stream; libdeflate inflates it in one call about
    // twice as fast as zlib's own uncompress, and like it checks the
    // Adler-32 sum and ignores bytes after the stream's end.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (inflater == nullptr) {
        lark::log("BinaryDataDocument::load: no memory for the inflater");
        return false;
    }
    size_t consumed = 0;
    size_t inflated = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        inflater.get(), bytes + kHeaderSize, _compressedSize, _body.get(), _bodySize, &consumed, &inflated);
    if (result != LIBDEFLATE_SUCCESS || inflated != _bodySize) {
        lark::log(
            "BinaryDataDocument::load: the body does not inflate to %u bytes (libdeflate %d, %zu bytes)",
            _bodySize, int(result), inflated);
        return false;
    }
    _readSize = kHeaderSize + consumed;
    return true;
}

// Each table runs from its offset to the next table's (in whatever order a
// writer put them) or to the end of the body, so that a record read through
// one table never reaches into another.
bool BinaryDataDocument::placeTables() {
    const size_t starts[] = {0, _attributeTableOffset, _nodeTableOffset, _stringTableOffset};
    size_t ends[4];
    for (size_t i = 0; i < 4; ++i) {
        if (starts[i] > _bodySize) {
            lark::log("BinaryDataDocument::load: a table at %zu lies outside the %u-byte body", starts[i],
                      _bodySize);
            return false;
        }
        ends[i] = _bodySize;
        for (size_t other : starts) {
            if (other > starts[i]) ends[i] = std::min(ends[i], other);
        }
    }
    if (ends[2] - starts[2] < BinaryDataNode::kSize) {
        lark::log("BinaryDataDocument::load: the root record at %u lies outside the node table",
                  _nodeTableOffset);
        return false;
    }
    const unsigned char* body = _body.get();
    _objectTypeTable = body;
    _objectTypeCount = ends[0] / kObjectTypeRecordSize;
    _attributeTable = body + starts[1];
    _attributeTableSize = ends[1] - starts[1];
    _nodeTable = body + starts[2];
    _nodeTableSize = ends[2] - starts[2];
    _stringTable = body + starts[3];
    // A text ends inside the string table exactly when it starts before the
    // table's last NUL: found once here, so that no lookup has to scan.
    _terminatedStrings = ends[3] - starts[3];
    while (_terminatedStrings > 0 && _stringTable[_terminatedStrings - 1] != 0) {
        --_terminatedStrings;
    }
    return true;
}

void BinaryDataDocument::clear() {
    _body.reset();
    _bodySize = 0;
    _readSize = 0;
    _objectTypeTable = nullptr;
    _objectTypeCount = 0;
    _attributeTable = nullptr;
    _attributeTableSize = 0;
    _nodeTable = nullptr;
    _nodeTableSize = 0;
    _stringTable = nullptr;
    _terminatedStrings = 0;
}

const BinaryDataNode* BinaryDataDocument::getRootNode() const {
    return reinterpret_cast<const BinaryDataNode*>(_nodeTable);
}

size_t BinaryDataDocument::getNodeCount() const {
    return _nodeTableSize / BinaryDataNode::kSize;
}

}  // namespace larkstudio

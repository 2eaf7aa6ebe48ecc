#include "lark/builder/LKBByteCursor.h"

#include <cstring>

namespace larkbuilder {

void LKBByteCursor::reset(const unsigned char* bytes, std::size_t size) {
    _bytes = bytes;
    _size = bytes != nullptr ? size : 0;
    _byte = 0;
    _bit = 0;
    _failed = false;
}

bool LKBByteCursor::canRead(std::size_t count) {
    if (_failed || _byte > _size || _size - _byte < count) {
        _failed = true;
        return false;
    }
    return true;
}

uint8_t LKBByteCursor::readByte() {
    if (!canRead(1)) {
        return 0;
    }
    return _bytes[_byte++];
}

bool LKBByteCursor::readBit() {
    if (!canRead(1)) {
        return false;
    }
    const bool bit = (_bytes[_byte] & (1u << _bit)) != 0;
    if (++_bit == 8) {
        _bit = 0;
        ++_byte;
    }
    return bit;
}

bool LKBByteCursor::readPackedBits(uint64_t* value) {
    int zeroBits = 0;
    while (!readBit()) {
        if (_failed) {
            return false;
        }
        if (++zeroBits > kMaxPackedZeroBits) {
            _failed = true;
            return false;
        }
    }
    uint64_t result = 1;
    for (int i = 0; i < zeroBits; ++i) {
        result = (result << 1) | (readBit() ? 1u : 0u);
    }
    if (_failed) {
        return false;
    }
    if (_bit != 0) {
        _bit = 0;
        ++_byte;
    }
    *value = result;
    return true;
}

float LKBByteCursor::readRawFloat() {
    if (!canRead(4)) {
        return 0.0f;
    }
    const uint32_t bits = uint32_t(_bytes[_byte]) | (uint32_t(_bytes[_byte + 1]) << 8) |
                          (uint32_t(_bytes[_byte + 2]) << 16) | (uint32_t(_bytes[_byte + 3]) << 24);
    _byte += 4;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::string LKBByteCursor::readUTF8() {
    const uint32_t high = readByte();
    const uint32_t low = readByte();
    const std::size_t length = (high << 8) | low;
    if (!canRead(length)) {
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(_bytes + _byte);
    _byte += length;
    const void* zero = std::memchr(start, 0, length);
    return std::string(start, zero != nullptr ? static_cast<const char*>(zero) - start : length);
}

bool LKBByteCursor::readMagic(const char magic[4]) {
    if (!canRead(4)) {
        return false;
    }
    const bool same = std::memcmp(_bytes + _byte, magic, 4) == 0;
    _byte += 4;
    return same;
}

}  // namespace larkbuilder

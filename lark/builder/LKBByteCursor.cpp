#include "lark/builder/LKBByteCursor.h"

#include <cstring>

namespace larkbuilder {

namespace {

// A packed integer is used as a 32-bit int: v may hold at most 32 bits.
constexpr int kMaxPackedIntegerBits = 31;

uint32_t reverseBits(uint32_t bits) {
    bits = ((bits >> 1) & 0x55555555u) | ((bits & 0x55555555u) << 1);
    bits = ((bits >> 2) & 0x33333333u) | ((bits & 0x33333333u) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0Fu) | ((bits & 0x0F0F0F0Fu) << 4);
    bits = ((bits >> 8) & 0x00FF00FFu) | ((bits & 0x00FF00FFu) << 8);
    return (bits >> 16) | (bits << 16);
}

}  // namespace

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

int32_t LKBByteCursor::readPackedInt(bool isSigned) {
    uint64_t value = 0;
    if (!readPackedWord(&value) && !readPackedBits(&value)) {
        return 0;
    }
    if (!isSigned) {
        return static_cast<int32_t>(static_cast<uint32_t>(value - 1));
    }
    const int64_t half = static_cast<int64_t>(value / 2);
    return static_cast<int32_t>((value & 1u) != 0 ? half : -half);
}

bool LKBByteCursor::readPackedWord(uint64_t* value) {
    // A packed integer starts on a byte boundary; with eight bytes left its
    // at most 63 bits (31 zeros, the one, 31 more) lie in one word, read
    // without a branch per bit.
    if (_failed || _bit != 0 || _byte > _size || _size - _byte < 8) {
        return false;
    }
    uint64_t word = 0;
    std::memcpy(&word, _bytes + _byte, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    if (word == 0) {
        return false;
    }
    const int zeroBits = __builtin_ctzll(word);
    if (zeroBits > kMaxPackedIntegerBits) {
        return false;
    }
    // The zeroBits bits after the one come first-most-significant: reversed.
    const uint32_t field = static_cast<uint32_t>((word >> (zeroBits + 1)) & ((uint64_t(1) << zeroBits) - 1));
    const uint64_t low = zeroBits > 0 ? reverseBits(field) >> (32 - zeroBits) : 0;
    _byte += std::size_t(2 * zeroBits + 1 + 7) / 8;
    *value = (uint64_t(1) << zeroBits) | low;
    return true;
}

bool LKBByteCursor::readPackedBits(uint64_t* value) {
    int zeroBits = 0;
    while (!readBit()) {
        if (_failed) {
            return false;
        }
        if (++zeroBits > kMaxPackedIntegerBits) {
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

float LKBByteCursor::readPackedFloat() {
    const uint8_t type = readByte();
    switch (type) {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        case 2:
            return -1.0f;
        case 3:
            return 0.5f;
        case 4:
            return static_cast<float>(readPackedInt(true));
        default:
            break;
    }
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

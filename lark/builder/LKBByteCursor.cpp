/*
 * Walks a byte span once, front to back, turning it into packed integers, texts and a four-byte
 * tag check. The inline readers in the header take the short integers and come here for the rest,
 * which go through one 64-bit word or, near the end of the span, bit by bit. Both routes leave the
 * position on a byte boundary, which the byte-wise reads rely on.
 */
#include "lark/builder/LKBByteCursor.h"

#include <cstring>

namespace larkbuilder {

void LKBByteCursor::reset(const unsigned char* bytes, std::size_t size) {
    // Null bytes count as an empty span whatever the size, so the first read fails instead of
    // dereferencing.
    _size = bytes != nullptr ? size : 0;
    _begin = bytes;
    _position = bytes;
    _end = bytes != nullptr ? bytes + _size : nullptr;
    _bit = 0;
    _failed = false;
}

// Takes bits from the least significant up.
bool LKBByteCursor::readBit() {
    if (_position == _end) {
        fail();
        return false;
    }
    const bool bit = (*_position & (1u << _bit)) != 0;
    if (++_bit == 8) {
        _bit = 0;
        ++_position;
    }
    return bit;
}

uint64_t LKBByteCursor::readPackedValueSlow() {
    // A packed integer starts on a byte boundary; with eight bytes left its
    // at most 63 bits (31 zeros, the one, 31 more) lie in one word, read
    // without a branch per bit.
    if (_end - _position >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, _position, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        const int zeroBits = word != 0 ? __builtin_ctzll(word) : 64;
        if (zeroBits > kMaxPackedZeroBits) {
            fail();
            return 0;
        }
        // The zeroBits bits after the one come first-most-significant: reversed.
        const uint32_t field =
            static_cast<uint32_t>((word >> (zeroBits + 1)) & ((uint64_t(1) << zeroBits) - 1));
        // With bytes 00 03 00, zeroBits is 8 and field 1, which reverses to 128: the result is 256
        // + 128 = 384. Zero bits need the guard, as shifting 32 bits by 32 is undefined.
        const uint64_t low = zeroBits > 0 ? reverseBits32(field) >> (32 - zeroBits) : 0;
        // Rounds up to whole bytes: 17 bits take 3.
        _position += std::size_t(2 * zeroBits + 1 + 7) / 8;
        return (uint64_t(1) << zeroBits) | low;
    }
    uint64_t value = 0;
    // 0 can only mean failure, since a decoded value is at least 1.
    return readPackedBits(&value) ? value : 0;
}

bool LKBByteCursor::readPackedBits(uint64_t* value) {
    int zeroBits = 0;
    while (!readBit()) {
        if (_failed) {
            return false;
        }
        if (++zeroBits > kMaxPackedZeroBits) {
            fail();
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
        ++_position;
    }
    *value = result;
    return true;
}

std::string LKBByteCursor::readUTF8() {
    const uint32_t high = readByte();
    const uint32_t low = readByte();
    const std::size_t length = (high << 8) | low;
    // A length cut off after a zero first byte gives 0, which only _failed reveals.
    if (_failed || std::size_t(_end - _position) < length) {
        fail();
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(_position);
    // Skips the full length even when the text ends early at a zero byte.
    _position += length;
    const void* zero = std::memchr(start, 0, length);
    return std::string(start, zero != nullptr ? static_cast<const char*>(zero) - start : length);
}

bool LKBByteCursor::readMagic(const char magic[4]) {
    if (_end - _position < 4) {
        fail();
        return false;
    }
    // A mismatch does not mark the cursor failed; only the result tells.
    const bool same = std::memcmp(_position, magic, 4) == 0;
    _position += 4;
    return same;
}

}  // namespace larkbuilder

// The primitive codings of a builder document, read from a byte span with
// every read checked against the end: bytes and flags, bit-packed
// integers, packed floats and 16-bit big-endian texts.
//
// A read past the end, or a packed integer wider than 32 bits, marks the
// cursor failed; a failed cursor reads zeros and empty texts from then on,
// so a caller may finish a record and check failed() once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace larkbuilder {

namespace packed_coding {

// The value v of a packed integer that lies whole in one byte (at most
// three zero bits: 2 * 3 + 1 bits), by that byte; 0 for the bytes that do
// not hold a whole one. The bits above the integer are padding.
constexpr std::array<uint8_t, 256> singleByteValues() {
    std::array<uint8_t, 256> values{};
    for (int byte = 1; byte < 256; ++byte) {
        int zeroBits = 0;
        while (((byte >> zeroBits) & 1) == 0) {
            ++zeroBits;
        }
        if (2 * zeroBits + 1 > 8) {
            continue;
        }
        int value = 1;
        for (int i = 0; i < zeroBits; ++i) {
            value = (value << 1) | ((byte >> (zeroBits + 1 + i)) & 1);
        }
        values[std::size_t(byte)] = uint8_t(value);
    }
    return values;
}

inline constexpr std::array<uint8_t, 256> kSingleByteValues = singleByteValues();

}  // namespace packed_coding

class LKBByteCursor {
public:
    LKBByteCursor() = default;
    LKBByteCursor(const unsigned char* bytes, std::size_t size) : _bytes(bytes), _size(size) {}

    // Back to byte 0, bit 0 of these bytes; clears the failure.
    void reset(const unsigned char* bytes, std::size_t size);

    uint8_t readByte();
    bool readFlag() { return readByte() != 0; }
    // Unsigned: v - 1; signed: v / 2 for odd v, -(v / 2) for even v.
    int32_t readPackedInt(bool isSigned);
    float readPackedFloat();
    // The four bytes of a single-precision number, little-endian.
    float readRawFloat();
    // A 16-bit big-endian length, then that many bytes; the text stops at
    // the first zero byte among them.
    std::string readUTF8();
    // True when the four bytes at the position are these; consumes them.
    bool readMagic(const char magic[4]);

    bool failed() const { return _failed; }
    // Marks the read failed (for checks the caller makes on what it read).
    void fail() { _failed = true; }
    std::size_t bytePosition() const { return _byte; }
    std::size_t bytesLeft() const { return _byte < _size ? _size - _byte : 0; }
    int bitPosition() const { return _bit; }
    bool hasBytes() const { return _bytes != nullptr && _size > 0; }

private:
    // A packed integer is used as a 32-bit int: v may hold at most 32 bits.
    static constexpr int kMaxPackedZeroBits = 31;

    static uint32_t reverseBits32(uint32_t bits) {
        bits = ((bits >> 1) & 0x55555555u) | ((bits & 0x55555555u) << 1);
        bits = ((bits >> 2) & 0x33333333u) | ((bits & 0x33333333u) << 2);
        bits = ((bits >> 4) & 0x0F0F0F0Fu) | ((bits & 0x0F0F0F0Fu) << 4);
        bits = ((bits >> 8) & 0x00FF00FFu) | ((bits & 0x00FF00FFu) << 8);
        return (bits >> 16) | (bits << 16);
    }
    // The next bit of a packed integer; false (with the cursor failed) past
    // the end.
    bool readBit();
    bool canRead(std::size_t count);
    // The value v of a packed integer: from one 64-bit word when the
    // integer lies whole in the next eight bytes (false, nothing consumed,
    // otherwise), or bit by bit with every bit checked against the end.
    bool readPackedByte(uint64_t* value);
    bool readPackedWord(uint64_t* value);
    bool readPackedBits(uint64_t* value);

    const unsigned char* _bytes = nullptr;
    std::size_t _size = 0;
    std::size_t _byte = 0;
    int _bit = 0;
    bool _failed = false;
};

// Packed integers are the most frequent field of a document: the word
// path is inline.
inline int32_t LKBByteCursor::readPackedInt(bool isSigned) {
    uint64_t value = 0;
    if (!readPackedByte(&value) && !readPackedWord(&value) && !readPackedBits(&value)) {
        return 0;
    }
    if (!isSigned) {
        return static_cast<int32_t>(static_cast<uint32_t>(value - 1));
    }
    const int64_t half = static_cast<int64_t>(value / 2);
    return static_cast<int32_t>((value & 1u) != 0 ? half : -half);
}

// Most floats of a document are one of the four constants or a whole
// number: that much is inline.
inline float LKBByteCursor::readPackedFloat() {
    if (_failed || _byte >= _size) {
        _failed = true;
        return 0.0f;
    }
    const uint8_t type = _bytes[_byte++];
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
            return readRawFloat();
    }
}

inline bool LKBByteCursor::readPackedByte(uint64_t* value) {
    // Counts, kinds, ids and the first string references of a document
    // mostly fit one byte.
    if (_failed || _bit != 0 || _byte >= _size) {
        return false;
    }
    const uint8_t small = packed_coding::kSingleByteValues[_bytes[_byte]];
    if (small == 0) {
        return false;
    }
    ++_byte;
    *value = small;
    return true;
}

inline bool LKBByteCursor::readPackedWord(uint64_t* value) {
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
    if (zeroBits > kMaxPackedZeroBits) {
        return false;
    }
    // The zeroBits bits after the one come first-most-significant: reversed.
    const uint32_t field = static_cast<uint32_t>((word >> (zeroBits + 1)) & ((uint64_t(1) << zeroBits) - 1));
    const uint64_t low = zeroBits > 0 ? reverseBits32(field) >> (32 - zeroBits) : 0;
    _byte += std::size_t(2 * zeroBits + 1 + 7) / 8;
    *value = (uint64_t(1) << zeroBits) | low;
    return true;
}

}  // namespace larkbuilder

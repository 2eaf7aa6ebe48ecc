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

// Each byte with its bits in reverse order.
constexpr std::array<uint8_t, 256> reversedBytes() {
    std::array<uint8_t, 256> reversed{};
    for (int byte = 0; byte < 256; ++byte) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits |= ((byte >> i) & 1) << (7 - i);
        }
        reversed[std::size_t(byte)] = uint8_t(bits);
    }
    return reversed;
}

inline constexpr std::array<uint8_t, 256> kReversedBytes = reversedBytes();

}  // namespace packed_coding

class LKBByteCursor {
public:
    LKBByteCursor() = default;
    LKBByteCursor(const unsigned char* bytes, std::size_t size) { reset(bytes, size); }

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
    // The end moves to the position, so every later read meets the end at
    // its one check and reads as nothing.
    void fail() {
        _failed = true;
        _end = _position;
    }
    std::size_t bytePosition() const { return std::size_t(_position - _begin); }
    std::size_t bytesLeft() const { return std::size_t(_end - _position); }
    int bitPosition() const { return _bit; }
    bool hasBytes() const { return _begin != nullptr && _size > 0; }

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
    // The value v of a packed integer that is not whole in its first byte:
    // from one 64-bit word when the integer lies whole in the next eight
    // bytes, bit by bit (every bit checked against the end) otherwise. 0
    // with the cursor failed when there is none.
    uint64_t readPackedValueSlow();
    bool readPackedBits(uint64_t* value);
    uint8_t failedByte() {
        fail();
        return 0;
    }

    // Between reads the position always lies on a byte boundary (bit 0) and
    // never beyond the end; only the bit-by-bit path moves the bit.
    const unsigned char* _begin = nullptr;
    const unsigned char* _position = nullptr;
    const unsigned char* _end = nullptr;
    std::size_t _size = 0;
    int _bit = 0;
    bool _failed = false;
};

inline uint8_t LKBByteCursor::readByte() {
    if (_position == _end) {
        return failedByte();
    }
    return *_position++;
}

// Packed integers are the most frequent field of a document, and most fit
// their first byte (counts, kinds, ids, early string references): that
// path is one end check and a table look-up.
inline int32_t LKBByteCursor::readPackedInt(bool isSigned) {
    uint64_t value = 0;
    const std::ptrdiff_t left = _end - _position;
    const uint32_t pair = left >= 2 ? uint32_t(_position[0]) | (uint32_t(_position[1]) << 8) : 0;
    if (left > 0 && packed_coding::kSingleByteValues[*_position] != 0) {
        value = packed_coding::kSingleByteValues[*_position];
        ++_position;
    } else if (pair != 0 && __builtin_ctz(pair) <= 7) {
        // Four to seven zero bits: 9 to 15 bits, whole in two bytes; the
        // bits after the one come first-most-significant.
        const int zeroBits = __builtin_ctz(pair);
        const uint32_t field = (pair >> (zeroBits + 1)) & ((1u << zeroBits) - 1);
        value = (1u << zeroBits) | (packed_coding::kReversedBytes[field] >> (8 - zeroBits));
        _position += 2;
    } else {
        value = readPackedValueSlow();
        if (value == 0) {
            return 0;
        }
    }
    if (!isSigned) {
        return static_cast<int32_t>(static_cast<uint32_t>(value - 1));
    }
    const int64_t half = static_cast<int64_t>(value / 2);
    return static_cast<int32_t>((value & 1u) != 0 ? half : -half);
}

inline float LKBByteCursor::readRawFloat() {
    if (_end - _position < 4) {
        fail();
        return 0.0f;
    }
    uint32_t bits = 0;
    std::memcpy(&bits, _position, sizeof(bits));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bits = __builtin_bswap32(bits);
#endif
    _position += 4;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Most floats of a document are one of the four constants or a whole
// number: that much is inline.
inline float LKBByteCursor::readPackedFloat() {
    static constexpr float kConstants[4] = {0.0f, 1.0f, -1.0f, 0.5f};
    if (_position == _end) {
        fail();
        return 0.0f;
    }
    const uint8_t type = *_position++;
    if (type < 4) {
        return kConstants[type];
    }
    if (type == 4) {
        return static_cast<float>(readPackedInt(true));
    }
    return readRawFloat();
}

}  // namespace larkbuilder

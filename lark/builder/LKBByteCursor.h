// The primitive codings of a builder document, read from a byte span with
// every read checked against the end: bytes and flags, bit-packed
// integers, packed floats and 16-bit big-endian texts.
//
// A read past the end, or a packed integer wider than 32 bits, marks the
// cursor failed; a failed cursor reads zeros and empty texts from then on,
// so a caller may finish a record and check failed() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace larkbuilder {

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
    // The next bit of a packed integer; false (with the cursor failed) past
    // the end.
    bool readBit();
    bool canRead(std::size_t count);
    // The value v of a packed integer: from one 64-bit word when the
    // integer lies whole in the next eight bytes (false, nothing consumed,
    // otherwise), or bit by bit with every bit checked against the end.
    bool readPackedWord(uint64_t* value);
    bool readPackedBits(uint64_t* value);

    const unsigned char* _bytes = nullptr;
    std::size_t _size = 0;
    std::size_t _byte = 0;
    int _bit = 0;
    bool _failed = false;
};

}  // namespace larkbuilder

// ByteArray: a reference-counted byte block with one read/write position and
// big-endian numbers; the body of every game-server message.
//
// Bytes are written at the position, which then moves on; the length is the
// high-water mark of the writes (a single byte written past a gap does not
// extend it, a block does). Reads take bytes from the position and never go
// past the length: a read that does not fit is refused with a log line,
// returns 0, false or "" and leaves the position where it was. Writes grow
// the block (zero-filled, contiguous) up to kMaxBytes. An array without a
// block (made with no words, or given none by setData) ignores reads and
// writes. A write that leaves out bytes it was asked for (a text too long
// for its count, a number text that is no number, a block past kMaxBytes)
// marks the array: a message so marked is never sent (MessageOut). Main
// thread, like every engine object.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"

class ByteArray : public lark::Ref {
public:
    // The largest block an array grows to.
    static constexpr int32_t kMaxBytes = 1 << 24;
    // The longest text writeString can describe in its 16-bit count.
    static constexpr int32_t kMaxStringBytes = 0xFFFF;

    // The block of an array made with no count (scripts' constructor).
    static constexpr int32_t kDefaultWords = 1024;

    // A zero-filled block of kDefaultWords words.
    ByteArray();
    // A zero-filled block of words x 4 bytes; 0 words (or a negative count)
    // gives an array without a block.
    explicit ByteArray(int32_t words);
    // A new array of words that is not autoreleased: its one reference is
    // the one releaseCreated gives back.
    static ByteArray* create(int32_t words);
    // Gives back the reference create() handed out, once. Any other array
    // (one the autorelease pool or another owner will release) is left alone
    // with a log line, so nobody is left holding a freed array. Null is
    // ignored.
    static void releaseCreated(ByteArray* array);
    ~ByteArray() override;

    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    // Adopts a block from the C heap (freed with std::free) holding length
    // bytes; the old block is freed. Position 0, length as given, no failed
    // write. A null buffer leaves the array without a block.
    virtual void setData(uint8_t* buffer, int32_t length);

    int8_t readByte();
    uint8_t readUByte();
    int16_t readShort();
    uint16_t readUShort();
    int32_t readInt();
    uint32_t readUInt();
    // The high 32 bits first.
    int64_t readNumber();
    // True only for a byte of exactly 1.
    bool readBoolean();
    // A 32-bit mantissa and an 8-bit power of ten: 1234 and 2 give 12.34.
    float readTmpFloat();
    // A 16-bit (readString) or 32-bit (readIntString) byte count, then the
    // bytes; the text stops at the first 0 byte, the position moves past all.
    std::string readString();
    std::string readIntString();

    void writeByte(int32_t value);
    void writeShort(int32_t value);
    void writeInt(int32_t value);
    void writeNumber(int64_t value);
    // A base-10 text of a 64-bit integer (as scripts pass numbers that a
    // double cannot hold); anything else is refused with a log line.
    bool writeNumberText(const std::string& text);
    void writeBoolean(bool value);
    // A 16-bit byte count, then the bytes, no terminator. Texts longer than
    // kMaxStringBytes are refused: their count would not fit.
    bool writeString(const std::string& text);

    // Negative positions, and positions beyond kMaxBytes, are refused.
    bool setPosition(int32_t position);
    bool addPosition(int32_t delta);
    int32_t getPosition() const { return _position; }
    int32_t getLength() const { return _length; }
    int32_t getBytesAvailable() const { return _length - _position; }

    // The byte at index (from the block's start) as a signed number; 0
    // outside the length or without a block. The position does not move.
    int8_t getCharAt(int32_t index) const;
    // The block's start, null without a block. Holds getLength() bytes.
    uint8_t* getBuffer() const { return _buffer; }
    // The bytes from the block's start up to the first 0 byte (or the
    // block's end).
    std::string getBufferText() const;
    bool hasBuffer() const { return _buffer != nullptr; }

    // Writes one 0 byte just after the data (index length) and moves the
    // position to 0; the length stays.
    void endWrite();

    // Moves offset bytes on, then copies count bytes (-1: the rest up to the
    // length) to the destination at its position; this position moves past
    // them. Refused, with nothing moved, when the bytes are not there or the
    // destination is null; the destination then counts a failed write.
    bool readBytes(ByteArray* destination, int32_t offset = 0, int32_t count = -1);
    // Copies count bytes of the source from index offset (whatever the
    // source's position) to this array's position.
    bool writeBytes(const ByteArray* source, int32_t offset, int32_t count);

protected:
    // True when count bytes can be read at the position; logs a refusal.
    bool canRead(int32_t count, const char* operation) const;
    // Makes room for bytes up to (not including) index end; false when the
    // array has no block or end lies beyond kMaxBytes (logged).
    bool reserve(int64_t end, const char* operation);
    // A big-endian number of count bytes at the position, moving past it;
    // 0, with the position left alone, when the bytes are not there.
    uint64_t readBigEndian(int32_t count, const char* operation);
    // The low count bytes of value, most significant first, each with the
    // single-byte length rule; nothing when there is no room.
    void writeBigEndian(uint64_t value, int32_t count, const char* operation);
    // One byte at the position, with the single-byte length rule.
    void putByte(uint8_t value);
    // A block at the position, with the block length rule. Room must be
    // reserved.
    void putBlock(const uint8_t* bytes, int32_t count);
    // A write left out bytes it was asked for; returns false for the
    // caller's result.
    bool markWriteFailed() {
        _writeFailed = true;
        return false;
    }
    // The text of the next count bytes (up to a 0 byte), moving past all of
    // them; false, with nothing moved, when they are not there.
    bool readCountedText(uint32_t count, const char* operation, std::string* text);

    uint8_t* _buffer = nullptr;
    int32_t _position = 0;
    int32_t _length = 0;
    // Bytes allocated at construction; setData leaves it alone.
    int32_t _size = 0;
    // Bytes the block really holds.
    int32_t _capacity = 0;
    // Set by create(): the reference releaseCreated may give back.
    bool _createdReference = false;
    // Some write since construction (or setData) left out bytes.
    bool _writeFailed = false;
};

/*
 * Moves big-endian numbers, counted texts and raw blocks in and out of one heap block through a
 * single position. Reads check their bounds before they take bytes; writes call reserve first,
 * which may move the block, and only then putByte or putBlock, which check nothing themselves.
 * Numbers go through readBigEndian and writeBigEndian, so each is transferred whole or not at all.
 * A refused write that leaves bytes out sets _writeFailed, which stays set until setData clears
 * it.
 */
#include "app/net/ByteArray.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

ByteArray::ByteArray() : ByteArray(kDefaultWords) {}

ByteArray::ByteArray(int32_t words) {
    // The limit is tested in words, before the multiplication: 4194304 words make exactly
    // kMaxBytes, and a larger count cannot overflow. The new block counts as capacity, not as
    // length, so a fresh array has room but nothing to read.
    if (words <= 0 || words > kMaxBytes / 4) {
        if (words != 0) lark::log("ByteArray: %d words refused", words);
        return;
    }
    _buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(words) * 4, 1));
    if (_buffer != nullptr) {
        _size = words * 4;
        _capacity = _size;
    }
}

ByteArray* ByteArray::create(int32_t words) {
    auto* array = new ByteArray(words);
    array->_createdReference = true;
    return array;
}

void ByteArray::releaseCreated(ByteArray* array) {
    if (array == nullptr) return;
    if (!array->_createdReference) {
        lark::log("ByteArray::release: the array was not made by create; left to its owners");
        return;
    }
    // Cleared before release, which may destroy the array; if other owners keep it alive, a second
    // call is then refused.
    array->_createdReference = false;
    array->release();
}

ByteArray::~ByteArray() {
    std::free(_buffer);
}

// The old block is freed first, so the array's own block must not be passed in. Capacity becomes
// exactly the given length, and a write past it reallocates the adopted block.
void ByteArray::setData(uint8_t* buffer, int32_t length) {
    std::free(_buffer);
    _buffer = buffer;
    _length = buffer != nullptr && length > 0 ? length : 0;
    _capacity = _length;
    _position = 0;
    _writeFailed = false;
}

bool ByteArray::canRead(int32_t count, const char* operation) const {
    if (_buffer == nullptr) return false;
    // Compared by subtraction, because _position + count could overflow. The position has its own
    // test since setPosition may place it beyond the length.
    if (count < 0 || _position > _length || count > _length - _position) {
        lark::log("ByteArray::%s: %d bytes past the end refused (position %d, length %d)", operation, count,
                  _position, _length);
        return false;
    }
    return true;
}

bool ByteArray::reserve(int64_t end, const char* operation) {
    if (_buffer == nullptr) return false;
    if (end <= _capacity) return true;
    if (end > kMaxBytes) {
        lark::log("ByteArray::%s: the array would pass %d bytes; nothing written", operation, kMaxBytes);
        return false;
    }
    // Doubling spares repeated small writes a reallocation each time: from 4096 bytes, a need for
    // 4100 gives 8192, a need for 10000 gives 10000. The cut to kMaxBytes cannot fall short of
    // end, which was checked above.
    int64_t grown = static_cast<int64_t>(_capacity) * 2;
    if (grown < end) grown = end;
    if (grown > kMaxBytes) grown = kMaxBytes;
    auto* block = static_cast<uint8_t*>(std::realloc(_buffer, static_cast<size_t>(grown)));
    if (block == nullptr) {
        lark::log("ByteArray::%s: out of memory for %lld bytes", operation, static_cast<long long>(grown));
        return false;
    }
    // realloc leaves the new space undefined; zeroed, a gap skipped with setPosition reads as 0
    // and getBufferText finds an end after the data.
    std::memset(block + _capacity, 0, static_cast<size_t>(grown - _capacity));
    _buffer = block;
    _capacity = static_cast<int32_t>(grown);
    return true;
}

void ByteArray::putByte(uint8_t value) {
    _buffer[_position] = value;
    // Only a byte written exactly at the length extends it: with length 6, a byte at 6 gives 7,
    // but a byte at 10 leaves 6.
    if (_position == _length) ++_length;
    ++_position;
}

void ByteArray::putBlock(const uint8_t* bytes, int32_t count) {
    if (count > 0) std::memmove(_buffer + _position, bytes, static_cast<size_t>(count));
    _position += count;
    if (_position > _length) _length = _position;
}

uint64_t ByteArray::readBigEndian(int32_t count, const char* operation) {
    if (!canRead(count, operation)) return 0;
    uint64_t value = 0;
    for (int32_t i = 0; i < count; ++i) value = (value << 8) | _buffer[_position++];
    return value;
}

void ByteArray::writeBigEndian(uint64_t value, int32_t count, const char* operation) {
    if (!reserve(static_cast<int64_t>(_position) + count, operation)) {
        markWriteFailed();
        return;
    }
    // For count 2 the shifts are 8 and 0. Higher bits are dropped: 70000 (0x11170) is stored as 11
    // 70 and reads back as 4464.
    for (int32_t shift = (count - 1) * 8; shift >= 0; shift -= 8)
        putByte(static_cast<uint8_t>(value >> shift));
}

int8_t ByteArray::readByte() {
    return static_cast<int8_t>(readUByte());
}

uint8_t ByteArray::readUByte() {
    return static_cast<uint8_t>(readBigEndian(1, "readByte"));
}

int16_t ByteArray::readShort() {
    return static_cast<int16_t>(readUShort());
}

uint16_t ByteArray::readUShort() {
    return static_cast<uint16_t>(readBigEndian(2, "readShort"));
}

int32_t ByteArray::readInt() {
    return static_cast<int32_t>(readUInt());
}

uint32_t ByteArray::readUInt() {
    return static_cast<uint32_t>(readBigEndian(4, "readInt"));
}

int64_t ByteArray::readNumber() {
    return static_cast<int64_t>(readBigEndian(8, "readNumber"));
}

bool ByteArray::readBoolean() {
    if (!canRead(1, "readBoolean")) return false;
    return readUByte() == 1;
}

float ByteArray::readTmpFloat() {
    // Both fields are checked at once; otherwise readInt could consume its 4 bytes before the
    // exponent is refused.
    if (!canRead(5, "readTmpFloat")) return 0.0f;
    const int32_t mantissa = readInt();
    const int8_t exponent = readByte();
    // The mantissa is rounded to float precision before the division, so 16777217 counts as
    // 16777216. A negative exponent multiplies: 1234 with -2 gives 123400.
    const double value = static_cast<double>(static_cast<float>(mantissa)) / std::pow(10.0, exponent);
    return static_cast<float>(value);
}

bool ByteArray::readCountedText(uint32_t count, const char* operation, std::string* text) {
    // 64-bit arithmetic keeps a large count positive: 0xFFFFFFFF is compared as 4294967295, not as
    // -1, and is refused.
    const int64_t available = static_cast<int64_t>(_length) - _position;
    if (available < 0 || count > available) {
        lark::log("ByteArray::%s: %u bytes past the end refused (position %d, length %d)", operation, count,
                  _position, _length);
        return false;
    }
    const char* start = reinterpret_cast<const char*>(_buffer + _position);
    _position += static_cast<int32_t>(count);
    const void* zero = std::memchr(start, 0, count);
    text->assign(start, zero != nullptr ? static_cast<const char*>(zero) - start : count);
    return true;
}

std::string ByteArray::readString() {
    std::string text;
    if (!canRead(2, "readString")) return text;
    const int32_t start = _position;
    // The count is consumed before the text is checked, so a refusal must put the position back in
    // front of the count.
    if (!readCountedText(readUShort(), "readString", &text)) _position = start;
    return text;
}

std::string ByteArray::readIntString() {
    std::string text;
    if (!canRead(4, "readIntString")) return text;
    const int32_t start = _position;
    if (!readCountedText(readUInt(), "readIntString", &text)) _position = start;
    return text;
}

void ByteArray::writeByte(int32_t value) {
    writeBigEndian(static_cast<uint32_t>(value), 1, "writeByte");
}

void ByteArray::writeShort(int32_t value) {
    writeBigEndian(static_cast<uint32_t>(value), 2, "writeShort");
}

void ByteArray::writeInt(int32_t value) {
    writeBigEndian(static_cast<uint32_t>(value), 4, "writeInt");
}

void ByteArray::writeNumber(int64_t value) {
    writeBigEndian(static_cast<uint64_t>(value), 8, "writeNumber");
}

bool ByteArray::writeNumberText(const std::string& text) {
    // strtoll does not reset errno on success, so a stale ERANGE would reject a valid number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE) {
        lark::log("ByteArray::writeNumber: \"%s\" is not a 64-bit decimal integer; nothing written",
                  lark::printableName(text).c_str());
        return markWriteFailed();
    }
    if (_buffer == nullptr) return markWriteFailed();
    const int32_t before = _position;
    writeNumber(value);
    // writeNumber returns nothing; a position that has not moved is the sign that it found no
    // room.
    return _position != before;
}

void ByteArray::writeBoolean(bool value) {
    writeByte(value ? 1 : 0);
}

bool ByteArray::writeString(const std::string& text) {
    if (text.size() > static_cast<size_t>(kMaxStringBytes)) {
        lark::log("ByteArray::writeString: %zu bytes do not fit a 16-bit count; nothing written",
                  text.size());
        return markWriteFailed();
    }
    const auto count = static_cast<int32_t>(text.size());
    // Count and text are reserved together, so a count is never written without its text.
    if (!reserve(static_cast<int64_t>(_position) + 2 + count, "writeString")) return markWriteFailed();
    writeShort(count);
    putBlock(reinterpret_cast<const uint8_t*>(text.data()), count);
    return true;
}

bool ByteArray::setPosition(int32_t position) {
    if (position < 0 || position > kMaxBytes) {
        lark::log("ByteArray::setPosition: %d refused", position);
        return false;
    }
    _position = position;
    return true;
}

bool ByteArray::addPosition(int32_t delta) {
    const int64_t position = static_cast<int64_t>(_position) + delta;
    if (position < 0 || position > kMaxBytes) {
        lark::log("ByteArray::addPosition: %d from %d refused", delta, _position);
        return false;
    }
    _position = static_cast<int32_t>(position);
    return true;
}

int8_t ByteArray::getCharAt(int32_t index) const {
    if (_buffer == nullptr || index < 0 || index >= _length) return 0;
    return static_cast<int8_t>(_buffer[index]);
}

std::string ByteArray::getBufferText() const {
    if (_buffer == nullptr) return std::string();
    const char* start = reinterpret_cast<const char*>(_buffer);
    // Bounded by the capacity because a block from setData can be full, with no 0 byte after its
    // data.
    const void* zero = std::memchr(start, 0, static_cast<size_t>(_capacity));
    return std::string(start, zero != nullptr ? static_cast<const char*>(zero) - start : _capacity);
}

void ByteArray::endWrite() {
    if (_buffer == nullptr) return;
    if (reserve(static_cast<int64_t>(_length) + 1, "endWrite")) _buffer[_length] = 0;
    _position = 0;
}

bool ByteArray::readBytes(ByteArray* destination, int32_t offset, int32_t count) {
    if (destination == nullptr) {
        lark::log("ByteArray::readBytes: no destination");
        return false;
    }
    // Bytes the destination was to receive and did not: a field it lacks.
    auto refuse = [destination, count] { return count == 0 ? false : destination->markWriteFailed(); };
    // refuse holds the count as it was passed in, so a refused -1 marks the destination while a
    // refused 0 does not.
    if (_buffer == nullptr) return refuse();
    const int64_t start = static_cast<int64_t>(_position) + offset;
    if (start < 0 || start > _length) {
        lark::log("ByteArray::readBytes: offset %d from %d lies outside the length %d", offset, _position,
                  _length);
        return refuse();
    }
    // At position 4 with offset 2 and length 10, start is 6 and 4 bytes are available; -1 becomes
    // 4 and the position ends at 10.
    const int32_t available = _length - static_cast<int32_t>(start);
    if (count == -1) count = available;
    if (count < 0 || count > available) {
        lark::log("ByteArray::readBytes: %d bytes past the end refused (position %lld, length %d)", count,
                  static_cast<long long>(start), _length);
        return refuse();
    }
    if (destination->_buffer != nullptr) {
        if (!destination->reserve(static_cast<int64_t>(destination->_position) + count, "readBytes"))
            return destination->markWriteFailed();
        // The destination may be this array: its block is taken only after
        // reserve has moved it, and putBlock copies overlapping bytes safely.
        destination->putBlock(_buffer + start, count);
    }
    // Set last: when the destination is this array, it replaces the position putBlock has just
    // advanced.
    _position = static_cast<int32_t>(start) + count;
    return true;
}

bool ByteArray::writeBytes(const ByteArray* source, int32_t offset, int32_t count) {
    // Nothing asked for leaves nothing out: a refused empty copy is no
    // failed write.
    auto refuse = [this, count] { return count == 0 ? false : markWriteFailed(); };
    if (source == nullptr || source->_buffer == nullptr) {
        lark::log("ByteArray::writeBytes: no source bytes");
        return refuse();
    }
    // offset is tested before it is subtracted from the length. Unlike in readBytes, -1 does not
    // mean the rest: it is refused and marks this array.
    if (offset < 0 || count < 0 || offset > source->_length || count > source->_length - offset) {
        lark::log("ByteArray::writeBytes: %d bytes at %d lie outside the source's length %d", count, offset,
                  source->_length);
        return refuse();
    }
    if (!reserve(static_cast<int64_t>(_position) + count, "writeBytes")) return markWriteFailed();
    // The source may be this array: see readBytes.
    putBlock(source->_buffer + offset, count);
    return true;
}

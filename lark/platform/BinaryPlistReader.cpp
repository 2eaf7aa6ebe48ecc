/*
 * Turns the bytes of a binary property list into a Value tree. BinaryPlistReader::parse checks the
 * header and hands the buffer to a Parser, which starts with the trailer at the end of the file,
 * since that says where the offset table lies and how wide offsets and references are. From the
 * top object on, object() resolves a reference through the table, decodes by the marker's high
 * nibble and calls itself for array items and dictionary values. Each decoded object is charged to
 * a budget shared by the whole parse, and the first failure ends it.
 */
#include "lark/platform/BinaryPlistReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "lark/base/Log.h"
#include "lark/platform/PlistReader.h"

namespace lark {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

// The first byte is the most significant: 01 2C with width 2 gives 300. Bounds are not checked
// here and a width above 8 would shift the top bytes out, so callers settle both first.
uint64_t readBigEndian(const unsigned char* p, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
}

// 1, 2 and 4 bytes are unsigned, 8 bytes signed and 16 bytes a signed
// 128-bit integer (writers use it for values past INT64_MAX).
Value integerAt(const unsigned char* p, size_t width) {
    if (width < 8) return PlistReader::integerValue(readBigEndian(p, width));
    const uint64_t low = readBigEndian(p + width - 8, 8);
    int64_t signedLow;
    std::memcpy(&signedLow, &low, sizeof(signedLow));
    if (width == 8) return PlistReader::integerValue(signedLow);
    const uint64_t high = readBigEndian(p, 8);
    if (high == 0) return PlistReader::integerValue(low);
    // The upper half is then mere sign extension: high all ones with low FF..FE is -2. With low's
    // top bit clear the number lies below INT64_MIN and goes on to the double.
    if (high == ~uint64_t(0) && signedLow < 0) return PlistReader::integerValue(signedLow);
    // Beyond 64 bits: no int can hold it, so only the double remains.
    int64_t signedHigh;
    std::memcpy(&signedHigh, &high, sizeof(signedHigh));
    __extension__ using Int128 = __int128;
    // Multiplying instead of shifting keeps a negative high half well defined. A high of 1 and a
    // low of 0 give 2^64; the double keeps 53 significant bits.
    return Value(static_cast<double>(static_cast<Int128>(signedHigh) * (Int128(1) << 64) + Int128(low)));
}

// Writes one to four bytes by the size of the code: U+20AC takes the three-byte branch and gives
// E2 82 AC. Surrogates are not looked for here; stringAt replaces unpaired ones before the call.
void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads one buffer it does not own. The sizes and limits below are set by parse, and the other
// methods rely on them.
class Parser {
public:
    Parser(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool parse(Value& root);

private:
    bool fail(const char* reason) {
        log("BinaryPlistReader: %s", reason);
        return false;
    }
    bool objectOffset(uint64_t ref, size_t& offset);
    bool readCount(size_t& pos, unsigned marker, uint64_t& count);
    bool readString(uint64_t ref, std::string& out);
    bool stringAt(size_t pos, std::string& out);
    bool object(uint64_t ref, Value& out, int depth);
    bool spend(size_t nodes, size_t bytes);

    const unsigned char* _bytes;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objectCount = 0;
    size_t _offsetTable = 0;  // objects lie before it
    // What the tree may still cost; shared objects are counted each time
    // they are reached, so a file cannot expand past these.
    size_t _nodesLeft = 0;
    size_t _bytesLeft = 0;
};

// Both limits are tested before either is lowered, so the unsigned counters cannot wrap.
bool Parser::spend(size_t nodes, size_t bytes) {
    if (nodes > _nodesLeft || bytes > _bytesLeft) return fail("the object tree is far larger than the file");
    _nodesLeft -= nodes;
    _bytesLeft -= bytes;
    return true;
}

bool Parser::objectOffset(uint64_t ref, size_t& offset) {
    if (ref >= _objectCount) return fail("an object reference out of range");
    // The product stays inside the table because parse checked that _objectCount entries of
    // _offsetSize bytes fit before the trailer.
    const uint64_t value = readBigEndian(_bytes + _offsetTable + ref * _offsetSize, _offsetSize);
    if (value < kHeaderSize || value >= _offsetTable) return fail("an object offset outside the object area");
    offset = static_cast<size_t>(value);
    return true;
}

// The low nibble of a marker is the count, or 0xF when an integer object
// with the real count follows. pos is just past the marker on entry and
// just past the count on return.
bool Parser::readCount(size_t& pos, unsigned marker, uint64_t& count) {
    // Bytes 5F 10 14 show the long form: the nibble is 0xF, 0x10 announces a one-byte integer, and
    // the count is 20.
    count = marker & 0x0F;
    if (count != 0x0F) return true;
    if (pos >= _offsetTable) return fail("a truncated object count");
    const unsigned intMarker = _bytes[pos++];
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return fail("a malformed object count");
    const size_t width = size_t(1) << (intMarker & 0x0F);
    if (width > _offsetTable - pos) return fail("a truncated object count");
    // Up to 64 bits of count come back unjudged; each caller compares it with the bytes left
    // before using it.
    count = readBigEndian(_bytes + pos, width);
    pos += width;
    return true;
}

bool Parser::stringAt(size_t pos, std::string& out) {
    const unsigned marker = _bytes[pos++];
    uint64_t count = 0;
    if (!readCount(pos, marker, count)) return false;
    const size_t available = _offsetTable - pos;
    if ((marker & 0xF0) == 0x50) {
        if (count > available) return fail("a string past the object area");
        if (!spend(1, static_cast<size_t>(count))) return false;
        out.assign(reinterpret_cast<const char*>(_bytes + pos), static_cast<size_t>(count));
        return true;
    }
    if ((marker & 0xF0) == 0x60) {
        if (count > available / 2) return fail("a string past the object area");
        // One UTF-16 unit makes at most three UTF-8 bytes, and a surrogate pair makes four, so
        // this covers the result before it is built.
        if (!spend(1, static_cast<size_t>(count) * 3)) return false;
        out.clear();
        const unsigned char* units = _bytes + pos;
        for (uint64_t i = 0; i < count; ++i) {
            char32_t unit = static_cast<char32_t>(readBigEndian(units + 2 * i, 2));
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                char32_t low = static_cast<char32_t>(readBigEndian(units + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The extra ++i
                    // steps over the low half.
                    appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                    ++i;
                    continue;
                }
            }
            // A surrogate without its partner cannot be UTF-8.
            if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
            appendUtf8(unit, out);
        }
        return true;
    }
    return fail("a dictionary key that is not a string");
}

bool Parser::readString(uint64_t ref, std::string& out) {
    size_t pos = 0;
    return objectOffset(ref, pos) && stringAt(pos, out);
}

// Decodes the object behind ref into out, which is assigned only on success. depth counts the
// containers around it; an array that refers to itself therefore runs into a limit instead of
// recursing without end.
bool Parser::object(uint64_t ref, Value& out, int depth) {
    size_t pos = 0;
    if (!objectOffset(ref, pos)) return false;
    const unsigned marker = _bytes[pos];
    const size_t available = _offsetTable - pos - 1;  // bytes after the marker
    const unsigned low = marker & 0x0F;

    switch (marker & 0xF0) {
        case 0x00:
            if (!spend(1, 0)) return false;
            if (marker == 0x08 || marker == 0x09) {
                out = Value(marker == 0x09);
            } else if (marker == 0x00 || marker == 0x0F) {
                out = Value();
            } else {
                return fail("an unknown object");
            }
            return true;
        case 0x10: {
            if (low > 4) return fail("an integer of unsupported width");
            const size_t width = size_t(1) << low;
            if (width > available) return fail("a truncated integer");
            if (!spend(1, 0)) return false;
            out = integerAt(_bytes + pos + 1, width);
            return true;
        }
        case 0x20: {
            if (low != 2 && low != 3) return fail("a real of unsupported width");
            const size_t width = size_t(1) << low;
            if (width > available) return fail("a truncated real");
            if (!spend(1, 0)) return false;
            const uint64_t bits = readBigEndian(_bytes + pos + 1, width);
            if (width == 4) {
                const uint32_t narrow = static_cast<uint32_t>(bits);
                float number;
                std::memcpy(&number, &narrow, sizeof(number));
                out = Value(number);
            } else {
                double number;
                std::memcpy(&number, &bits, sizeof(number));
                out = Value(number);
            }
            return true;
        }
        case 0x30:
            if (marker != 0x33) return fail("an unknown object");
            if (available < 8) return fail("a truncated date");
            if (!spend(1, 0)) return false;
            out = Value();
            return true;
        case 0x40:
        case 0x80: {
            // Data and UIDs have no Value kind; they are kept as NONE.
            size_t at = pos + 1;
            uint64_t count = low;
            if ((marker & 0xF0) == 0x40) {
                if (!readCount(at, marker, count)) return false;
            } else {
                // A UID stores its length less one in the nibble: 0x80 is followed by one byte,
                // 0x83 by four.
                count = low + 1;
            }
            if (count > _offsetTable - at) return fail("data past the object area");
            if (!spend(1, 0)) return false;
            out = Value();
            return true;
        }
        case 0x50:
        case 0x60: {
            std::string text;
            if (!stringAt(pos, text)) return false;
            out = Value(std::move(text));
            return true;
        }
        case 0xA0:
        case 0xC0:
        case 0xD0: {
            // The top object is at depth 0, so kMaxNestingDepth containers may lie inside one
            // another. Sets are held to this too, although their members are not visited.
            if (depth >= PlistReader::kMaxNestingDepth) return fail("containers nested too deeply");
            size_t at = pos + 1;
            uint64_t count = 0;
            if (!readCount(at, marker, count)) return false;
            const uint64_t refsPerEntry = (marker & 0xF0) == 0xD0 ? 2 : 1;
            // Dividing the room avoids a product that could overflow on a huge count. With 10
            // bytes left and 2-byte references a dictionary may have 10 / 2 / 2 = 2 entries.
            if (count > (_offsetTable - at) / _refSize / refsPerEntry) {
                return fail("a container past the object area");
            }
            if (!spend(1, 0)) return false;
            const unsigned char* refs = _bytes + at;
            if ((marker & 0xF0) == 0xC0) {  // sets have no Value kind
                out = Value();
                return true;
            }
            if ((marker & 0xF0) == 0xA0) {
                ValueVector vector;
                vector.reserve(static_cast<size_t>(count));
                for (uint64_t i = 0; i < count; ++i) {
                    Value item;
                    if (!object(readBigEndian(refs + i * _refSize, _refSize), item, depth + 1)) return false;
                    vector.push_back(std::move(item));
                }
                out = Value(std::move(vector));
                return true;
            }
            ValueMap map;
            // All key references come first, then all value references: two entries with 1-byte
            // references lie as k0 k1 v0 v1.
            const unsigned char* valueRefs = refs + count * _refSize;
            for (uint64_t i = 0; i < count; ++i) {
                std::string key;
                if (!readString(readBigEndian(refs + i * _refSize, _refSize), key)) return false;
                Value item;
                if (!object(readBigEndian(valueRefs + i * _refSize, _refSize), item, depth + 1)) return false;
                // When a key occurs twice the later entry replaces the earlier one.
                map[key] = std::move(item);
            }
            out = Value(std::move(map));
            return true;
        }
        default:
            return fail("an unknown object");
    }
}

bool Parser::parse(Value& root) {
    // 8 bytes of header, one object byte and 32 of trailer make 41 bytes the least that can be
    // parsed.
    if (_size < kHeaderSize + 1 + kTrailerSize) return fail("the file is too short");
    const unsigned char* trailer = _bytes + _size - kTrailerSize;
    _offsetSize = trailer[6];
    _refSize = trailer[7];
    _objectCount = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableOffset = readBigEndian(trailer + 24, 8);

    // A size of 0 would divide by zero further down, and one above 8 would not fit readBigEndian's
    // 64 bits.
    if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) {
        return fail("a malformed trailer");
    }
    const size_t trailerStart = _size - kTrailerSize;
    if (_objectCount == 0 || top >= _objectCount) return fail("a malformed trailer");
    if (tableOffset <= kHeaderSize || tableOffset > trailerStart) {
        return fail("an offset table outside the file");
    }
    _offsetTable = static_cast<size_t>(tableOffset);
    // A table at 100 with the trailer at 112 and 2-byte offsets has room for 6 objects. A table
    // right at the trailer has room for none and fails here.
    if (_objectCount > (trailerStart - _offsetTable) / _offsetSize) {
        return fail("an offset table past its end");
    }

    // Generous for any real file (a tree cannot hold more nodes than
    // references), yet bounded by the file's size.
    _nodesLeft = 16 * _size + 4096;
    // Shared by the whole tree, keys included: a 1000-byte file may spend 20096 nodes and 1112576
    // bytes of text.
    _bytesLeft = 64 * _size + (size_t(1) << 20);

    Value value;
    if (!object(top, value, 0)) return false;
    root = std::move(value);
    return true;
}

}  // namespace

bool BinaryPlistReader::isBinaryPlist(const char* bytes, size_t size) {
    return bytes && size >= kHeaderSize && std::memcmp(bytes, "bplist00", kHeaderSize) == 0;
}

bool BinaryPlistReader::parse(const char* bytes, size_t size, Value& root) {
    // Cleared first, so both failure paths below leave NONE.
    root = Value();
    if (!isBinaryPlist(bytes, size)) {
        log("BinaryPlistReader: not a binary property list");
        return false;
    }
    Parser parser(reinterpret_cast<const unsigned char*>(bytes), size);
    return parser.parse(root);
}

}  // namespace lark

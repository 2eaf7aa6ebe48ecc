/*
 * Encodes a Value tree as a binary property list. Writer walks the tree twice: count() rejects
 * what cannot be written and counts the objects to come, which fixes the width of a reference, and
 * encode() then appends each object to one buffer while noting its start. write() joins the
 * header, that buffer, the offset table and the trailer. The root is encoded first and so has
 * index 0, and a child's index is larger than its container's.
 */
#include "lark/platform/BinaryPlistWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/PlistReader.h"
#include "lark/platform/PlistWriter.h"

namespace lark {

namespace {

// High byte first: 300 in width 2 gives 01 2C. Bits beyond the width are dropped, so the width
// must fit the value.
void putBigEndian(std::string& out, uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The fewest of 1, 2, 4 or 8 bytes that hold the number.
size_t widthFor(uint64_t number) {
    if (number <= 0xFF) return 1;
    if (number <= 0xFFFF) return 2;
    if (number <= 0xFFFFFFFFull) return 4;
    return 8;
}

size_t log2Of(size_t width) {
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

class Writer {
public:
    bool write(const Value& root, std::string& out);

private:
    // Objects the tree makes (each value, and each dictionary key).
    bool count(const Value& value, int depth);
    // Encodes the value as the next object and its children after it; its
    // object index.
    bool encode(const Value& value, uint64_t* index);
    bool encodeString(const std::string& text, uint64_t* index);
    // Must run just before the object's marker is appended. The offsets noted are relative to
    // _objects; write adds the header's length.
    uint64_t begin() {
        _offsets.push_back(_objects.size());
        return _offsets.size() - 1;
    }
    // A count of 15 already needs the long form, because the nibble 0xF announces one: 20 bytes of
    // ASCII text start with 5F 10 14.
    void marker(unsigned kind, uint64_t count) {
        if (count < 15) {
            _objects += static_cast<char>(kind | count);
            return;
        }
        _objects += static_cast<char>(kind | 0x0F);
        const size_t width = widthFor(count);
        _objects += static_cast<char>(0x10 | log2Of(width));
        putBigEndian(_objects, count, width);
    }
    void reference(std::string& at, uint64_t index) const { putBigEndian(at, index, _refSize); }

    uint64_t _count = 0;
    size_t _refSize = 1;
    std::string _objects;
    std::vector<uint64_t> _offsets;
};

// Runs before encode, which sends each type without a case of its own to its integer branch and so
// could not turn a value down there. The depth limit is the one the reader applies.
bool Writer::count(const Value& value, int depth) {
    ++_count;
    if (PlistWriter::hasNoForm(value)) return false;
    switch (value.getType()) {
        case Value::Type::VECTOR:
        case Value::Type::MAP:
            if (depth >= PlistReader::kMaxNestingDepth) {
                log("PlistWriter: containers nested deeper than %d", PlistReader::kMaxNestingDepth);
                return false;
            }
            if (value.getType() == Value::Type::VECTOR) {
                for (const Value& item : value.asValueVector()) {
                    if (!count(item, depth + 1)) return false;
                }
            } else {
                for (const auto& entry : value.asValueMap()) {
                    ++_count;
                    if (!count(entry.second, depth + 1)) return false;
                }
            }
            return true;
        default:
            return true;
    }
}

bool Writer::encodeString(const std::string& text, uint64_t* index) {
    *index = begin();
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
        marker(0x50, text.size());
        _objects += text;
        return true;
    }
    std::u16string units;
    if (!StringUtils::UTF8ToUTF16(text, units)) {
        log("PlistWriter: a text that is not UTF-8 has no property-list form");
        return false;
    }
    // The count is in UTF-16 units, not characters: one character above U+FFFF makes two units, so
    // marker 0x62 and four bytes.
    marker(0x60, units.size());
    for (char16_t unit : units) putBigEndian(_objects, unit, 2);
    return true;
}

bool Writer::encode(const Value& value, uint64_t* index) {
    switch (value.getType()) {
        case Value::Type::STRING:
            return encodeString(value.asString(), index);
        case Value::Type::VECTOR: {
            const ValueVector& items = value.asValueVector();
            *index = begin();
            marker(0xA0, items.size());
            // The references go in once the items are encoded after it.
            const size_t refsAt = _objects.size();
            // Room of the final size is set aside now: children append behind it, and the replace
            // below must not shift them, or their noted offsets would be wrong.
            _objects.append(items.size() * _refSize, '\0');
            std::string refs;
            for (const Value& item : items) {
                uint64_t child = 0;
                if (!encode(item, &child)) return false;
                reference(refs, child);
            }
            _objects.replace(refsAt, refs.size(), refs);
            return true;
        }
        case Value::Type::MAP: {
            std::vector<const ValueMap::value_type*> entries;
            for (const auto& entry : value.asValueMap()) entries.push_back(&entry);
            // Sorted keys make the same dictionary always give the same file.
            std::sort(entries.begin(), entries.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            *index = begin();
            marker(0xD0, entries.size());
            const size_t refsAt = _objects.size();
            _objects.append(entries.size() * 2 * _refSize, '\0');
            std::string keys, values;
            // Each key is encoded just before its value, but key references are written ahead of
            // value references. For {a: 1, b: 2} as root the objects are 0 to 4 and the dictionary
            // is D2 01 03 02 04.
            for (const auto* entry : entries) {
                uint64_t key = 0, child = 0;
                if (!encodeString(entry->first, &key) || !encode(entry->second, &child)) return false;
                reference(keys, key);
                reference(values, child);
            }
            _objects.replace(refsAt, keys.size() + values.size(), keys + values);
            return true;
        }
        case Value::Type::BOOLEAN:
            *index = begin();
            _objects += static_cast<char>(value.asBool() ? 0x09 : 0x08);
            return true;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: {
            double number = value.asDouble();
            if (value.getType() == Value::Type::FLOAT) {
                // As the XML form reads back: the double of its shortest text.
                char text[64];
                // 0.1f is thus written as the double 0.1 and not as its plain widening, about
                // 0.10000000149.
                const auto written = std::to_chars(text, text + sizeof text, value.asFloat());
                std::from_chars(text, written.ptr, number);
            }
            *index = begin();
            _objects += static_cast<char>(0x23);
            uint64_t bits = 0;
            std::memcpy(&bits, &number, sizeof bits);
            putBigEndian(_objects, bits, 8);
            return true;
        }
        default: {
            // BYTE, INTEGER, UNSIGNED: a signed 64-bit integer.
            int64_t number = value.getType() == Value::Type::BYTE       ? int64_t(value.asByte())
                             : value.getType() == Value::Type::UNSIGNED ? int64_t(value.asUnsignedInt())
                                                                        : int64_t(value.asInt());
            *index = begin();
            _objects += static_cast<char>(0x13);
            putBigEndian(_objects, static_cast<uint64_t>(number), 8);
            return true;
        }
    }
}

bool Writer::write(const Value& root, std::string& out) {
    // out is first touched after both passes have succeeded, so a failure leaves it as it was.
    if (!count(root, 0)) return false;
    // Indices run up to _count - 1, so they fit this width; it must be set before encode reserves
    // room for references.
    _refSize = widthFor(_count);
    uint64_t top = 0;
    if (!encode(root, &top)) return false;
    const char kHeader[] = "bplist00";
    out.assign(kHeader, sizeof kHeader - 1);
    const uint64_t objectsAt = out.size();
    out += _objects;
    const uint64_t tableAt = out.size();
    // This sum is where the table starts, above every object offset: 300 bytes of objects give 308
    // and so 2-byte offsets.
    const size_t offsetSize = widthFor(objectsAt + _objects.size());
    for (uint64_t offset : _offsets) putBigEndian(out, objectsAt + offset, offsetSize);
    // Six zero bytes bring the two sizes to trailer bytes 6 and 7, and the whole trailer to 32
    // bytes, as Parser::parse expects.
    out.append(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(_refSize);
    putBigEndian(out, _offsets.size(), 8);
    putBigEndian(out, top, 8);
    putBigEndian(out, tableAt, 8);
    return true;
}

}  // namespace

bool BinaryPlistWriter::write(const Value& root, std::string& out) {
    Writer writer;
    return writer.write(root, out);
}

}  // namespace lark

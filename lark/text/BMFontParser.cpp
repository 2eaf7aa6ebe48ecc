/*
 * Turns the bytes of a ".fnt" file into one BMFontFile, whichever form they have. parse looks at
 * the first bytes and picks a walker: parseText cuts lines and hands each to a reader chosen by
 * its prefix, parseBinary steps from block to block through readBinaryBlock. A bad text line costs
 * only what it describes, while a bad block ends the parse. The result is filled as the walk goes,
 * so after a failure it may hold part of a font and has to be dropped.
 */
#include "lark/text/BMFontParser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include "lark/base/Log.h"

namespace lark {
namespace bmfont {
namespace {

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

// Reads a number the way "%d" / "%u" / "%f" would at `from`: leading
// blanks, an optional sign, the digits. False when there is no number or it
// does not fit the type.
template <typename Number>
bool readNumber(std::string_view line, size_t from, Number& out, size_t* end = nullptr) {
    size_t at = from;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    // from_chars takes no leading plus, so it is skipped here.
    if (at < line.size() && line[at] == '+') ++at;
    // A minus makes the read fail for unsigned targets: "id=-1" leaves its char line out instead
    // of wrapping to a huge id.
    if (std::is_unsigned<Number>::value && at < line.size() && line[at] == '-') return false;
    Number value{};
    const char* first = line.data() + at;
    // Stops at the first character that is not part of the number: "12,3" yields 12 with the end
    // on the comma, which the padding loop relies on. A value too large for the type is an error,
    // so 40000 is refused for a short.
    const auto result = std::from_chars(first, line.data() + line.size(), value);
    if (result.ec != std::errc() || result.ptr == first) return false;
    if constexpr (std::is_floating_point<Number>::value) {
        // from_chars also accepts "inf" and "nan" for floating types; neither may reach a glyph
        // rectangle.
        if (!std::isfinite(value)) return false;
    }
    out = value;
    if (end != nullptr) *end = static_cast<size_t>(result.ptr - line.data());
    return true;
}

// The number after `key`, searched from `from`; `from` moves past it.
template <typename Number>
bool readKey(std::string_view line, std::string_view key, size_t& from, Number& out) {
    // A plain substring search that starts at the given position. Readers that pass the same
    // position on therefore need their keys in the order they ask for them, and a key standing
    // before that position is not found.
    const size_t found = line.find(key, from);
    if (found == std::string_view::npos) return false;
    size_t end = 0;
    if (!readNumber(line, found + key.size(), out, &end)) return false;
    from = end;
    return true;
}

// For a single key that may stand anywhere in the line: the search starts at the beginning and the
// end position is dropped.
template <typename Number>
bool readKey(std::string_view line, std::string_view key, Number& out) {
    size_t from = 0;
    return readKey(line, key, from, out);
}

void readInfo(std::string_view line, int lineNumber, BMFontFile& out) {
    int size = 0;
    if (readKey(line, "size=", size)) {
        out.fontSize = size;
    } else {
        log("BMFontConfiguration: line %d: \"info\" without a size", lineNumber);
    }
    size_t at = line.find("padding=");
    if (at == std::string_view::npos) {
        log("BMFontConfiguration: line %d: \"info\" without padding", lineNumber);
        return;
    }
    at += 8;
    // The four values are collected here first, so a list that breaks off halfway leaves the
    // padding in the result unchanged.
    int values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // The comma must follow the previous number directly; blanks are accepted only after
            // it, where readNumber skips them.
            if (at >= line.size() || line[at] != ',') {
                log("BMFontConfiguration: line %d: padding needs four values", lineNumber);
                return;
            }
            ++at;
        }
        if (!readNumber(line, at, values[i], &at)) {
            log("BMFontConfiguration: line %d: padding needs four values", lineNumber);
            return;
        }
    }
    // The file's order runs clockwise from the top: "padding=1,2,3,4" gives top 1, right 2, bottom
    // 3, left 4.
    out.padding.top = values[0];
    out.padding.right = values[1];
    out.padding.bottom = values[2];
    out.padding.left = values[3];
}

void readCommon(std::string_view line, int lineNumber, BMFontFile& out) {
    int height = 0;
    if (readKey(line, "lineHeight=", height)) {
        out.commonHeight = height;
    } else {
        log("BMFontConfiguration: line %d: \"common\" without a line height", lineNumber);
    }
}

void readPage(std::string_view line, int lineNumber, const PageResolver& resolvePage, BMFontFile& out) {
    const size_t open = line.find('"');
    // Without an opening quote the search for the closing one is skipped and both positions are
    // npos, so the single test below covers either missing quote.
    const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos) {
        log("BMFontConfiguration: line %d: \"page\" without a quoted file name", lineNumber);
        return;
    }
    const std::string name(line.substr(open + 1, close - open - 1));
    // There is room for one page image: with several page lines the last one wins. An empty
    // resolver leaves the name as written.
    out.atlasName = resolvePage ? resolvePage(name) : name;
}

void readChar(std::string_view line, int lineNumber, BMFontFile& out) {
    BMFontDef definition;
    float x = 0, y = 0, width = 0, height = 0;
    size_t at = 0;
    // One position runs through the whole chain, so the keys must come in this order. The first
    // failure stops it, and nothing has been stored by then.
    const bool complete = readKey(line, "id=", at, definition.charID) && readKey(line, "x=", at, x) &&
                          readKey(line, "y=", at, y) && readKey(line, "width=", at, width) &&
                          readKey(line, "height=", at, height) &&
                          readKey(line, "xoffset=", at, definition.xOffset) &&
                          readKey(line, "yoffset=", at, definition.yOffset) &&
                          readKey(line, "xadvance=", at, definition.xAdvance);
    if (!complete) {
        log("BMFontConfiguration: line %d: \"char\" lacks a key or has a value out of range; left out",
            lineNumber);
        return;
    }
    definition.rect = Rect(x, y, width, height);
    // A repeated id replaces the earlier definition. The map and the set are filled together, so
    // both hold the same ids.
    out.characters[definition.charID] = definition;
    out.characterSet.insert(definition.charID);
}

void readKerning(std::string_view line, int lineNumber, BMFontFile& out) {
    int first = 0, second = 0, amount = 0;
    size_t at = 0;
    if (!readKey(line, "first=", at, first) || !readKey(line, "second=", at, second) ||
        !readKey(line, "amount=", at, amount)) {
        log("BMFontConfiguration: line %d: \"kerning\" lacks a key; left out", lineNumber);
        return;
    }
    // The key keeps the low 16 bits of each id: the pair 65, 86 becomes 65 * 65536 + 86 = 4259926.
    // A repeated pair takes the last amount.
    out.kerning[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
}

// Little-endian, put together byte by byte, so the pointer needs no alignment and the machine's
// byte order does not matter: 0x34 0x12 gives 0x1234.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reinterprets the same 16 bits as signed, so the bytes 0xFF 0xFF give -1; offsets and kerning
// amounts can be negative.
int16_t readS16(const unsigned char* p) {
    return static_cast<int16_t>(readU16(p));
}

uint32_t readU32(const unsigned char* p) {
    // Each byte is widened before the shift; as an int, a top byte of 128 or more would be shifted
    // into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Fields are read up to these offsets; shorter blocks are refused.
constexpr size_t kInfoBlockMinimum = 11;
constexpr size_t kCommonBlockMinimum = 2;
// The stride from one record to the next. Only the first 18 bytes of a record are read, the last
// two are stepped over.
constexpr size_t kCharRecordSize = 20;
constexpr size_t kKerningRecordSize = 10;

// Reads one block whose bytes the caller has already checked to lie inside the file. False refuses
// the whole file, so each case checks the size before touching its fields.
bool readBinaryBlock(int type, const unsigned char* block, size_t size, const PageResolver& resolvePage,
                     BMFontFile& out) {
    switch (type) {
        case 1:
            if (size < kInfoBlockMinimum) {
                log("BMFontConfiguration: binary info block of %zu bytes is too short", size);
                return false;
            }
            out.fontSize = readU16(block);
            out.padding.top = block[7];
            out.padding.right = block[8];
            out.padding.bottom = block[9];
            out.padding.left = block[10];
            return true;
        case 2:
            if (size < kCommonBlockMinimum) {
                log("BMFontConfiguration: binary common block of %zu bytes is too short", size);
                return false;
            }
            out.commonHeight = readU16(block);
            return true;
        case 3: {
            // The search is bounded by the block, so a name without a zero byte cannot run on into
            // the next block. Only the first name is used; an empty block is refused here too.
            const void* end = std::memchr(block, 0, size);
            if (end == nullptr) {
                log("BMFontConfiguration: binary pages block without a terminated name");
                return false;
            }
            const std::string name(reinterpret_cast<const char*>(block),
                                   static_cast<size_t>(static_cast<const unsigned char*>(end) - block));
            out.atlasName = resolvePage ? resolvePage(name) : name;
            return true;
        }
        case 4:
            // Whole records only: a block of 50 bytes gives two characters, and the 10 bytes left
            // over are ignored.
            for (size_t offset = 0; offset + kCharRecordSize <= size; offset += kCharRecordSize) {
                const unsigned char* record = block + offset;
                BMFontDef definition;
                definition.charID = readU32(record);
                definition.rect =
                    Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8), readU16(record + 10));
                definition.xOffset = readS16(record + 12);
                definition.yOffset = readS16(record + 14);
                definition.xAdvance = readS16(record + 16);
                out.characters[definition.charID] = definition;
                out.characterSet.insert(definition.charID);
            }
            return true;
        case 5:
            for (size_t offset = 0; offset + kKerningRecordSize <= size; offset += kKerningRecordSize) {
                const unsigned char* record = block + offset;
                out.kerning[kerningKey(readU32(record), readU32(record + 4))] = readS16(record + 8);
            }
            return true;
        // Unknown block types are accepted and skipped by their size, so they do not stop the
        // blocks after them from being read.
        default:
            return true;
    }
}

}  // namespace

bool parseText(const char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out) {
    const std::string_view text(bytes, size);
    size_t start = 0;
    int lineNumber = 0;
    // Each round consumes one line with its break. A '\r' before the break stays in the line,
    // which is harmless because numbers end before it.
    while (true) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // The piece after the last line break is not a line.
            break;
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (startsWith(line, "info face")) {
            readInfo(line, lineNumber, out);
        } else if (startsWith(line, "common lineHeight")) {
            readCommon(line, lineNumber, out);
        } else if (startsWith(line, "page id")) {
            // Must be tested before "char", which is a prefix of it too; otherwise the count line
            // would go to readChar and be logged as incomplete.
            readPage(line, lineNumber, resolvePage, out);
        } else if (startsWith(line, "chars c")) {
            // The count is not needed: every char line is read.
        } else if (startsWith(line, "char")) {
            readChar(line, lineNumber, out);
        } else if (startsWith(line, "kerning first")) {
            readKerning(line, lineNumber, out);
        }
    }
    // Text never fails as a whole: bad lines were logged and unknown ones passed over, so even a
    // text without one usable line succeeds with the defaults.
    return true;
}

bool parseBinary(const unsigned char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out) {
    // Steps over "BMF" and the byte after it, neither of which is checked here; parse has compared
    // the first three.
    size_t at = 4;
    while (at < size) {
        if (size - at < 5) {
            log("BMFontConfiguration: binary file ends inside a block header at byte %zu", at);
            return false;
        }
        const int type = bytes[at];
        const uint32_t blockSize = readU32(bytes + at + 1);
        at += 5;
        // Compared with what remains rather than by adding to the position, which could overflow.
        // In a 30-byte file the first header ends at 9, leaving 21 bytes: a size of 21 ends the
        // walk exactly at 30, a size of 22 is refused.
        if (blockSize > size - at) {
            log("BMFontConfiguration: binary block %d claims %u bytes, only %zu remain", type, blockSize,
                size - at);
            return false;
        }
        if (!readBinaryBlock(type, bytes + at, blockSize, resolvePage, out)) {
            return false;
        }
        at += blockSize;
    }
    return true;
}

bool parse(const char* bytes, size_t size, const PageResolver& resolvePage, BMFontFile& out) {
    if (bytes == nullptr || size == 0) {
        log("BMFontConfiguration: empty file");
        return false;
    }
    // The length is tested first so that memcmp stays inside files shorter than three bytes.
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) {
        return parseBinary(reinterpret_cast<const unsigned char*>(bytes), size, resolvePage, out);
    }
    if (bytes[0] == '\0') {
        log("BMFontConfiguration: the file starts with a zero byte");
        return false;
    }
    return parseText(bytes, size, resolvePage, out);
}

}  // namespace bmfont
}  // namespace lark

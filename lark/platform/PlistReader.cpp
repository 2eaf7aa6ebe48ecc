#include "lark/platform/PlistReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/BinaryPlistReader.h"

namespace lark {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWith(const char* p, size_t available, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return available >= length && std::memcmp(p, prefix, length) == 0;
}

// Index just past the first `terminator` at or after `from`, or `size` when
// the terminator never comes (the parser then reports the broken document).
size_t indexPast(const char* p, size_t size, size_t from, const char* terminator) {
    const size_t length = std::strlen(terminator);
    for (size_t i = from; i + length <= size; ++i) {
        if (std::memcmp(p + i, terminator, length) == 0) return i + length;
    }
    return size;
}

void appendAsReferences(const char* p, size_t begin, size_t end, std::string& out) {
    for (size_t i = begin; i < end; ++i) {
        switch (p[i]) {
            case ' ':
                out += "&#32;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            default:  // '\r': XML reads CR LF and a lone CR as one line feed
                out += "&#10;";
                if (i + 1 < end && p[i + 1] == '\n') ++i;
                break;
        }
    }
}

// tinyxml2 drops text made only of white space, so <string> </string> would
// read as an empty string. Such text inside <string> and <key> is rewritten
// as character references, which it keeps. Comments and CDATA sections are
// passed over untouched. Returns false (out untouched) when nothing needs it.
bool protectBlankText(const char* p, size_t size, std::string& out) {
    static const struct {
        const char* open;
        const char* close;
    } kTextElements[] = {{"<string>", "</string>"}, {"<key>", "</key>"}};

    size_t copied = 0;
    size_t i = 0;
    while (i < size) {
        if (p[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(p + i, size - i, "<!--")) {
            i = indexPast(p, size, i + 4, "-->");
            continue;
        }
        if (startsWith(p + i, size - i, "<![CDATA[")) {
            i = indexPast(p, size, i + 9, "]]>");
            continue;
        }
        bool matched = false;
        for (const auto& element : kTextElements) {
            if (!startsWith(p + i, size - i, element.open)) continue;
            const size_t textBegin = i + std::strlen(element.open);
            size_t textEnd = textBegin;
            while (textEnd < size && isXmlSpace(p[textEnd])) ++textEnd;
            if (textEnd > textBegin && startsWith(p + textEnd, size - textEnd, element.close)) {
                out.append(p + copied, textBegin - copied);
                appendAsReferences(p, textBegin, textEnd, out);
                copied = textEnd;
            }
            i = textEnd;
            matched = true;
            break;
        }
        if (!matched) ++i;
    }
    if (copied == 0) return false;
    out.append(p + copied, size - copied);
    return true;
}

// A real from_chars found whole but out of range: an infinity when its
// magnitude is past the largest double, a zero when below the smallest, each
// with the text's sign. The decimal order of magnitude tells which (the
// range ends near 1e308 and 1e-324), so the text's own digits decide it
// without a locale-dependent parser.
double realPastRange(const char* first, const char* last) {
    const bool negative = first != last && *first == '-';
    if (negative) ++first;
    int64_t order = 0;  // of the first significant digit
    bool seenDigit = false;
    bool inFraction = false;
    int64_t integerDigits = 0;
    int64_t fractionZeros = 0;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (!seenDigit && *p == '0') {
            if (inFraction) ++fractionZeros;
        } else if (!seenDigit) {
            seenDigit = true;
            order = inFraction ? -(fractionZeros + 1) : 0;
            if (!inFraction) integerDigits = 1;
        } else if (!inFraction) {
            ++integerDigits;
        }
    }
    if (seenDigit && integerDigits > 0) order = integerDigits - 1;
    int64_t exponent = 0;
    if (p != last) {
        ++p;
        const bool exponentNegative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+')) ++p;
        for (; p != last && exponent < (int64_t(1) << 40); ++p) exponent = exponent * 10 + (*p - '0');
        if (exponentNegative) exponent = -exponent;
    }
    const double magnitude =
        seenDigit && order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// An integer's digits (without sign or 0x) whose value is past 64 bits, as
// the nearest double of the same sign (the digits read as a real, which
// rounds correctly; hexadecimal ones as a hexadecimal real).
double integerPastRange(const char* first, const char* last, int base, bool negative) {
    double magnitude = 0;
    const auto format = base == 16 ? std::chars_format::hex : std::chars_format::fixed;
    const auto result = std::from_chars(first, last, magnitude, format);
    if (result.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

class XmlConverter {
public:
    // nulStandIn: the byte that stands for a NUL of the file in the parsed
    // document (0 when the file held none); texts get their NULs back.
    explicit XmlConverter(char nulStandIn) : _nulStandIn(nulStandIn) {}

    bool convert(const XMLElement* element, Value& out, int depth);

private:
    const char _nulStandIn;

    bool fail(const XMLElement* element, const char* reason);
    bool textOf(const XMLElement* element, std::string& text);
    bool convertDict(const XMLElement* element, Value& out, int depth);
    bool convertArray(const XMLElement* element, Value& out, int depth);
    bool convertInteger(const XMLElement* element, Value& out);
    bool convertReal(const XMLElement* element, Value& out);
};

bool XmlConverter::fail(const XMLElement* element, const char* reason) {
    log("PlistReader: %s at <%s> on line %d", reason, printableName(element->Name()).c_str(),
        element->GetLineNum());
    return false;
}

// The character data of a leaf element, comments skipped and CDATA included.
bool XmlConverter::textOf(const XMLElement* element, std::string& text) {
    text.clear();
    for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const auto* fragment = child->ToText()) {
            text += fragment->Value();
        } else if (child->ToElement()) {
            return fail(element, "an element inside a value");
        }
    }
    if (_nulStandIn != 0) std::replace(text.begin(), text.end(), _nulStandIn, '\0');
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isXmlSpace(text[begin])) ++begin;
    while (end > begin && isXmlSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool XmlConverter::convertDict(const XMLElement* element, Value& out, int depth) {
    if (depth >= PlistReader::kMaxNestingDepth) return fail(element, "containers nested too deeply");
    ValueMap map;
    for (const XMLElement* key = element->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0) return fail(key, "a dictionary value without a key");
        std::string name;
        if (!textOf(key, name)) return false;
        const XMLElement* valueElement = key->NextSiblingElement();
        if (!valueElement) return fail(key, "a dictionary key without a value");
        Value value;
        if (!convert(valueElement, value, depth + 1)) return false;
        map[name] = std::move(value);  // a repeated key keeps its last value
        key = valueElement;
    }
    out = Value(std::move(map));
    return true;
}

bool XmlConverter::convertArray(const XMLElement* element, Value& out, int depth) {
    if (depth >= PlistReader::kMaxNestingDepth) return fail(element, "containers nested too deeply");
    ValueVector vector;
    for (const XMLElement* item = element->FirstChildElement(); item; item = item->NextSiblingElement()) {
        Value value;
        if (!convert(item, value, depth + 1)) return false;
        vector.push_back(std::move(value));
    }
    out = Value(std::move(vector));
    return true;
}

// Decimal or 0x-hexadecimal, optionally signed, within 64 bits (signed or
// unsigned).
bool XmlConverter::convertInteger(const XMLElement* element, Value& out) {
    std::string text;
    if (!textOf(element, text)) return false;
    text = trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint64_t magnitude = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto result = std::from_chars(first, last, magnitude, base);
    const bool whole = first != last && result.ptr == last;
    if (whole &&
        (result.ec == std::errc::result_out_of_range || (negative && magnitude > (uint64_t(1) << 63)))) {
        // Another writer's integer past 64 bits keeps its magnitude as the
        // nearest double, as one past 32 bits does: one number out of range
        // must not cost the rest of the file.
        const double number = integerPastRange(first, last, base, negative);
        log("PlistReader: the integer %s on line %d is past 64 bits; read as %g",
            printableName(text.size() > 40 ? text.substr(0, 40) + "..." : text).c_str(),
            element->GetLineNum(), number);
        out = Value(number);
        return true;
    }
    if (!whole || result.ec != std::errc()) return fail(element, "a malformed integer");
    if (negative) {
        // -2^63 has no positive int64 counterpart to negate.
        const uint64_t bits = ~magnitude + 1;
        int64_t number;
        std::memcpy(&number, &bits, sizeof(number));
        out = PlistReader::integerValue(number);
    } else {
        out = PlistReader::integerValue(magnitude);
    }
    return true;
}

bool XmlConverter::convertReal(const XMLElement* element, Value& out) {
    std::string text;
    if (!textOf(element, text)) return false;
    text = trimmed(text);
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no leading '+', which "+infinity" style reals use.
    if (first != last && *first == '+') ++first;
    double number = 0;
    auto result = std::from_chars(first, last, number);
    if (first != last && result.ptr == last && result.ec == std::errc::result_out_of_range) {
        // Past the double range (1e400, 1e-400): the nearest double, an
        // infinity or a zero of the same sign, rather than a refused file.
        number = realPastRange(first, last);
        log("PlistReader: the real %s on line %d is past the double range; read as %g",
            printableName(text.size() > 40 ? text.substr(0, 40) + "..." : text).c_str(),
            element->GetLineNum(), number);
        out = Value(number);
        return true;
    }
    if (first == last || result.ec != std::errc() || result.ptr != last) {
        return fail(element, "a malformed real");
    }
    out = Value(number);
    return true;
}

bool XmlConverter::convert(const XMLElement* element, Value& out, int depth) {
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0) return convertDict(element, out, depth);
    if (std::strcmp(name, "array") == 0) return convertArray(element, out, depth);
    if (std::strcmp(name, "string") == 0) {
        std::string text;
        if (!textOf(element, text)) return false;
        out = Value(text);
        return true;
    }
    if (std::strcmp(name, "integer") == 0) return convertInteger(element, out);
    if (std::strcmp(name, "real") == 0) return convertReal(element, out);
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out = Value(name[0] == 't');
        return true;
    }
    // Dates and data have no Value kind; they are kept as NONE.
    if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        out = Value();
        return true;
    }
    return fail(element, "an unknown element");
}

// Marks the control characters below space that the XML holds, raw or as
// numeric character references (which the parser turns into the character).
void markControlCharacters(const char* bytes, size_t size, bool (&present)[0x20]) {
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20) present[c] = true;
        if (c != '&' || i + 2 >= size || bytes[i + 1] != '#') continue;
        size_t j = i + 2;
        const bool hex = bytes[j] == 'x' || bytes[j] == 'X';
        if (hex) ++j;
        unsigned long code = 0;
        for (; j < size && std::isxdigit(static_cast<unsigned char>(bytes[j])) && code < 0x110000; ++j) {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[j])));
            if (!hex && !std::isdigit(static_cast<unsigned char>(d))) break;
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(d >= 'a' ? d - 'a' + 10 : d - '0');
        }
        if (code < 0x20) present[code] = true;
    }
}

// Earlier writers put a text's NULs into the XML as they were; the XML
// parser would stop at the first one and lose the whole document. Each NUL
// is replaced in a copy (out) by a control character the file holds nowhere
// (neither raw nor as a reference), which the converter turns back into a
// NUL inside texts; that character is returned (0, out untouched, when the
// file holds no NUL). A file holding every candidate loses its NULs instead,
// and says so.
char standInForNuls(const char* bytes, size_t size, std::string& out) {
    if (std::memchr(bytes, '\0', size) == nullptr) return 0;
    bool present[0x20] = {};
    markControlCharacters(bytes, size, present);
    char standIn = 0;
    for (unsigned char c = 1; c < 0x20 && standIn == 0; ++c) {
        if (!isXmlSpace(static_cast<char>(c)) && !present[c]) standIn = static_cast<char>(c);
    }
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\0') {
            out += bytes[i];
        } else if (standIn != 0) {
            out += standIn;
        }
    }
    if (standIn != 0) {
        log("PlistReader: raw NUL characters in the XML (which XML cannot carry) are read as the texts' own");
    } else {
        log("PlistReader: raw NUL characters in the XML (which XML cannot carry) are left out of the texts");
    }
    return standIn;
}

}  // namespace

// Files hold 64-bit integers (and binary ones 128-bit), Value only 32-bit
// ones: what does not fit keeps its magnitude as a double rather than
// wrapping to an unrelated small number.
Value PlistReader::integerValue(int64_t number) {
    if (number >= INT32_MIN && number <= INT32_MAX) return Value(static_cast<int32_t>(number));
    return Value(static_cast<double>(number));
}

Value PlistReader::integerValue(uint64_t number) {
    if (number <= INT32_MAX) return Value(static_cast<int32_t>(number));
    return Value(static_cast<double>(number));
}

bool PlistReader::parse(const char* bytes, size_t size, Value& root) {
    root = Value();
    if (!bytes || size == 0) {
        log("PlistReader: no bytes to parse");
        return false;
    }
    if (BinaryPlistReader::isBinaryPlist(bytes, size)) return BinaryPlistReader::parse(bytes, size, root);
    return parseXml(bytes, size, root);
}

bool PlistReader::parseXml(const char* bytes, size_t size, Value& root) {
    root = Value();
    std::string withoutNuls;
    const char nulStandIn = standInForNuls(bytes, size, withoutNuls);
    if (!withoutNuls.empty()) {
        bytes = withoutNuls.data();
        size = withoutNuls.size();
    }
    std::string protectedText;
    if (protectBlankText(bytes, size, protectedText)) {
        bytes = protectedText.data();
        size = protectedText.size();
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        log("PlistReader: not a property list: %s", document.ErrorStr());
        return false;
    }
    const XMLElement* top = document.RootElement();
    if (!top) {
        log("PlistReader: not a property list: no root element");
        return false;
    }
    const XMLElement* valueElement = top;
    if (std::strcmp(top->Name(), "plist") == 0) {
        valueElement = top->FirstChildElement();
        if (!valueElement || valueElement->NextSiblingElement()) {
            log("PlistReader: the <plist> element must hold exactly one value");
            return false;
        }
    }
    XmlConverter converter(nulStandIn);
    Value value;
    if (!converter.convert(valueElement, value, 0)) return false;
    root = std::move(value);
    return true;
}

}  // namespace lark

/*
 * Turns a name into text fit for one log line, reading it from left to right: ASCII bytes go
 * through a small table of escapes, whole UTF-8 sequences are copied, and whatever fits neither
 * becomes a hex escape.
 */
#include "lark/base/PrintableName.h"

#include <cstddef>

#include "lark/base/Unicode.h"

namespace lark {

namespace {

void appendEscape(std::string& out, char kind, unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    out += '\\';
    out += kind;
    if (kind == 'u') out += "00";
    out += kDigits[(value >> 4) & 15];
    out += kDigits[value & 15];
}

void appendAsciiByte(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7f) {
        appendEscape(out, 'x', byte);
    } else {
        out += static_cast<char>(byte);
    }
}

}  // namespace

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    size_t at = 0;
    while (at < name.size()) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            appendAsciiByte(out, lead);
            ++at;
            continue;
        }
        const int length = unicode::getUTF8SequenceLength(lead);
        // The length is checked against the bytes left before the sequence is examined, so a name
        // cut off inside a character is not read past its end.
        const bool whole = length > 1 && static_cast<size_t>(length) <= name.size() - at &&
                           unicode::isLegalUTF8Sequence(bytes + at, length);
        if (!whole) {
            appendEscape(out, 'x', lead);
            // Only the lead byte is consumed, and the next one is judged afresh.
            ++at;
        } else if (lead == 0xc2 && bytes[at + 1] < 0xa0) {
            // U+0080 to U+009F: the C1 controls (0x9b is a terminal's CSI).
            appendEscape(out, 'u', bytes[at + 1]);
            at += 2;
        } else {
            out.append(name.data() + at, static_cast<size_t>(length));
            at += static_cast<size_t>(length);
        }
    }
    return out;
}

}  // namespace lark

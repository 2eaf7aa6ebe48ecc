/*
 * Converts between UTF-8 and UTF-16 one code point at a time and never fails: ill-formed input
 * becomes U+FFFD and the conversion goes on behind it. It also finds where UTF-16 text can be cut
 * without splitting a surrogate pair.
 */
#include "lark/platform/standin/NativeText.h"

#include <cstdint>

namespace lark {
namespace standin {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void appendUTF16CodePoint(char32_t codePoint, std::u16string& out) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        // U+1F600 leaves 0xF600 here: the upper bits 0x3D give 0xD83D and the lower ten bits 0x200
        // give 0xDE00.
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

// Expects a valid code point, since surrogates are not filtered here; the caller replaces lone
// ones first. U+20AC becomes the three bytes E2 82 AC.
void appendUTF8CodePoint(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Decodes one well-formed UTF-8 sequence at `i`; on an ill-formed one
// gives U+FFFD and steps over a single byte.
char32_t decodeUTF8Lenient(const std::string& utf8, std::size_t& i) {
    const auto byteAt = [&utf8](std::size_t index) { return static_cast<uint8_t>(utf8[index]); };
    const uint8_t lead = byteAt(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // Bytes 80 to BF only continue a sequence, C0 and C1 could only start overlong ones, and F5
    // upwards would exceed U+10FFFF. They match no branch and leave the length at 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    }
    // The length check comes before the continuation bytes are read, so a sequence cut off by the
    // end of the text is not read past it.
    if (length == 0 || i + length > utf8.size()) {
        ++i;
        return kReplacementCharacter;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const uint8_t next = byteAt(i + k);
        if ((next & 0xC0) != 0x80) {
            // Stepping over the lead byte alone keeps what follows: E2 41 gives U+FFFD and then
            // the letter A.
            ++i;
            return kReplacementCharacter;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Correct bit patterns can still be ill-formed: E0 80 80 decodes to 0, below the minimum of
    // 0x800, and ED A0 80 decodes to the surrogate 0xD800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++i;
        return kReplacementCharacter;
    }
    i += length;
    return codePoint;
}

}  // namespace

std::u16string utf16FromUTF8Lenient(const std::string& utf8) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        appendUTF16CodePoint(decodeUTF8Lenient(utf8, i), out);
    }
    return out;
}

void appendUTF8FromUTF16Lenient(const char16_t* begin, const char16_t* end, std::string& out) {
    for (const char16_t* unit = begin; unit < end; ++unit) {
        if (*unit < 0x80) {
            out.push_back(static_cast<char>(*unit));
            continue;
        }
        char32_t codePoint = *unit;
        if (isHighSurrogate(*unit)) {
            if (unit + 1 < end && isLowSurrogate(unit[1])) {
                codePoint = 0x10000 + ((static_cast<char32_t>(*unit) - 0xD800) << 10) + (unit[1] - 0xDC00);
                // Steps over the low surrogate just used; the loop itself steps over the high one.
                ++unit;
            } else {
                codePoint = kReplacementCharacter;
            }
        } else if (isLowSurrogate(*unit)) {
            codePoint = kReplacementCharacter;
        }
        appendUTF8CodePoint(codePoint, out);
    }
}

std::string utf8FromUTF16Lenient(const std::u16string& utf16) {
    std::string out;
    // Only a starting size: a single unit can take up to three bytes, so non-ASCII text grows
    // beyond it.
    out.reserve(utf16.size());
    appendUTF8FromUTF16Lenient(utf16.data(), utf16.data() + utf16.size(), out);
    return out;
}

std::size_t utf16CutLength(const std::u16string& text, std::size_t maxUnits) {
    if (maxUnits >= text.size()) {
        return text.size();
    }
    // For one letter followed by a surrogate pair, a limit of 2 would split the pair, so the
    // result is 1.
    if (maxUnits > 0 && isHighSurrogate(text[maxUnits - 1]) && isLowSurrogate(text[maxUnits])) {
        return maxUnits - 1;
    }
    return maxUnits;
}

}  // namespace standin
}  // namespace lark

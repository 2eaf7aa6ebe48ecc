/*
 * Converts text between UTF-8, UTF-16 and UTF-32 one character at a time, on buffers the caller
 * owns. Both converters that read UTF-8 go through decodeNext, which takes the length from the
 * lead byte, checks that the bytes are there, validates them and then decodes them. A converter
 * works on local copies of the two positions, moves them past a character once it is written
 * whole, and stores them back on the way out. The caller can therefore see from the result and the
 * positions where the conversion stopped.
 */
#include "lark/base/Unicode.h"

#include <cstring>

namespace lark {
namespace unicode {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool isSurrogate(char32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

// Assumes a legal sequence of `length` bytes.
char32_t decodeSequence(const unsigned char* s, int length) {
    // Strips the length marker from the lead byte and appends six bits from each continuation
    // byte: E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    switch (length) {
        case 1:
            return s[0];
        case 2:
            return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        case 3:
            return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        default:
            return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
                   (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    }
}

// Validates and decodes the character at `source`; returns OK and fills
// `codePoint` / `length`, or the reason it cannot be decoded.
ConversionResult decodeNext(const unsigned char* source, const unsigned char* sourceEnd, char32_t& codePoint,
                            int& length) {
    length = getUTF8SequenceLength(*source);
    // Must precede the legality check, which reads `length` bytes. A sequence that is cut short
    // counts as exhausted before its bytes are judged: E2 82 at the end of the source gives
    // SOURCE_EXHAUSTED, and so does a final FF, which claims six bytes.
    if (length > sourceEnd - source) return ConversionResult::SOURCE_EXHAUSTED;
    if (!isLegalUTF8Sequence(source, length)) return ConversionResult::SOURCE_ILLEGAL;
    codePoint = decodeSequence(source, length);
    return ConversionResult::OK;
}

}  // namespace

// Each test relies on the ones above it having failed. A continuation byte (80 to BF) also gives
// 1, so a length alone does not prove that the byte can start a character.
int getUTF8SequenceLength(unsigned char leadByte) {
    if (leadByte < 0xC0) return 1;
    if (leadByte < 0xE0) return 2;
    if (leadByte < 0xF0) return 3;
    if (leadByte < 0xF8) return 4;
    if (leadByte < 0xFC) return 5;
    return 6;
}

bool isLegalUTF8Sequence(const unsigned char* sequence, int length) {
    // Refuses the claimed lengths 5 and 6 before any byte is read.
    if (length < 1 || length > 4) return false;
    const unsigned char lead = sequence[0];
    if (length != getUTF8SequenceLength(lead)) return false;
    for (int i = 1; i < length; ++i) {
        if (sequence[i] < 0x80 || sequence[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const unsigned char second = sequence[1];
        // After these four leads only part of the range 80 to BF is allowed for the second byte.
        // E0 80 80 would be U+0000 spread over three bytes, and ED A0 80 would be U+D800.
        switch (lead) {
            case 0xE0:
                if (second < 0xA0) return false;  // overlong 3-byte form
                break;
            case 0xED:
                if (second > 0x9F) return false;  // encoded surrogate
                break;
            case 0xF0:
                if (second < 0x90) return false;  // overlong 4-byte form
                break;
            case 0xF4:
                if (second > 0x8F) return false;  // above U+10FFFF
                break;
            default:
                break;
        }
    }
    // Stray continuation bytes, overlong 2-byte forms (C0, C1) and leads
    // that could only start values above U+10FFFF.
    if (lead >= 0x80 && lead <= 0xC1) return false;
    if (lead > 0xF4) return false;
    return true;
}

ConversionResult convertUTF8ToUTF16(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                    char16_t*& targetStart, char16_t* targetEnd) {
    ConversionResult result = ConversionResult::OK;
    const unsigned char* source = sourceStart;
    char16_t* target = targetStart;
    while (source < sourceEnd) {
        char32_t codePoint = 0;
        int length = 0;
        result = decodeNext(source, sourceEnd, codePoint, length);
        if (result != ConversionResult::OK) break;
        // Tested after decoding, so an ill-formed character is reported as such even when the
        // target is already full.
        if (target >= targetEnd) {
            result = ConversionResult::TARGET_EXHAUSTED;
            break;
        }
        if (codePoint <= 0xFFFF) {
            if (isSurrogate(codePoint)) {
                result = ConversionResult::SOURCE_ILLEGAL;
                break;
            }
            *target++ = static_cast<char16_t>(codePoint);
        } else if (codePoint > kMaxCodePoint) {
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        } else {
            // Above U+FFFF a character takes two units. Both are written or neither, so the output
            // never ends in half a surrogate pair.
            if (targetEnd - target < 2) {
                result = ConversionResult::TARGET_EXHAUSTED;
                break;
            }
            // The 20 bits left after the subtraction are split in two halves of ten: U+1F600 gives
            // 0xF600, whose halves 0x3D and 0x200 become D83D DE00.
            const char32_t offset = codePoint - 0x10000;
            *target++ = static_cast<char16_t>(0xD800 + (offset >> 10));
            *target++ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        }
        source += length;
    }
    // Reached on success and on each early stop, so a caller can go on from here with a new target
    // buffer, or once the rest of a cut sequence has arrived.
    sourceStart = source;
    targetStart = target;
    return result;
}

// Same loop as the UTF-16 converter, but each character takes exactly one unit, so a single room
// test is enough.
ConversionResult convertUTF8ToUTF32(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                    char32_t*& targetStart, char32_t* targetEnd) {
    ConversionResult result = ConversionResult::OK;
    const unsigned char* source = sourceStart;
    char32_t* target = targetStart;
    while (source < sourceEnd) {
        char32_t codePoint = 0;
        int length = 0;
        result = decodeNext(source, sourceEnd, codePoint, length);
        if (result != ConversionResult::OK) break;
        if (target >= targetEnd) {
            result = ConversionResult::TARGET_EXHAUSTED;
            break;
        }
        if (isSurrogate(codePoint) || codePoint > kMaxCodePoint) {
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        }
        *target++ = codePoint;
        source += length;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

ConversionResult convertUTF32ToUTF8(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                    unsigned char*& targetStart, unsigned char* targetEnd) {
    ConversionResult result = ConversionResult::OK;
    const char32_t* source = sourceStart;
    unsigned char* target = targetStart;
    while (source < sourceEnd) {
        char32_t codePoint = *source;
        if (isSurrogate(codePoint)) {
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        }
        // Picks the shortest form that holds the value, as the validation of UTF-8 input demands:
        // U+007F takes one byte, U+0080 two, U+0800 three and U+10000 four.
        int count;
        if (codePoint < 0x80) {
            count = 1;
        } else if (codePoint < 0x800) {
            count = 2;
        } else if (codePoint < 0x10000) {
            count = 3;
        } else if (codePoint <= kMaxCodePoint) {
            count = 4;
        } else {
            // 0x110000 is written as EF BF BD. Later good characters do not reset `result`, so the
            // caller still learns of the replacement, unless a full target ends the loop and its
            // code takes over.
            codePoint = kReplacementCharacter;
            count = 3;
            result = ConversionResult::SOURCE_ILLEGAL;
        }
        // Room for the whole character is checked up front, so the writes below need no test of
        // their own.
        if (targetEnd - target < count) {
            result = ConversionResult::TARGET_EXHAUSTED;
            break;
        }
        // The low six bits go to the last byte, the next six to the one before, and the lead takes
        // what remains under its length marker.
        switch (count) {
            case 1:
                target[0] = static_cast<unsigned char>(codePoint);
                break;
            case 2:
                target[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
                target[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
                break;
            case 3:
                target[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
                target[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
                target[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
                break;
            default:
                target[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
                target[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
                target[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
                target[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
                break;
        }
        target += count;
        ++source;
    }
    sourceStart = source;
    targetStart = target;
    return result;
}

// Counts code points, not what a reader sees as letters: an "e" followed by the combining accent
// U+0301 counts as 2.
std::size_t countUTF8Characters(const char* text) {
    if (!text) return 0;
    const auto* source = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = source + std::strlen(text);
    std::size_t count = 0;
    while (source < end) {
        const int length = getUTF8SequenceLength(*source);
        if (length > end - source || !isLegalUTF8Sequence(source, length)) return 0;
        source += length;
        ++count;
    }
    return count;
}

}  // namespace unicode
}  // namespace lark

// Low-level UTF-8 / UTF-16 / UTF-32 conversion with strict validation.
//
// Only the well-formed UTF-8 of the Unicode Standard is accepted: overlong
// forms, encoded surrogates and values above U+10FFFF are refused. The
// routines work on caller-owned ranges and never allocate, so they are the
// building blocks of the string-level conversions in StringUtils.
#pragma once

#include <cstddef>

namespace lark {
namespace unicode {

enum class ConversionResult {
    OK = 0,                // the whole source was converted
    SOURCE_EXHAUSTED = 1,  // the source ends in the middle of a UTF-8 sequence
    TARGET_EXHAUSTED = 2,  // the destination has no room for the next character
    SOURCE_ILLEGAL = 3,    // an ill-formed sequence or a code point that may not be encoded
};

// Length of the UTF-8 sequence that starts with this byte (1 to 6; 5 and 6
// are never legal but still tell how far the sequence claims to reach).
int getUTF8SequenceLength(unsigned char leadByte);

// True when the `length` bytes at `sequence` are one well-formed UTF-8
// character. `length` must be the one getUTF8SequenceLength gives for the
// first byte; the bytes must be readable.
bool isLegalUTF8Sequence(const unsigned char* sequence, int length);

// The converters below advance `sourceStart` and `targetStart` past every
// fully converted character; when they stop early both point at the start of
// the character that stopped them.
ConversionResult convertUTF8ToUTF16(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                    char16_t*& targetStart, char16_t* targetEnd);

ConversionResult convertUTF8ToUTF32(const unsigned char*& sourceStart, const unsigned char* sourceEnd,
                                    char32_t*& targetStart, char32_t* targetEnd);

// A code point above U+10FFFF is written as U+FFFD and makes the result
// SOURCE_ILLEGAL, but the conversion carries on; a surrogate stops it.
ConversionResult convertUTF32ToUTF8(const char32_t*& sourceStart, const char32_t* sourceEnd,
                                    unsigned char*& targetStart, unsigned char* targetEnd);

// Characters of a NUL-terminated UTF-8 text; 0 for null, empty or ill-formed
// text (one bad sequence anywhere makes the whole count 0).
std::size_t countUTF8Characters(const char* text);

}  // namespace unicode
}  // namespace lark

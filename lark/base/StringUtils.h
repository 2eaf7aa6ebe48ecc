// Text helpers shared by labels, text input, widgets and script conversions:
// printf-style formatting into std::string, character classes used for line
// breaking, strict UTF-8 / UTF-16 / UTF-32 conversion and character counting.
//
// All engine text is UTF-8 in std::string unless a function says otherwise.
// Everything here is reentrant and may run on any thread.
#pragma once

#include <cstddef>
#include <locale>
#include <sstream>
#include <string>

#include "lark/base/StringUTF8.h"

namespace lark {
namespace StringUtils {

// Formats into a 100 KiB heap scratch buffer: output longer than 102399
// characters is cut there. Never fails; gives "" when the scratch buffer
// cannot be allocated.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Unicode white space (U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isUnicodeSpace(char32_t ch);

// CJK ranges where a line may break between any two characters. Only the low
// 16 bits of `ch` are looked at: callers pass UTF-16 code units.
bool isCJKUnicode(char32_t ch);

// Strict conversions. An empty source clears `out` and succeeds; on failure
// `out` is left as it was and the reason is logged.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);
bool UTF8ToUTF32(const std::string& utf8, std::u32string& out);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& out);

// Characters up to the first NUL byte; 0 for empty or ill-formed text.
std::size_t getCharacterCountInUTF8String(const std::string& utf8);

// The text with A-Z made a-z and every other byte kept, whatever the global
// locale: for protocol names, host names and file extensions.
std::string asciiLowerCase(std::string text);

}  // namespace StringUtils

// Decimal text of a number, independent of the global locale (no grouping).
template <typename T>
std::string toString(T value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

}  // namespace lark

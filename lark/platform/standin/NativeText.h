// Text as the platform's strings hold it: UTF-16 code units. Native widgets
// take UTF-8 from the engine and give UTF-8 back; unlike the engine's strict
// conversions these never fail: an ill-formed UTF-8 sequence or a lone
// surrogate becomes U+FFFD, as the platform's string classes do.
#pragma once

#include <cstddef>
#include <string>

namespace lark {
namespace standin {

std::u16string utf16FromUTF8Lenient(const std::string& utf8);
std::string utf8FromUTF16Lenient(const std::u16string& utf16);
// Appends the conversion of [begin, end) to `out`.
void appendUTF8FromUTF16Lenient(const char16_t* begin, const char16_t* end, std::string& out);

inline bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The largest length <= `maxUnits` at which `text` can be cut without
// splitting a surrogate pair.
std::size_t utf16CutLength(const std::u16string& text, std::size_t maxUnits);

}  // namespace standin
}  // namespace lark

// Text conversions of the editor readers. Binary studio data keeps every
// scalar as text and editor XML keeps them as attributes; both come from
// outside, so every conversion is defined for every text: digits that
// overflow hold at the int range, a non-finite number reads as 0, and a
// text without leading digits reads 0. The two forms read decimals
// differently: binary data keeps seven digits after the point, XML all.
#pragma once

#include <cstdint>
#include <string>

namespace larkstudio {
namespace reader_text {

// Leading decimal digits (after blanks and a sign), held within the int
// range; 0 without digits or for null.
int toInt(const char* text);
// As toInt, held within the 64-bit range.
int64_t toInt64(const char* text);
// True exactly when toInt gives 1 ("1" yes; "0", "2", "True", "" no).
bool toBool(const char* text);
// A decimal of binary studio data, read as lark::utils::atof reads it (at
// most seven characters after the point, of the first 255 characters), as a
// float; 0 when it is not finite, out of the float range, or absent. Every
// reader of binary studio data reads its decimals through this one, so a
// text gives the same float wherever it stands.
float toFloat(const char* text);
// A decimal attribute of editor XML, read as the C library's atof reads the
// whole text, as a float; 0 as for toFloat.
float xmlToFloat(const char* text);
// A float held within the int range (NaN gives 0), truncated toward zero.
int floatToInt(float value);
// The editor XML truth: exactly "True".
bool xmlTrue(const char* text);
// The low 8 bits.
inline uint8_t lowByte(int value) {
    return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}
// Never null.
inline const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace reader_text
}  // namespace larkstudio

#include "lark/studio/readers/ReaderText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace larkstudio {
namespace reader_text {

namespace {

// Nearly every number of a file is a plain decimal integer ("255", "-40"):
// read those directly and leave blanks, signs, overflow and trailing text
// to the C library. Eighteen digits cannot overflow.
bool plainInteger(const char* text, int64_t* value) {
    const bool negative = *text == '-';
    const char* digit = negative ? text + 1 : text;
    int64_t magnitude = 0;
    int digits = 0;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        if (++digits > 18) {
            return false;
        }
        magnitude = magnitude * 10 + (*digit - '0');
    }
    if (digits == 0 || *digit != '\0') {
        return false;
    }
    *value = negative ? -magnitude : magnitude;
    return true;
}

// strtod's value of the text. A text that is one number and nothing else
// goes through from_chars, which rounds as strtod does without its locale
// and scanning costs; anything else (blanks, a sign, hex, trailing text,
// out of range) through strtod itself.
double decimalValue(const char* text) {
    int64_t integer = 0;
    if (plainInteger(text, &integer)) {
        if (integer == 0) {
            return text[0] == '-' ? -0.0 : 0.0;
        }
        // Exact, or rounded to nearest exactly as strtod rounds.
        return static_cast<double>(integer);
    }
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(text, end, value);
    if (read.ec == std::errc() && read.ptr == end) {
        return value;
    }
    return std::strtod(text, nullptr);
}

// A decimal as a float: 0 when it is not finite or out of the float range.
float heldFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

// lark::utils::atof's working copy: its length, how far it looks for the
// point, and the characters it keeps after it.
constexpr size_t kAtofCopyLength = 255;
constexpr size_t kAtofPointSearch = 248;
constexpr size_t kAtofDigitsAfterPoint = 7;

}  // namespace

int64_t toInt64(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int64_t value = 0;
    if (plainInteger(text, &value)) {
        return value;
    }
    // strtoll saturates at the 64-bit range on overflow (errno aside).
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
}

int toInt(const char* text) {
    // The common case on its own: nine digits or fewer cannot leave the int
    // range.
    if (text != nullptr) {
        const char* digit = *text == '-' ? text + 1 : text;
        const char* const first = digit;
        int magnitude = 0;
        for (; *digit >= '0' && *digit <= '9' && digit - first < 9; ++digit) {
            magnitude = magnitude * 10 + (*digit - '0');
        }
        if (digit != first && *digit == '\0') {
            return first != text ? -magnitude : magnitude;
        }
    }
    const int64_t value = toInt64(text);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool toBool(const char* text) {
    return toInt(text) == 1;
}

float toFloat(const char* text) {
    if (text == nullptr) {
        return 0.0f;
    }
    // lark::utils::atof reads a copy of the first 255 characters, cut seven
    // characters after a point found among the first 248. Nearly every
    // text is short with few decimals, so the cut changes nothing and the
    // text is read in place; otherwise the cut copy is read.
    const size_t length = strnlen(text, kAtofCopyLength + 1);
    const size_t searched = std::min(length, kAtofPointSearch);
    const char* point = static_cast<const char*>(std::memchr(text, '.', searched));
    const size_t kept =
        point != nullptr ? std::min(length, size_t(point - text) + 1 + kAtofDigitsAfterPoint) : length;
    if (kept == length && length <= kAtofCopyLength) {
        return heldFloat(decimalValue(text));
    }
    char copy[kAtofCopyLength + 1];
    const size_t copied = std::min(kept, kAtofCopyLength);
    std::memcpy(copy, text, copied);
    copy[copied] = '\0';
    return heldFloat(decimalValue(copy));
}

float xmlToFloat(const char* text) {
    return text != nullptr ? heldFloat(decimalValue(text)) : 0.0f;
}

int floatToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

bool xmlTrue(const char* text) {
    return text != nullptr && std::strcmp(text, "True") == 0;
}

}  // namespace reader_text
}  // namespace larkstudio

#include "lark/studio/readers/ReaderText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace larkstudio {
namespace reader_text {

int64_t toInt64(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    // strtoll saturates at the 64-bit range on overflow (errno aside).
    return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
}

int toInt(const char* text) {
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
    const double value = std::strtod(text, nullptr);
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) {
        return 0.0f;
    }
    return static_cast<float>(value);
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

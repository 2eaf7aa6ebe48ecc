#include "lark/studio/armature/ArmatureNumberText.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "lark/base/Utils.h"

namespace larkstudio {

namespace {

// Digits kept after the point, as lark::utils::atof keeps them.
constexpr int kKeptDecimals = 7;
// Below 2^53 every mantissa is exact, so one division by an exact power of
// ten rounds once, as strtod does.
constexpr uint64_t kExactMantissa = uint64_t(1) << 53;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

float heldInFloatRange(double value) {
    if (value > double(FLT_MAX)) return FLT_MAX;
    if (value < -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

// The plain form; false for anything else (exponents, spaces, long texts).
bool plainDecimal(const char* text, double* value) {
    const char* at = text;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    uint64_t mantissa = 0;
    int digits = 0;
    while (*at >= '0' && *at <= '9') {
        mantissa = mantissa * 10 + uint64_t(*at++ - '0');
        if (++digits > 15) return false;
    }
    int decimals = 0;
    if (*at == '.') {
        ++at;
        while (*at >= '0' && *at <= '9') {
            if (decimals < kKeptDecimals) {
                mantissa = mantissa * 10 + uint64_t(*at - '0');
                ++decimals;
                if (++digits > 15) return false;
            }
            ++at;
        }
    }
    if (*at != '\0' || digits == 0 || mantissa >= kExactMantissa) {
        return false;
    }
    const double magnitude = double(mantissa) / kPowersOfTen[decimals];
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

float armatureTextToFloat(const char* text) {
    double value = 0.0;
    if (text != nullptr && plainDecimal(text, &value)) {
        return heldInFloatRange(value);
    }
    return heldInFloatRange(lark::utils::atof(text));
}

int armatureTextToInt(const char* text) {
    if (text == nullptr) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace larkstudio

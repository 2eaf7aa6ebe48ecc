#include "lark/studio/armature/ArmatureNumberText.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lark/base/Utils.h"

namespace larkstudio {

namespace {

// Digits kept after the point, as lark::utils::atof keeps them.
constexpr int kKeptDecimals = 7;
// Below 2^53 every mantissa is exact, so one division by an exact power of
// ten rounds once, as strtod does.
constexpr uint64_t kExactMantissa = uint64_t(1) << 53;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
// Every power of ten up to 1e22 is exact in a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMostExactDecimals = 22;
// A double carries 29 bits more than a float; a double whose extra bits
// read exactly one half lies midway between two floats.
constexpr uint64_t kFloatDroppedBits = (uint64_t(1) << 29) - 1;
constexpr uint64_t kFloatMidway = uint64_t(1) << 28;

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

// The whole text in the plain form, as the nearest float; false for
// anything else, and for the rare double midway between two floats, whose
// rounding to a float could differ from the exact value's.
bool plainDecimalToNearestFloat(const char* text, float* value) {
    const char* at = text;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (bool point = false;; ++at) {
        if (*at >= '0' && *at <= '9') {
            // 19 digits cannot overflow 64 bits.
            if (++digits > 19) return false;
            mantissa = mantissa * 10 + uint64_t(*at - '0');
            decimals += point ? 1 : 0;
        } else if (*at == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (*at != '\0' || digits == 0 || mantissa > kExactMantissa || decimals > kMostExactDecimals) {
        return false;
    }
    // Both operands exact: the quotient is the nearest double, which rounds
    // to the nearest float unless it sits exactly between two. Values stay
    // within 1e-22 and 2^53, where floats are normal.
    const double magnitude = double(mantissa) / kExactPowersOfTen[decimals];
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    if ((bits & kFloatDroppedBits) == kFloatMidway) {
        return false;
    }
    *value = static_cast<float>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

bool armatureTextToNearestFloat(const char* text, float* value) {
    if (plainDecimalToNearestFloat(text, value)) {
        return true;
    }
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end == text) {
        return false;
    }
    *value = parsed;
    return true;
}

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

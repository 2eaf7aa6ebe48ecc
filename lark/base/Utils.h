// Small numeric and clock helpers shared by the whole engine.
#pragma once

#include <cstdint>

namespace lark {

// Smallest power of two not below x (0 for 0, and for negative x).
int32_t nextPowerOfTwo(int32_t x);

namespace utils {

// Decimal text to double, keeping at most 7 digits after the point so that
// every platform reads editor files the same way. Null text gives 0.
double atof(const char* text);

// Seconds since the epoch, with the microsecond fraction.
double gettime();

// Milliseconds since the epoch.
int64_t getTimeInMilliseconds();

}  // namespace utils
}  // namespace lark

// The XML reader's floats are std::strtof's to the bit, whether read
// directly (plain decimals) or by the C library (everything else), and
// texts without a number leave the value alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lark/studio/armature/ArmatureNumberText.h"

namespace larkstudio {
namespace test {
namespace {

uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Compares one text with std::strtof; the value starts at a sentinel so
// that a text read as no number must leave it there.
void expectAsStrtof(const std::string& text) {
    constexpr float kUntouched = 12345.0f;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    const bool expectedRead = end != text.c_str();
    float value = kUntouched;
    EXPECT_EQ(armatureTextToNearestFloat(text.c_str(), &value), expectedRead) << '"' << text << '"';
    EXPECT_EQ(floatBits(value), floatBits(expectedRead ? parsed : kUntouched)) << '"' << text << '"';
}

TEST(ArmatureNumberTextTest, NearestFloatReadsAsStrtofDoes) {
    const char* const texts[] = {
        // Plain decimals, as tools write them.
        "0", "-0", "+0", "-0.0", "1", "-1", "2.5", "0.1", "5.72957812", "-17.1887344", "1.05", ".5", "-.5",
        "5.", "+3.25", "0000000000000000001.5", "1234567890123456789", "0.0000000000000000000001",
        // Midway between two floats: ties go to the even one.
        "16777217", "33554435", "16777216.5", "9007199254740993",
        // Past the direct reading: more digits than it keeps, exponents,
        // spaces, hexadecimal, words, trailing text.
        "12345678901234567890", "0.00000000000000000000001", "1e3", "-1.5e-2", " 7", "7 ", "0x1f", "inf",
        "nan", "1.5abc", "1.2.3", "3.4028235e38", "1e39",
        // No number at all.
        "", "-", "+", ".", "-.", "abc", "e5"};
    for (const char* text : texts) {
        expectAsStrtof(text);
    }
}

TEST(ArmatureNumberTextTest, NearestFloatMatchesStrtofOnGeneratedDecimals) {
    // Decimals of several lengths around many magnitudes, and the decimals
    // of values midway between neighbouring floats.
    uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        const double value = std::ldexp(double(next() % 100000000) - 5e7, int(next() % 40) - 30);
        std::snprintf(text, sizeof text, "%.*f", int(next() % 12), value);
        expectAsStrtof(text);
        std::snprintf(text, sizeof text, "%.9g", value);
        expectAsStrtof(text);
        const float below = float(value);
        const double midway = (double(below) + double(std::nextafter(below, INFINITY))) / 2.0;
        std::snprintf(text, sizeof text, "%.*f", int(next() % 20), midway);
        expectAsStrtof(text);
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

/*
 * Checks three small helpers: rounding up to a power of two, parsing a decimal number, and reading
 * the clock in two units.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "lark/base/Utils.h"

namespace {

TEST(UtilsTest, NextPowerOfTwo) {
    struct Case {
        int32_t in, out;
    };
    // 0 and -7 give 0, and INT_MIN comes back unchanged. 1 << 30 is the largest power of two an
    // int32_t can hold.
    const Case cases[] = {
        {0, 0},       {1, 1},
        {2, 2},       {3, 4},
        {5, 8},       {1024, 1024},
        {1025, 2048}, {1 << 30, 1 << 30},
        {-7, 0},      {INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(lark::nextPowerOfTwo(c.in), c.out) << c.in;
}

TEST(UtilsTest, AtofKeepsSevenDigitsAfterThePoint) {
    // Further digits are cut, not rounded: rounding would end in 927.
    EXPECT_DOUBLE_EQ(lark::utils::atof("3.14159265358"), 3.1415926);
    EXPECT_DOUBLE_EQ(lark::utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(lark::utils::atof("  -2.5e3"), -2500.0);
    EXPECT_DOUBLE_EQ(lark::utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(lark::utils::atof(nullptr), 0.0);
}

TEST(UtilsTest, AtofReadsOnlyTheFirst255Characters) {
    // Both 255 and 300 ones fit in a double, so the comparison shows the cut and not an overflow.
    std::string digits(300, '1');
    double value = lark::utils::atof(digits.c_str());
    EXPECT_DOUBLE_EQ(value, std::stod(std::string(255, '1')));
}

TEST(UtilsTest, ClockReadsAgree) {
    int64_t before = lark::utils::getTimeInMilliseconds();
    double seconds = lark::utils::gettime();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t after = lark::utils::getTimeInMilliseconds();
    // sleep_for waits at least 50 ms, and the wide upper bound allows for a busy machine.
    EXPECT_GE(after - before, 50);
    EXPECT_LT(after - before, 5000);
    EXPECT_NEAR(seconds * 1000.0, static_cast<double>(before), 1000.0);
}

}  // namespace

/*
 * Checks the parsing of points, sizes and rectangles written as numbers in braces, such as "{1,2}"
 * and "{{1,2},{3,4}}". Text around a well-formed value is ignored, while malformed text gives an
 * all-zero result, with no partly filled value. The tables cover misplaced braces and missing or
 * surplus numbers, and a last test prints values and reads them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lark/base/math/GeometryText.h"

namespace lark {
namespace {

TEST(GeometryTextTest, PointFromString) {
    struct Case {
        const char* text;
        Vec2 point;
    };
    // Decimals past the seventh are cut, not rounded: 0.123456789 becomes 0.1234567, where
    // rounding would give 0.1234568. Exponents are accepted, so 1e2 reads as 100.
    const Case cases[] = {
        {"{1,2}", {1, 2}},
        {" {1.5, 2} and more", {1.5f, 2}},
        {"{-3.25,1e2}", {-3.25f, 100}},
        {"prefix{7,8}suffix}", {7, 8}},
        {"{0.123456789,1}", {0.1234567f, 1}},  // at most seven decimals
        {"", {0, 0}},
        {"{1,2,3}", {0, 0}},
        {"{,2}", {0, 0}},
        {"{1,}", {0, 0}},
        {"{1}", {0, 0}},
        {"{}", {0, 0}},
        {"}1,2{", {0, 0}},
        {"{1,2", {0, 0}},
        {"1,2}", {0, 0}},
        {"{{1,2}", {0, 0}},
        {"{1,2},{3,4}", {1, 2}},  // only the first pair is read
    };
    for (const Case& c : cases) {
        const Vec2 p = pointFromString(c.text);
        EXPECT_EQ(p, c.point) << '"' << c.text << '"';
    }
}

TEST(GeometryTextTest, SizeFromString) {
    EXPECT_TRUE(sizeFromString("{64, 32}").equals(Size(64, 32)));
    // One number is not enough, and the 64 that could be read is dropped as well.
    EXPECT_TRUE(sizeFromString("{64}").equals(Size::ZERO));
    EXPECT_TRUE(sizeFromString("}64,32{").equals(Size::ZERO));
}

TEST(GeometryTextTest, RectFromString) {
    struct Case {
        const char* text;
        Rect rect;
    };
    // Negative widths and heights are kept as written, as in the row with -4. One bad pair spoils
    // the whole rectangle: "{{1,2},{3}}" loses its valid origin too.
    const Case cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"{{0, 0}, {64, 32}}", {0, 0, 64, 32}},
        {" {{-1.5,2},{3,-4}} tail", {-1.5f, 2, 3, -4}},
        {"", {0, 0, 0, 0}},
        {"{{1,2},{3,4}", {0, 0, 0, 0}},  // only two closing braces
        {"{1,2}", {0, 0, 0, 0}},
        {"{{1,2}{3,4}}", {0, 0, 0, 0}},  // no comma between the pairs
        {"{{1,2,5},{3,4}}", {0, 0, 0, 0}},
        {"{{1,2},{3}}", {0, 0, 0, 0}},
        {"}}}{", {0, 0, 0, 0}},
        {"}}}{{1,2},{3,4}}", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rect r = rectFromString(c.text);
        EXPECT_EQ(r.origin, c.rect.origin) << '"' << c.text << '"';
        EXPECT_EQ(r.size.width, c.rect.size.width) << '"' << c.text << '"';
        EXPECT_EQ(r.size.height, c.rect.size.height) << '"' << c.text << '"';
    }
}

// The forms that property-list writers produce read back to the same value.
TEST(GeometryTextTest, RoundTrips) {
    const float values[] = {0.0f, 1.0f, -2.5f, 12.0f, 34.5f, 1024.0f, -0.125f, 0.1f, 3.1415927f, 1e6f};
    // The longest value, 1e6, prints as 15 characters, so four of them with nine braces and commas
    // and the terminator take 70 bytes.
    char text[128];
    for (float a : values) {
        for (float b : values) {
            // Seven decimals match what the parser keeps, so nothing printed here is cut off on
            // the way back.
            std::snprintf(text, sizeof(text), "{%.7f,%.7f}", a, b);
            EXPECT_TRUE(pointFromString(text).equals(Vec2(a, b))) << text;
            EXPECT_TRUE(sizeFromString(text).equals(Size(a, b))) << text;

            std::snprintf(text, sizeof(text), "{{%.7f,%.7f},{%.7f,%.7f}}", a, b, b, a);
            EXPECT_TRUE(rectFromString(text).equals(Rect(a, b, b, a))) << text;
        }
    }
}

}  // namespace
}  // namespace lark

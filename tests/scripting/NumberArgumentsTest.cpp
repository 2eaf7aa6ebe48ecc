// Numbers read from a call's arguments half by half agree with the Value
// tests they stand for, for every kind of value, and stored the way
// optimised script code stores an int32 (payload, then tag).
#include <gtest/gtest.h>
#include <js/Value.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "lark/scripting/js-bindings/manual/JSBNumberArguments.h"

namespace lark {
namespace test {
namespace {

// The outputs are compared just when the value has the type asked for, so what a refused read
// leaves in its output is not checked. A whole number stored as a double, such as 16777217.0, must
// be refused by jsb_read_int32 yet accepted by the two number reads.
void expectAgreement(const JS::Value& value) {
    std::int32_t integer = 0;
    EXPECT_EQ(jsb_read_int32(value, &integer), value.isInt32());
    if (value.isInt32()) {
        EXPECT_EQ(integer, value.toInt32());
    }
    double number = 0;
    EXPECT_EQ(jsb_read_number(value, &number), value.isNumber());
    float single = 0;
    EXPECT_EQ(jsb_fast_number(value, &single), value.isNumber());
    if (value.isNumber()) {
        const double expected = value.toNumber();
        // The expected float comes from the double in one narrowing, so 16777217.0 must arrive as
        // 16777216, the nearest float.
        const auto expectedSingle = static_cast<float>(expected);
        // Bitwise: NaN and -0 included.
        EXPECT_EQ(std::memcmp(&number, &expected, sizeof number), 0);
        EXPECT_EQ(std::memcmp(&single, &expectedSingle, sizeof single), 0);
    }
}

TEST(NumberArgumentsTest, AgreeWithTheValueTests) {
    const JS::Value values[] = {
        JS::Int32Value(0),
        JS::Int32Value(-1),
        JS::Int32Value(std::numeric_limits<std::int32_t>::max()),
        JS::Int32Value(std::numeric_limits<std::int32_t>::min()),
        JS::DoubleValue(0.5),
        JS::DoubleValue(-0.0),
        JS::DoubleValue(1e300),
        JS::DoubleValue(std::numeric_limits<double>::infinity()),
        JS::NaNValue(),
        JS::DoubleValue(16777217.0),
        JS::UndefinedValue(),
        JS::NullValue(),
        JS::BooleanValue(true),
        JS::MagicValue(JS_IS_CONSTRUCTING),
    };
    for (const JS::Value& value : values) {
        // The helper's checks report the same source lines for all values, so the raw bits in the
        // trace tell which value failed.
        SCOPED_TRACE(static_cast<unsigned long long>(value.asRawBits()));
        expectAgreement(value);
    }
}

TEST(NumberArgumentsTest, ReadIntegersStoredInTwoHalves) {
    for (std::int32_t integer : {0, 7, -7, 123456789, std::numeric_limits<std::int32_t>::min()}) {
        const std::uint64_t bits = JS::Int32Value(integer).asRawBits();
        // The low half holds the integer's own bits, so 7 gives 7 and -7 gives 0xFFFFFFF9; the
        // high half holds the type tag.
        const auto payload = static_cast<std::uint32_t>(bits);
        const auto tag = static_cast<std::uint32_t>(bits >> 32);
        // Starting from undefined gives the slot another type's tag, so the read can succeed only
        // if it sees the tag written below.
        JS::Value stored = JS::UndefinedValue();
        auto* bytes = reinterpret_cast<unsigned char*>(&stored);
        std::memcpy(bytes, &payload, sizeof payload);
        // Offset 4 is the high half on a little-endian machine. Two separate 4-byte stores are the
        // point here: one 8-byte copy would not exercise a read that follows split writes.
        std::memcpy(bytes + 4, &tag, sizeof tag);
        std::int32_t read = 0;
        ASSERT_TRUE(jsb_read_int32(stored, &read));
        EXPECT_EQ(read, integer);
        double number = 0;
        ASSERT_TRUE(jsb_read_number(stored, &number));
        EXPECT_EQ(number, static_cast<double>(integer));
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

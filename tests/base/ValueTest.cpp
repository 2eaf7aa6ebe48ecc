/*
 * Checks lark::Value, a variant that holds nothing, a scalar, a string or one of three
 * collections. Tables cover the conversions from each type to the others, including saturation,
 * NaN and the exact text produced. Further tests cover ownership: deep copies, moves that leave
 * the source as NONE, and assignment from the value's own children. Access to the wrong collection
 * type is checked through LogCapture, which counts the messages it causes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/Value.h"
#include "tests/support/LogCapture.h"

namespace {

using lark::Value;
using lark::ValueMap;
using lark::ValueMapIntKey;
using lark::ValueVector;
using lark::test::LogCapture;
using Type = lark::Value::Type;

// One row gives a value and what each scalar conversion must return for it. The name identifies
// the row in failure messages.
struct ConversionCase {
    const char* name;
    Value value;
    // The low eight bits of the integer result: 300 gives 44 and -1 gives 255. The double 3e9
    // gives 255 because asInt() first saturates to INT_MAX, while the low byte of 3000000000
    // itself is 0.
    unsigned char asByte;
    // Floating values drop their fraction and saturate at the int32_t limits. An unsigned value
    // keeps its bits instead, so 4294967295 reads as -1.
    int32_t asInt;
    // A negative integer wraps, so -1 becomes 4294967295, but a negative floating value gives 0.
    // Integer text wraps like an integer: "  -7" gives 4294967289.
    uint32_t asUnsigned;
    float asFloat;
    double asDouble;
    bool asBool;
    // A byte becomes a single character, so 65 is "A" and 0 is a string of length one holding NUL.
    // Floats print seven digits after the point and doubles sixteen, and collections give an empty
    // string.
    std::string asString;
};

TEST(ValueTest, ConversionTable) {
    const ConversionCase cases[] = {
        {"none", Value(), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65u, 65.0f, 65.0, true, "A"},
        {"byte 200", Value(static_cast<unsigned char>(200)), 200, 200, 200u, 200.0f, 200.0, true, "\xC8"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0u, 0.0f, 0.0, false, std::string(1, '\0')},
        {"integer 300", Value(300), 44, 300, 300u, 300.0f, 300.0, true, "300"},
        {"integer -1", Value(-1), 255, -1, 4294967295u, -1.0f, -1.0, true, "-1"},
        {"integer 0", Value(0), 0, 0, 0u, 0.0f, 0.0, false, "0"},
        {"unsigned max", Value(4294967295u), 255, -1, 4294967295u, 4294967296.0f, 4294967295.0, true,
         "4294967295"},
        {"float 1.5", Value(1.5f), 1, 1, 1u, 1.5f, 1.5, true, "1.5000000"},
        {"float 0.1", Value(0.1f), 0, 0, 0u, 0.1f, static_cast<double>(0.1f), true, "0.1000000"},
        {"float -1.5", Value(-1.5f), 255, -1, 0u, -1.5f, -1.5, true, "-1.5000000"},
        {"float 0", Value(0.0f), 0, 0, 0u, 0.0f, 0.0, false, "0.0000000"},
        {"float 300.7", Value(300.7f), 44, 300, 300u, 300.7f, static_cast<double>(300.7f), true,
         "300.7000122"},
        {"double 2", Value(2.0), 2, 2, 2u, 2.0f, 2.0, true, "2.0000000000000000"},
        {"double 3e9", Value(3e9), 255, INT_MAX, 3000000000u, 3e9f, 3e9, true, "3000000000.0000000000000000"},
        {"double -1e10", Value(-1e10), 0, INT_MIN, 0u, -1e10f, -1e10, true, "-10000000000.0000000000000000"},
        {"double 1e10", Value(1e10), 255, INT_MAX, UINT_MAX, 1e10f, 1e10, true,
         "10000000000.0000000000000000"},
        {"bool true", Value(true), 1, 1, 1u, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0u, 0.0f, 0.0, false, "false"},
        {"string 300", Value("300"), 44, 300, 300u, 300.0f, 300.0, true, "300"},
        {"string 12abc", Value("12abc"), 12, 12, 12u, 12.0f, 12.0, true, "12abc"},
        {"string abc", Value("abc"), 0, 0, 0u, 0.0f, 0.0, true, "abc"},
        {"string -7", Value("  -7"), 249, -7, 4294967289u, -7.0f, -7.0, true, "  -7"},
        {"string digits", Value("1.123456789"), 1, 1, 1u, 1.1234567f, 1.1234567, true, "1.123456789"},
        {"vector", Value(ValueVector{Value(5)}), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(5)}}), 0, 0, 0u, 0.0f, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey{{1, Value(5)}}), 0, 0, 0u, 0.0f, 0.0, false, ""},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        // The floating checks allow a difference of a few units in the last place. Text keeps only
        // seven digits after the point, so "1.123456789" is expected as 1.1234567.
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueTest, StringsAreFalseOnlyWhenExactlyZeroOrFalse) {
    // The comparison is with the exact text, not its numeric value: "0.0", "00" and " 0" are true,
    // and so is the empty string.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"0", false},  {"false", false}, {"False", true}, {"FALSE", true}, {"", true},
        {"0.0", true}, {"no", true},     {"00", true},    {" 0", true},    {"true", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(c.text).asBool(), c.expected) << '"' << c.text << '"';
}

TEST(ValueTest, NaNIsTrueAndConvertsToZeroIntegers) {
    // Converting NaN to an integer is undefined in C++, so the zeros need a case of their own. NaN
    // is true because it does not equal zero. It does not equal itself either, which is why the
    // last two checks use isnan.
    for (const Value& nan :
         {Value(std::numeric_limits<float>::quiet_NaN()), Value(std::numeric_limits<double>::quiet_NaN())}) {
        EXPECT_TRUE(nan.asBool());
        EXPECT_EQ(nan.asInt(), 0);
        EXPECT_EQ(nan.asUnsignedInt(), 0u);
        EXPECT_EQ(nan.asByte(), 0);
        EXPECT_TRUE(std::isnan(nan.asFloat()));
        EXPECT_TRUE(std::isnan(nan.asDouble()));
    }
}

TEST(ValueTest, InfinitiesSaturate) {
    // Casting an infinity to an integer is undefined as well, so the limits have to be applied
    // before the cast. One sign is tested as a float and the other as a double.
    const Value up(std::numeric_limits<float>::infinity());
    const Value down(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(up.asInt(), INT_MAX);
    EXPECT_EQ(up.asUnsignedInt(), UINT_MAX);
    EXPECT_EQ(down.asInt(), INT_MIN);
    EXPECT_EQ(down.asUnsignedInt(), 0u);
}

TEST(ValueTest, OutOfRangeIntegerTextSaturatesAndIsLogged) {
    // 99999999999 less 23 times 4294967296 is 1215752191, and the negated text gives 4294967296
    // minus that, 3079215105. The two rows at the exact int32_t limits show that reaching a limit
    // is not logged.
    const struct {
        const char* text;
        int32_t asInt;
        uint32_t asUnsigned;  // strtoul keeps the low 32 bits
        bool logged;
    } cases[] = {
        {"99999999999", INT_MAX, 1215752191u, true},
        {"-99999999999", INT_MIN, 3079215105u, true},
        {"2147483647", INT_MAX, 2147483647u, false},
        {"-2147483648", INT_MIN, 2147483648u, false},
        {"-1", -1, 4294967295u, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own capture, so its count covers just the two conversions below.
        // Together they may log one line, not one each.
        LogCapture log;
        const Value value(c.text);
        EXPECT_EQ(value.asInt(), c.asInt) << c.text;
        EXPECT_EQ(value.asUnsignedInt(), c.asUnsigned) << c.text;
        EXPECT_EQ(log.count(), c.logged ? 1u : 0u) << c.text;
    }
}

TEST(ValueTest, NullTextBecomesEmptyString) {
    // The cast selects the const char* overload. Building a std::string from a null pointer is
    // undefined, so Value has to test for null in the constructor and in the assignment.
    Value value(static_cast<const char*>(nullptr));
    EXPECT_EQ(value.getType(), Type::STRING);
    EXPECT_EQ(value.asString(), "");

    Value assigned(5);
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.getType(), Type::STRING);
    EXPECT_EQ(assigned.asString(), "");
}

TEST(ValueTest, ConstructorsSetTheirTags) {
    // Literals are the delicate rows: without a const char* overload, "a" would turn into a bool,
    // since that built-in conversion ranks above the one to std::string.
    const struct {
        Value value;
        Type type;
    } cases[] = {
        {Value(), Type::NONE},
        {Value(static_cast<unsigned char>(1)), Type::BYTE},
        {Value(1), Type::INTEGER},
        {Value(1u), Type::UNSIGNED},
        {Value(1.0f), Type::FLOAT},
        {Value(1.0), Type::DOUBLE},
        {Value(true), Type::BOOLEAN},
        {Value("a"), Type::STRING},
        {Value(std::string("a")), Type::STRING},
        {Value(ValueVector()), Type::VECTOR},
        {Value(ValueMap()), Type::MAP},
        {Value(ValueMapIntKey()), Type::INT_KEY_MAP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type);
        // An empty collection is not null. Only the NONE type is.
        EXPECT_EQ(c.value.isNull(), c.type == Type::NONE);
    }
}

TEST(ValueTest, MoveLeavesSourceNone) {
    Value source(ValueMap{{"k", Value("v")}});
    Value moved(std::move(source));
    // Reading a moved-from object is deliberate here: being NONE afterwards is a promise of Value,
    // stronger than the unspecified state that a moved-from standard container may have.
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(moved.asValueMap().at("k").asString(), "v");

    Value target(42);
    target = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(target.getType(), Type::MAP);
}

TEST(ValueTest, MovingAMapInEmptiesTheSource) {
    ValueMap map{{"a", Value(1)}, {"b", Value(2)}};
    Value value(std::move(map));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(value.asValueMap().size(), 2u);
}

TEST(ValueTest, CopiesAreDeep) {
    ValueMap inner{{"n", Value(1)}};
    Value source(ValueMap{{"inner", Value(inner)}, {"list", Value(ValueVector{Value("x")})}});
    Value copy(source);
    // The writes go through two levels, so a copy that shared its nested collections would change
    // the source as well. The third write adds a key at the top level.
    copy.asValueMap()["inner"].asValueMap()["n"] = 2;
    copy.asValueMap()["list"].asValueVector().push_back(Value("y"));
    copy.asValueMap()["added"] = Value(true);

    const ValueMap& original = source.asValueMap();
    EXPECT_EQ(original.size(), 2u);
    EXPECT_EQ(original.at("inner").asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(original.at("list").asValueVector().size(), 1u);

    Value assigned("text");
    assigned = source;
    // Copy assignment has to be as deep as the copy constructor, so clearing the target leaves the
    // source with both entries.
    assigned.asValueMap().clear();
    EXPECT_EQ(source.asValueMap().size(), 2u);
}

TEST(ValueTest, SelfAssignmentAndSelfMoveKeepTheValue) {
    Value value(ValueVector{Value(1), Value("a")});
    Value& alias = value;
    // The alias names the same object, so an assignment that released the old content before
    // reading the source would lose the vector.
    value = alias;
    EXPECT_EQ(value.asValueVector().size(), 2u);
    value = std::move(alias);
    // ASSERT stops the test before index 1 is read, because a value of another type has no such
    // element.
    ASSERT_EQ(value.getType(), Type::VECTOR);
    EXPECT_EQ(value.asValueVector()[1].asString(), "a");
}

TEST(ValueTest, AssigningAChildOfTheValueItself) {
    Value copied(ValueVector{Value(ValueMap{{"k", Value(7)}}), Value(2)});
    // The source lives inside the vector that this assignment discards, so it has to be taken out
    // before the old content is released. The move below meets the same hazard with a map.
    copied = copied.asValueVector()[0];
    ASSERT_EQ(copied.getType(), Type::MAP);
    EXPECT_EQ(copied.asValueMap().at("k").asInt(), 7);

    Value moved(ValueMap{{"child", Value(ValueVector{Value("deep")})}});
    moved = std::move(moved.asValueMap()["child"]);
    ASSERT_EQ(moved.getType(), Type::VECTOR);
    EXPECT_EQ(moved.asValueVector()[0].asString(), "deep");
}

TEST(ValueTest, SameKindAssignmentReusesTheOwnedCollection) {
    Value vector(ValueVector{Value(1)});
    // The address of the collection is kept to show that assignment fills the existing object:
    // first from a temporary, then from a const Value. References obtained earlier therefore stay
    // valid when the type does not change.
    const ValueVector* vectorStorage = &vector.asValueVector();
    vector = ValueVector{Value(2), Value(3)};
    EXPECT_EQ(&vector.asValueVector(), vectorStorage);
    const Value other(ValueVector{Value(4)});
    vector = other;
    EXPECT_EQ(&vector.asValueVector(), vectorStorage);
    EXPECT_EQ(vector.asValueVector()[0].asInt(), 4);

    Value map(ValueMap{});
    const ValueMap* mapStorage = &map.asValueMap();
    map = ValueMap{{"a", Value(1)}};
    EXPECT_EQ(&map.asValueMap(), mapStorage);
}

TEST(ValueTest, ScalarAssignmentReplacesWhateverWasHeld) {
    Value value(ValueMap{{"a", Value("b")}});
    // The casts and suffixes pick the overload, and the type is checked after most steps because
    // the old content, a map or a string, must give way to the new tag.
    value = static_cast<unsigned char>(9);
    EXPECT_EQ(value.getType(), Type::BYTE);
    value = 4294967295u;
    EXPECT_EQ(value.getType(), Type::UNSIGNED);
    value = 2.5;
    EXPECT_EQ(value.getType(), Type::DOUBLE);
    value = "s";
    EXPECT_EQ(value.getType(), Type::STRING);
    value = 1.5f;
    EXPECT_EQ(value.asString(), "1.5000000");
    value = ValueMapIntKey{{4, Value(true)}};
    EXPECT_EQ(value.getType(), Type::INT_KEY_MAP);
    value = false;
    EXPECT_EQ(value.getType(), Type::BOOLEAN);
    value = 3;
    EXPECT_EQ(value.asInt(), 3);
}

TEST(ValueTest, Description) {
    // A description starts and ends with a newline, and each level adds one tab. A nested
    // collection starts on a new line after its key, so {"k": [1]} puts the bracket at one tab and
    // its entry at two. The maps have at most one entry, so the expected text does not depend on
    // key order.
    const struct {
        const char* name;
        Value value;
        const char* text;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"integer", Value(5), "\n5\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"empty map", Value(ValueMap{}), "\n{\n}\n"},
        {"vector", Value(ValueVector{Value(1), Value("a")}), "\n[\n\t0: 1\n\t1: a\n]\n"},
        {"map of vector", Value(ValueMap{{"k", Value(ValueVector{Value(1)})}}),
         "\n{\n\tk: \n\t[\n\t\t0: 1\n\t]\n}\n"},
        {"vector of map and vector",
         Value(ValueVector{Value(ValueMap{{"x", Value(1.5f)}}), Value(ValueVector{Value(true), Value(2.0)})}),
         "\n[\n\t0: \n\t{\n\t\tx: 1.5000000\n\t}\n\t1: \n\t[\n\t\t0: true\n\t\t1: "
         "2.0000000000000000\n\t]\n]\n"},
        {"three levels", Value(ValueMap{{"a", Value(ValueMap{{"b", Value(ValueVector{Value()})}})}}),
         "\n{\n\ta: \n\t{\n\t\tb: \n\t\t[\n\t\t\t0: \n\t\t]\n\t}\n}\n"},
        {"int key map", Value(ValueMapIntKey{{-3, Value("c")}}), "\n{\n\t-3: c\n}\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.getDescription(), c.text) << c.name;
}

TEST(ValueTest, MismatchedCollectionAccessLogsAndNeverTouchesThePayload) {
    LogCapture log;
    const Value number(12);
    // The addresses are compared, not the contents: a const access of the wrong type returns the
    // shared empty object, and each access logs one message.
    EXPECT_EQ(&number.asValueVector(), &lark::ValueVectorNull);
    EXPECT_EQ(&number.asValueMap(), &lark::ValueMapNull);
    EXPECT_EQ(&number.asIntKeyMap(), &lark::ValueMapIntKeyNull);
    EXPECT_EQ(log.count(), 3u);

    Value text("keep");
    // A mutable access of the wrong type still returns a usable reference, but what is written
    // there is dropped: the map is empty at the next access and the string is unchanged.
    text.asValueMap()["lost"] = Value(1);
    text.asValueVector().push_back(Value(1));
    text.asIntKeyMap()[1] = Value(1);
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_EQ(text.asString(), "keep");
    ASSERT_EQ(log.count(), 7u);
    EXPECT_EQ(log.lines()[3], "Value::asValueMap: the value is STRING, not MAP\n");
}

TEST(ValueTest, SharedEmptyObjects) {
    // These objects are shared by the whole program, so nothing written after a mismatched access
    // may end up in them.
    EXPECT_TRUE(Value::Null.isNull());
    EXPECT_TRUE(lark::ValueVectorNull.empty());
    EXPECT_TRUE(lark::ValueMapNull.empty());
    EXPECT_TRUE(lark::ValueMapIntKeyNull.empty());
}

}  // namespace

// The JSON value helper: one table of lookups over small documents (the
// helper's own cases, members of other types, numbers out of range, indexes
// past the end), and editor JSON parsed without recursion.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>

#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// The text is added to the failure message, since many callers parse table rows and the position
// in the source would not tell which row failed.
rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(parseJsonDocument(document, text.data(), text.size(), "test")) << text;
    return document;
}

JsonValueHelper* helper() {
    return JsonValueHelper::getInstance();
}

// The helper's own cases, each a read of a small document and the text of
// what it gave.
TEST(JsonValueHelperTest, TheHelpersOwnCases) {
    using Read = std::function<std::string(const rapidjson::Value&)>;
    // Building a std::string from a null pointer is undefined, so null gets a visible text of its
    // own.
    const auto text = [](const char* value) { return value != nullptr ? std::string(value) : "<null>"; };
    // Results are compared as text, so one table can hold reads of different types: a bool shows
    // as "0" or "1", and the float 3 as "3.000000". A present member of another type reads as
    // false in getBool, even with a default of true; only an absent or null member gives the
    // default.
    const struct Case {
        const char* json;
        const char* read;
        Read value;
        const char* expected;
    } cases[] = {
        {R"({"tag": 5})", "getInt tag",
         [](const auto& v) { return std::to_string(helper()->getInt(v, "tag", 0)); }, "5"},
        {R"({"tag": 5})", "getInt missing",
         [](const auto& v) { return std::to_string(helper()->getInt(v, "missing", 0)); }, "0"},
        {R"({"tag": null})", "getInt null",
         [](const auto& v) { return std::to_string(helper()->getInt(v, "tag", 0)); }, "0"},
        {R"({"visible": 1})", "getBool of 1",
         [](const auto& v) { return std::to_string(helper()->getBool(v, "visible", true)); }, "0"},
        {R"({"visible": true})", "getBool of true",
         [](const auto& v) { return std::to_string(helper()->getBool(v, "visible", false)); }, "1"},
        {R"({})", "getBool absent",
         [](const auto& v) { return std::to_string(helper()->getBool(v, "visible", true)); }, "1"},
        {R"({"x": 3})", "getFloat of 3",
         [](const auto& v) { return std::to_string(helper()->getFloat(v, "x", -1.0f)); }, "3.000000"},
        {R"({"a": null})", "hasKey of a null member",
         [](const auto& v) { return std::to_string(helper()->hasKey(v, "a")); }, "1"},
        {R"({"a": null})", "getInt of a null member",
         [](const auto& v) { return std::to_string(helper()->getInt(v, "a", 7)); }, "7"},
        {R"({})", "getObject absent",
         [](const auto& v) { return std::to_string(helper()->getObject(v, "layoutParameter").IsNull()); },
         "1"},
        {R"({})", "getInt of an absent object",
         [](const auto& v) {
             // An absent object comes back as a null value, which the getters accept, so lookups
             // can be chained without a check between them. The inner lookup then gives its own
             // default, 0.
             return std::to_string(helper()->getInt(helper()->getObject(v, "layoutParameter"), "type", 0));
         },
         "0"},
        {R"([1, 2])", "hasIndex 0, 1, 2, -1",
         [](const auto& v) {
             std::string out;
             // For [1, 2] the indexes 0 and 1 exist, while 2 is one past the end and -1 is
             // negative, which gives "1100".
             for (int i : {0, 1, 2, -1}) out += std::to_string(helper()->hasIndex(v, i));
             return out;
         },
         "1100"},
        {R"({"0": 1})", "hasIndex of an object",
         [](const auto& v) { return std::to_string(helper()->hasIndex(v, 0)); }, "0"},
        {R"(null)", "getString of a null value",
         [&](const auto& v) { return text(helper()->getString(v, "name", nullptr)); }, "<null>"},
        {R"(null)", "getString of a null value, a default",
         [&](const auto& v) { return text(helper()->getString(v, "name", "dflt")); }, "dflt"},
        {R"({"tag": 1, "tag": 2})", "duplicate members",
         [](const auto& v) { return std::to_string(helper()->getInt(v, "tag", 0)); }, "1"},
    };
    for (const Case& c : cases) {
        const rapidjson::Document document = parsed(c.json);
        EXPECT_EQ(c.value(document), c.expected) << c.read << " of " << c.json;
    }
}

// Members of other types, numbers beyond the int range, and lookups on
// values that are no objects give the default or a clamped value.
TEST(JsonValueHelperTest, IntegerLookupsCheckTypesAndClamp) {
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. Numbers outside the int range
    // stop at its nearest end: 3000000000 is above 2147483647 and gives INT_MAX. The two longest
    // integers are the lowest signed and the highest unsigned 64-bit values. Texts and booleans
    // are not converted and give the default.
    const struct Case {
        const char* json;
        const char* key;
        int defaultValue;
        int expected;
    } cases[] = {
        {R"({"tag": "5"})", "tag", -1, -1},
        {R"({"tag": true})", "tag", -1, -1},
        {R"({"tag": 2.9})", "tag", 0, 2},
        {R"({"tag": -2.9})", "tag", 0, -2},
        {R"({"tag": 1e300})", "tag", 0, INT_MAX},
        {R"({"tag": -1e300})", "tag", 0, INT_MIN},
        {R"({"tag": 3000000000})", "tag", 0, INT_MAX},
        {R"({"tag": -9223372036854775808})", "tag", 0, INT_MIN},
        {R"({"tag": 18446744073709551615})", "tag", 0, INT_MAX},
        {R"({"tagged": 1})", "tag", 9, 9},
        {R"([5])", "tag", 9, 9},
        {R"(5)", "tag", 9, 9},
    };
    for (const Case& c : cases) {
        const rapidjson::Document document = parsed(c.json);
        EXPECT_EQ(helper()->getInt(document, c.key, c.defaultValue), c.expected) << c.json;
    }
    const rapidjson::Document document = parsed(R"({"tag": 5})");
    // A null key gives the default of 3, although the object has a member with another value.
    EXPECT_EQ(helper()->getInt(document, nullptr, 3), 3);
}

TEST(JsonValueHelperTest, FloatLookupsCheckTypesAndClamp) {
    // No row holds -1 as its number, so a result of -1 can only be the default. The finite inputs
    // are exact in a float, 4294967296 being 2 to the power 32, which allows comparing with plain
    // equality. Numbers too large for a float stop at FLT_MAX instead of becoming infinite.
    const struct Case {
        const char* json;
        float expected;
    } cases[] = {
        {R"({"x": 3})", 3.0f},        {R"({"x": 0.25})", 0.25f},
        {R"({"x": -7})", -7.0f},      {R"({"x": 4294967296})", 4294967296.0f},
        {R"({"x": 1e300})", FLT_MAX}, {R"({"x": -1e300})", -FLT_MAX},
        {R"({"x": "3"})", -1.0f},     {R"({"x": null})", -1.0f},
        {R"({"x": [3]})", -1.0f},     {R"({})", -1.0f},
    };
    for (const Case& c : cases) {
        const rapidjson::Document document = parsed(c.json);
        EXPECT_EQ(helper()->getFloat(document, "x", -1.0f), c.expected) << c.json;
    }
}

TEST(JsonValueHelperTest, BooleanAndTextLookupsCheckTypes) {
    // The text "true" is not read as a boolean: the member is present but of another type, so the
    // result is false despite the default of true. Null counts as absent and keeps the default.
    // With duplicate names both getters use the first member.
    const struct Case {
        const char* json;
        bool defaultBool;
        bool expectedBool;
        const char* expectedText;
    } cases[] = {
        {R"({"visible": false})", true, false, nullptr},
        {R"({"visible": "true"})", true, false, "true"},
        {R"({"visible": null})", true, true, nullptr},
        {R"({"visible": "a", "visible": "b"})", true, false, "a"},
    };
    for (const Case& c : cases) {
        const rapidjson::Document document = parsed(c.json);
        EXPECT_EQ(helper()->getBool(document, "visible", c.defaultBool), c.expectedBool) << c.json;
        // Without a default argument, a member that is no text gives a null pointer, which the
        // first and third rows expect.
        const char* text = helper()->getString(document, "visible");
        if (c.expectedText == nullptr) {
            EXPECT_EQ(text, nullptr) << c.json;
        } else {
            EXPECT_STREQ(text, c.expectedText) << c.json;
        }
    }
    // The number is not turned into the text "5"; the fallback is returned instead.
    const rapidjson::Document number = parsed(R"({"name": 5})");
    EXPECT_STREQ(helper()->getString(number, "name", "fallback"), "fallback");
}

// Element getters check the index against the size and the element's
// type; keyed lookups on arrays and null keys find nothing.
TEST(JsonValueHelperTest, ElementGettersCheckBoundsAndTypes) {
    // The list holds a number, a text, a null and an object, so each element getter meets both its
    // own type and others. The member "count" is a text that looks like a number and must not pass
    // as an array size.
    const rapidjson::Document document =
        parsed(R"({"list": [1, "two", null, {"type": 4}], "object": {"type": 3}, "count": "3"})");
    EXPECT_FALSE(helper()->hasKey(document["list"], "0"));
    EXPECT_FALSE(helper()->hasKey(document, nullptr));
    // A missing object is a null value, so isNotNull is the way to tell it from a present one.
    EXPECT_FALSE(helper()->isNotNull(helper()->getObject(document, "missing")));
    EXPECT_EQ(helper()->getInt(helper()->getObject(document, "object"), "type", 0), 3);
    EXPECT_FALSE(helper()->hasIndex(document["list"], INT_MIN));

    // The default of -1 can't be a real count, which keeps "not an array" apart from an empty
    // array.
    EXPECT_EQ(helper()->getArrayCount(document, "list", -1), 4);
    EXPECT_EQ(helper()->getArrayCount(document, "object", -1), -1);
    EXPECT_EQ(helper()->getArrayCount(document, "count", -1), -1);
    EXPECT_EQ(helper()->getInt(helper()->getObjectAt(document, "list", 3), "type", 0), 4);
    // Index 4 equals the size of the list, the first position past its end. The next two lines
    // give the same null value for a member that is no array and for one that is missing.
    EXPECT_TRUE(helper()->getObjectAt(document, "list", 4).IsNull());
    EXPECT_TRUE(helper()->getObjectAt(document, "object", 0).IsNull());
    EXPECT_TRUE(helper()->getObjectAt(document, "missing", 0).IsNull());
    EXPECT_EQ(helper()->getElement(document["list"], 0).GetInt(), 1);
    EXPECT_TRUE(helper()->getElement(document["list"], 4).IsNull());
    // The largest unsigned index would turn into -1 if it were converted to int, so the bound has
    // to hold for it as well.
    EXPECT_TRUE(helper()->getElement(document["list"], UINT_MAX).IsNull());
    EXPECT_TRUE(helper()->getElement(document, 0).IsNull());

    EXPECT_EQ(helper()->getFloatAt(document, "list", 0, -1.0f), 1.0f);
    EXPECT_EQ(helper()->getFloatAt(document, "list", 1, -1.0f), -1.0f);
    // A null element gives the default, just as a text or an index past the end does.
    EXPECT_EQ(helper()->getFloatAt(document, "list", 2, -1.0f), -1.0f);
    EXPECT_EQ(helper()->getFloatAt(document, "list", 9, -1.0f), -1.0f);
    EXPECT_STREQ(helper()->getStringAt(document, "list", 1, nullptr), "two");
    EXPECT_STREQ(helper()->getStringAt(document, "list", 0, "dflt"), "dflt");
    EXPECT_STREQ(helper()->getStringAt(document, "list", 9, "dflt"), "dflt");
    EXPECT_STREQ(helper()->getStringAt(document, "missing", 0, "dflt"), "dflt");
}

TEST(JsonValueHelperTest, DeeplyNestedBracketsParseWithoutRecursion) {
    // 2 MB of brackets: the recursive parser overflows the stack on this.
    const size_t depth = 1 << 20;
    // The text is 1048576 opening brackets followed by as many closing ones, each array holding
    // the next and the innermost being empty.
    std::string text(depth, '[');
    text.append(depth, ']');
    rapidjson::Document document;
    // An assertion, because the walk below has no meaning on a document that failed to parse.
    ASSERT_TRUE(parseJsonDocument(document, text.data(), text.size(), "brackets"));
    const rapidjson::Value* value = &document;
    size_t levels = 0;
    // The walk is a loop for the same reason as the parse: a recursive one would need a stack
    // frame per level. It stops at the innermost array, which has no element 0, so that level is
    // not counted. With a depth of 3, [[[]]] gives 2 levels.
    while (helper()->hasIndex(*value, 0)) {
        value = &helper()->getElement(*value, 0);
        ++levels;
    }
    EXPECT_EQ(levels, depth - 1);
}

TEST(JsonValueHelperTest, AFailedParseLeavesANullDocumentAndALogLine) {
    // The document starts with content, so the null check after the failure proves that the old
    // members were dropped and not merely never set.
    rapidjson::Document document = parsed(R"({"kept": 1})");
    LogCapture log;
    // The 9 is the full length of the text, which ends after the colon where a value is due.
    EXPECT_FALSE(parseJsonDocument(document, "{\"kept\": ", 9, "broken.json"));
    EXPECT_TRUE(document.IsNull());
    EXPECT_TRUE(log.contains("broken.json"));
    // A null text with a null name is refused too, and gives false.
    EXPECT_FALSE(parseJsonDocument(document, nullptr, 0, nullptr));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

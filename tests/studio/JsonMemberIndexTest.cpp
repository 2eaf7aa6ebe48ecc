// Indexed JSON objects: every keyed lookup of the value helper gives, on an
// indexed object, what it gives on the same object unindexed (first of
// duplicate names, null members, names with NULs or alike but for the
// middle, objects big enough to index on the heap); indexes nest and belong
// to their thread; and documents parsed in place read as copied ones.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonMemberIndex.h"
#include "lark/studio/JsonValueHelper.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

JsonValueHelper* valueHelper() {
    return JsonValueHelper::getInstance();
}

// A failed parse is recorded as a test failure with its text, and the test goes on: an ASSERT
// can't be used in a function that returns a value.
rapidjson::Document parsedJson(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(parseJsonDocument(document, text.data(), text.size(), "test")) << text;
    return document;
}

// What the helper's keyed getters give for each key, as one text.
std::string reads(const rapidjson::Value& object, const std::vector<std::string>& keys) {
    // For the object with "tag" 1 and 2, key "tag" adds "tag:11-|": present, first value 1, and
    // "-" because a number is no text. The absent "ta" adds "ta:0-1-|", where -1 is the integer
    // default.
    std::string out;
    for (const std::string& key : keys) {
        const char* text = valueHelper()->getString(object, key.c_str(), "-");
        out += key + ":" + std::to_string(valueHelper()->hasKey(object, key.c_str())) +
               std::to_string(valueHelper()->getInt(object, key.c_str(), -1)) + text + "|";
    }
    return out;
}

// A count of 2 with prefix "k" gives {"k0":0,"k1":1}; a count of 0 gives {}. Each value equals the
// number in its name, so a lookup that lands on the wrong member shows up in the integer read.
std::string manyMembers(int count, const std::string& prefix) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

TEST(JsonMemberIndexTest, IndexedLookupsGiveWhatUnindexedOnesGive) {
    // Both names have 25 letters and share the first 13 and the last 4, as does the absent name
    // with the X's. Comparing length and ends alone would confuse them.
    const std::string longA = "backGroundBoxSelectedData";
    const std::string longB = "backGroundBoxDisabledData";
    // The rows of 31 and 32 members both ask for "k31", absent from the first and the last member
    // of the second.
    const struct Case {
        std::string json;
        std::vector<std::string> keys;
    } cases[] = {
        {R"({})", {"tag", ""}},
        {R"({"tag": 1, "tag": 2, "name": "a", "name": "b"})", {"tag", "name", "ta", "tagg"}},
        {R"({"a": null, "b": "text", "c": [1], "": 4})", {"a", "b", "c", "", "d"}},
        {R"({"a\u0000b": 1, "a": 2})", {"a", "ab"}},
        {"{\"" + longA + "\": 1, \"" + longB + "\": 2}", {longA, longB, "backGroundBoxXXXXXXXXData"}},
        {R"({"x": 1, "y": 2, "xy": 3, "yx": 4, "xyz": 5, "abcd": 6, "abcdefg": 7, "abcdefgh": 8})",
         {"x", "y", "xy", "yx", "xyz", "abcd", "abcdefg", "abcdefgh", "abcdefghi", "abcde"}},
        {manyMembers(31, "k"), {"k0", "k30", "k31", "k"}},
        {manyMembers(32, "k"), {"k0", "k31", "k32"}},
        {manyMembers(300, "key"), {"key0", "key150", "key299", "key300", "key"}},
    };
    for (const Case& c : cases) {
        const rapidjson::Document document = parsedJson(c.json);
        // This read must come before the index is built, since the index stays alive to the end of
        // the pass and would answer here too.
        const std::string unindexed = reads(document, c.keys);
        const JsonMemberIndex index(document);
        EXPECT_EQ(reads(document, c.keys), unindexed) << c.json;
    }
}

TEST(JsonMemberIndexTest, IndexesNestAndBelongToTheirThread) {
    const rapidjson::Document outer = parsedJson(R"({"tag": 1})");
    const rapidjson::Document inner = parsedJson(R"({"tag": 2})");
    const rapidjson::Value* member = nullptr;
    // The result of find tells whether an index answers for this object, not whether the name
    // exists. An indexed object without the name gives true and a null member, as "none" does
    // below.
    EXPECT_FALSE(JsonMemberIndex::find(outer, "tag", &member));
    {
        const JsonMemberIndex outerIndex(outer);
        ASSERT_TRUE(JsonMemberIndex::find(outer, "tag", &member));
        EXPECT_EQ(member->GetInt(), 1);
        {
            const JsonMemberIndex innerIndex(inner);
            // Only the innermost index answers, so the outer object counts as unindexed here. The
            // value helper still reads 1 from it.
            EXPECT_FALSE(JsonMemberIndex::find(outer, "tag", &member));
            ASSERT_TRUE(JsonMemberIndex::find(inner, "tag", &member));
            EXPECT_EQ(member->GetInt(), 2);
            EXPECT_EQ(valueHelper()->getInt(outer, "tag"), 1);
        }
        // The end of the inner scope destroyed the inner index, and the outer one answers again.
        EXPECT_TRUE(JsonMemberIndex::find(outer, "tag", &member));
        EXPECT_TRUE(JsonMemberIndex::find(outer, "none", &member));
        EXPECT_EQ(member, nullptr);
        // Starts as true so that the check fails unless the thread really stores false. The join
        // comes before the read, so the two threads never touch the variable at once.
        bool seenElsewhere = true;
        std::thread([&] { seenElsewhere = JsonMemberIndex::find(outer, "tag", &member); }).join();
        EXPECT_FALSE(seenElsewhere);
    }
    EXPECT_FALSE(JsonMemberIndex::find(outer, "tag", &member));
    // Values that are no objects index nothing.
    const rapidjson::Document array = parsedJson(R"([1])");
    const JsonMemberIndex index(array);
    EXPECT_FALSE(valueHelper()->hasKey(array, "0"));
}

TEST(JsonMemberIndexTest, DocumentsParsedInPlaceReadAsCopiedOnes) {
    const std::string text =
        R"({"name": "a\"b\\c\u00e9\n", "list": [1, 2.5, "x"], "nested": {"deep": [true, null]}, "n": -7})";
    const rapidjson::Document copied = parsedJson(text);
    std::vector<char> buffer(text.begin(), text.end());
    // The in-place parser is given no length, so the terminator has to mark the end of the text.
    buffer.push_back('\0');
    rapidjson::Document inPlace;
    ASSERT_TRUE(parseJsonDocumentInPlace(inPlace, buffer.data(), "in place"));
    EXPECT_TRUE(inPlace == copied);
    EXPECT_STREQ(valueHelper()->getString(inPlace, "name"), "a\"b\\c\xc3\xa9\n");

    lark::test::LogCapture log;
    // The text stops where a value is due. The document still holds the previous parse, which the
    // failure must replace with null.
    char broken[] = "{\"kept\": ";
    EXPECT_FALSE(parseJsonDocumentInPlace(inPlace, broken, "broken.json"));
    EXPECT_TRUE(inPlace.IsNull());
    EXPECT_TRUE(log.contains("broken.json"));
    EXPECT_FALSE(parseJsonDocumentInPlace(inPlace, nullptr, nullptr));
    // 2 MB of brackets, in place too.
    std::string brackets(1 << 20, '[');
    // No terminator is added here, because a std::string keeps one after its last character.
    brackets.append(1 << 20, ']');
    EXPECT_TRUE(parseJsonDocumentInPlace(inPlace, brackets.data(), "brackets"));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

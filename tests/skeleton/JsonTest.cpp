// The JSON tree the skeleton reader walks: node kinds and values, lookups
// without regard to letter case, parsing bounded by length and depth,
// numbers whatever the process locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "lark/skeleton/Json.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

struct JsonDeleter {
    void operator()(Json* node) const { Json_dispose(node); }
};
using JsonPtr = std::unique_ptr<Json, JsonDeleter>;

// Parsed from an exact-size copy of the text: no terminator to lean on.
JsonPtr parse(const std::string& text) {
    std::unique_ptr<char[]> bytes(new char[text.size()]);
    std::copy(text.begin(), text.end(), bytes.get());
    return JsonPtr(Json_createWithLength(bytes.get(), text.size()));
}

TEST(Json, NodesHoldTheirValues) {
    JsonPtr root = parse(
        R"({"n": -2.75, "t": true, "f": false, "z": null, "s": "a\u00e9\ud83d\ude00", "a": [1, 2, 3]})");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type, Json_Object);
    EXPECT_EQ(root->size, 6);
    const Json* n = Json_getItem(root.get(), "n");
    EXPECT_EQ(n->type, Json_Number);
    EXPECT_EQ(n->valueFloat, -2.75f);
    EXPECT_EQ(n->valueInt, -2);
    EXPECT_EQ(Json_getItem(root.get(), "t")->valueInt, 1);
    EXPECT_EQ(Json_getItem(root.get(), "f")->type, Json_False);
    EXPECT_EQ(Json_getItem(root.get(), "z")->type, Json_NULL);
    EXPECT_STREQ(Json_getString(root.get(), "s", nullptr), "a\xc3\xa9\xf0\x9f\x98\x80");
    const Json* a = Json_getItem(root.get(), "a");
    EXPECT_EQ(a->size, 3);
    EXPECT_EQ(a->child->next->next->valueInt, 3);
    // Not a string: null; absent: the default.
    EXPECT_EQ(Json_getString(root.get(), "n", "default"), nullptr);
    EXPECT_STREQ(Json_getString(root.get(), "missing", "default"), "default");
    EXPECT_EQ(Json_getFloat(root.get(), "missing", 7), 7);
    EXPECT_EQ(Json_getInt(root.get(), "missing", 9), 9);
}

TEST(Json, LookupIgnoresCaseAndTakesTheFirst) {
    JsonPtr root = parse(R"({"ScaleX": 2, "scalex": 3})");
    ASSERT_TRUE(root);
    EXPECT_EQ(Json_getFloat(root.get(), "scaleX", 1), 2);
    EXPECT_EQ(Json_getItem(root.get(), "SCALEX"), root->child);
}

TEST(Json, TextAfterTheValueIsIgnored) {
    JsonPtr root = parse(R"([1] trailing {)");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->size, 1);
}

TEST(Json, ErrorsGiveThePlaceParsingStopped) {
    const std::string text = R"({"a": [1, 2,, 3]})";
    EXPECT_EQ(Json_create(text.c_str()), nullptr);
    ASSERT_NE(Json_getError(), nullptr);
    EXPECT_EQ(std::string(Json_getError()), ", 3]}");
    // Cut short, with no terminator after it.
    EXPECT_FALSE(parse(R"({"a": "unterminated)"));
    EXPECT_EQ(Json_create(nullptr), nullptr);
}

TEST(Json, NumbersOutOfFloatRangeSaturate) {
    JsonPtr root = parse(R"([1e39, -1e39, 1e-50, 1e300, 3000000000])");
    ASSERT_TRUE(root);
    const Json* v = root->child;
    EXPECT_EQ(v->valueFloat, HUGE_VALF);
    EXPECT_EQ(v->next->valueFloat, -HUGE_VALF);
    EXPECT_EQ(v->next->next->valueFloat, 0);
    EXPECT_EQ(v->next->next->next->valueFloat, HUGE_VALF);
    // The int of a number beyond int's range stops at its end.
    EXPECT_EQ(v->next->next->next->next->valueInt, 2147483647);
}

TEST(Json, NumbersPastDoubleRangeReadAsTheCConversionGivesThem) {
    const std::string zeros(400, '0');
    const struct {
        std::string number;
        float value;
    } cases[] = {
        {"1e309", HUGE_VALF},          {"-1E+400", -HUGE_VALF}, {"1" + zeros, HUGE_VALF},
        {"1" + zeros + "e-395", 1e5f}, {"1e-400", 0.0f},        {"2.5", 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        JsonPtr root = parse("[" + c.number + "]");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->child->valueFloat, c.value);
    }

    // Strings that look like numbers stay strings; the other numbers of
    // the document read as before.
    JsonPtr root = parse(R"({"s": "1e999", "a": [1.5, 1e400, {"k": -2e999}], "t": "\"1e999", "n": 7})");
    ASSERT_TRUE(root);
    EXPECT_STREQ(Json_getString(root.get(), "s", nullptr), "1e999");
    EXPECT_STREQ(Json_getString(root.get(), "t", nullptr), "\"1e999");
    const Json* a = Json_getItem(root.get(), "a")->child;
    EXPECT_EQ(a->valueFloat, 1.5f);
    EXPECT_EQ(a->next->valueFloat, HUGE_VALF);
    EXPECT_EQ(Json_getFloat(a->next->next, "k", 0), -HUGE_VALF);
    EXPECT_EQ(Json_getInt(root.get(), "n", 0), 7);

    // Malformed numbers beside a big one still fail where they stand.
    const struct {
        std::string text;
        std::string rest;
    } bad[] = {{"[1e309, 1.]", "]"}, {"[1e309x]", "x]"}, {"[1e309, -]", "]"}, {"[01, 1e309]", "1, 1e309]"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(Json_create(b.text.c_str()), nullptr);
        ASSERT_NE(Json_getError(), nullptr);
        EXPECT_EQ(std::string(Json_getError()), b.rest);
    }
    EXPECT_FALSE(parse("[1e309"));
}

TEST(Json, DeepNestingIsRefusedNotFollowed) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(parse(deep));
    std::string shallow = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    EXPECT_TRUE(parse(shallow));
}

// A locale whose decimal point is a comma, compiled into a temporary
// folder by localedef (tools/setup.sh installs it with the sources).
class CommaLocale {
public:
    CommaLocale() : _dir("locale") {
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + _dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "localedef could not make de_DE.UTF-8 (tools/setup.sh installs locales)";
            return;
        }
        const char* previous = std::getenv("LOCPATH");
        _previousPath = previous != nullptr ? previous : "";
        _hadPath = previous != nullptr;
        setenv("LOCPATH", _dir.path().c_str(), 1);
        _active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        EXPECT_TRUE(_active);
    }
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        if (_hadPath) {
            setenv("LOCPATH", _previousPath.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    bool active() const { return _active; }

private:
    TempDir _dir;
    std::string _previousPath;
    bool _hadPath = false;
    bool _active = false;
};

TEST(Json, NumbersReadTheSameUnderACommaLocale) {
    CommaLocale locale;
    ASSERT_TRUE(locale.active());
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    JsonPtr root = parse(R"([1.5, -0.25e1])");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->child->valueFloat, 1.5f);
    EXPECT_EQ(root->child->next->valueFloat, -2.5f);
    // The process locale is left as it was.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

}  // namespace
}  // namespace test
}  // namespace lark

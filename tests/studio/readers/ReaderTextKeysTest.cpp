// The binary readers' text conversions and key lookups: conversions equal
// to the C library's reading (strtoll; strtod narrowed to float for editor
// XML) and to lark::utils::atof narrowed to float for binary decimals, for
// every kind of text, bit for bit; keys found by name, near misses not; and the
// per-document memo answering as the table does, also once its entries are
// taken over by other names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "lark/base/Utils.h"
#include "lark/studio/readers/ReaderKeyMemo.h"
#include "lark/studio/readers/ReaderKeys.h"
#include "lark/studio/readers/ReaderText.h"

namespace larkstudio {
namespace test {
namespace {

using namespace reader_text;

float heldInFloatRange(double value) {
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Long texts around the working copy's edges: 255 characters kept, a point
// looked for among the first 248, seven characters kept after it.
std::vector<std::string> longTexts() {
    std::vector<std::string> texts;
    for (size_t length : {240u, 247u, 248u, 249u, 254u, 255u, 256u, 300u}) {
        for (size_t point : {1u, 200u, 246u, 247u, 248u, 250u}) {
            if (point >= length) continue;
            std::string text(length, '1');
            text[point] = '.';
            texts.push_back(text);
        }
        texts.emplace_back(length, '7');
    }
    return texts;
}

TEST(ReaderTextTest, ConversionsReadAsTheCLibraryAndTheEngineRead) {
    std::vector<std::string> texts = {
        "0",
        "-0",
        "7",
        "255",
        "-40",
        "007",
        "+5",
        " 12",
        "\t-3",
        "12abc",
        "",
        "abc",
        "-",
        "--1",
        "1-",
        "2147483647",
        "2147483648",
        "-2147483649",
        "123456789012345678",
        "1234567890123456789",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        "0.5",
        "-12.25",
        "0.1",
        "-0.0",
        "1e5",
        "1E-3",
        ".5",
        "5.",
        "-.5",
        "1.5e",
        "1e+",
        "1,5",
        "0x1A",
        "-0x10",
        "inf",
        "-inf",
        "infinity",
        "nan",
        "NaN",
        "nan(1)",
        "1e39",
        "-1e39",
        "3.4028235e38",
        "3.4028236e38",
        "1e-50",
        "1e-400",
        "1e400",
        "16777217",
        "9007199254740993",
        "0.30000000000000004",
        "123456789.123456789",
        "1.0000000596046448",
        "4.9406564584124654e-324",
        " 0.5",
        "0.5 ",
        "١",
        "3.14159265358",
        "0.123456789",
        "-0.12345675",
        "480.99999999",
        "1.23456789e5",
        "1.5e10",
        "1.234567e3",
        "12.",
        "1..5",
    };
    for (const std::string& longText : longTexts()) texts.push_back(longText);
    for (const std::string& owned : texts) {
        const char* text = owned.c_str();
        const long long wide = std::strtoll(text, nullptr, 10);
        EXPECT_EQ(toInt64(text), int64_t(wide)) << '"' << text << '"';
        const long long clamped =
            wide > std::numeric_limits<int>::max()
                ? std::numeric_limits<int>::max()
                : (wide < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : wide);
        EXPECT_EQ(toInt(text), int(clamped)) << '"' << text << '"';
        EXPECT_EQ(toBool(text), clamped == 1) << '"' << text << '"';
        EXPECT_EQ(bitsOf(xmlToFloat(text)), bitsOf(heldInFloatRange(std::strtod(text, nullptr))))
            << '"' << text << '"';
        EXPECT_EQ(bitsOf(toFloat(text)), bitsOf(heldInFloatRange(lark::utils::atof(text))))
            << '"' << text << '"';
    }
    EXPECT_EQ(toInt64(nullptr), 0);
    EXPECT_EQ(toFloat(nullptr), 0.0f);
    EXPECT_EQ(xmlToFloat(nullptr), 0.0f);
    // Seven digits after the point in binary data, all of them in XML.
    EXPECT_EQ(toFloat("0.000000012"), 0.0f);
    EXPECT_EQ(xmlToFloat("0.000000012"), 1.2e-8f);
    EXPECT_EQ(toFloat("1.23456789e5"), 1.2345678f);
    EXPECT_EQ(xmlToFloat("1.23456789e5"), 123456.789f);
}

TEST(ReaderKeysTest, KeysAreFoundByTheirWholeName) {
    const char* const names[] = {
        "ignoreSize",
        "sizeType",
        "positionType",
        "sizePercentX",
        "sizePercentY",
        "positionPercentX",
        "positionPercentY",
        "width",
        "height",
        "tag",
        "actiontag",
        "touchAble",
        "name",
        "x",
        "y",
        "scaleX",
        "scaleY",
        "rotation",
        "visible",
        "ZOrder",
        "layoutParameter",
        "opacity",
        "colorR",
        "colorG",
        "colorB",
        "flipX",
        "flipY",
        "anchorPointX",
        "anchorPointY",
        "adaptScreen",
        "clipAble",
        "backGroundScale9Enable",
        "bgColorR",
        "bgColorG",
        "bgColorB",
        "bgStartColorR",
        "bgStartColorG",
        "bgStartColorB",
        "bgEndColorR",
        "bgEndColorG",
        "bgEndColorB",
        "vectorX",
        "vectorY",
        "bgColorOpacity",
        "colorType",
        "backGroundImageData",
        "capInsetsX",
        "capInsetsY",
        "capInsetsWidth",
        "capInsetsHeight",
        "layoutType",
        "innerWidth",
        "innerHeight",
        "direction",
        "bounceEnable",
        "gravity",
        "itemMargin",
    };
    std::set<ReaderKey> seen;
    for (const char* name : names) {
        const ReaderKey key = readerKeyOf(name);
        EXPECT_NE(key, ReaderKey::Unknown) << name;
        EXPECT_TRUE(seen.insert(key).second) << name << " shares its key";
        // A copy elsewhere in memory is the same name.
        EXPECT_EQ(readerKeyOf(std::string(name).c_str()), key) << name;
    }
    EXPECT_EQ(readerKeyOf("width"), ReaderKey::Width);
    EXPECT_EQ(readerKeyOf("backGroundImageData"), ReaderKey::BackGroundImageData);
    for (const char* miss : {"", "widt", "widthX", "Width", "WIDTH", "xx", "bgColorRR", "bgColor",
                             "backGroundImageDatA", "backGroundImageXata", "tag\n", " tag"}) {
        EXPECT_EQ(readerKeyOf(miss), ReaderKey::Unknown) << '"' << miss << '"';
    }
    EXPECT_EQ(readerKeyOf(nullptr), ReaderKey::Unknown);
    // Names longer than every key, starting or ending with one: none.
    const std::string longName(1 << 20, 'w');
    EXPECT_EQ(readerKeyOf(("width" + longName).c_str()), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf((longName + "width").c_str()), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf("backGroundImageDataX"), ReaderKey::Unknown);
}

// A string table of many names, most no key: the memo's entries are taken
// over again and again, and every answer stays the table's.
TEST(ReaderKeysTest, TheMemoAnswersAsTheTable) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back(i % 3 == 0 ? "name" + std::to_string(i) : std::string());
    }
    const char* const keys[] = {"width", "bgColorR", "layoutType", "backGroundImageData", "x", "tag"};
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) names[i] = keys[i % 6];
    }
    std::vector<char> table;
    std::vector<size_t> offsets;
    for (const std::string& name : names) {
        offsets.push_back(table.size());
        table.insert(table.end(), name.begin(), name.end());
        table.push_back('\0');
    }
    const auto expectTableAnswers = [&] {
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < names.size(); ++i) {
                ASSERT_EQ(readerKeyOf(table.data() + offsets[i]), readerKeyOf(names[i].c_str())) << names[i];
            }
        }
    };
    {
        const ReaderKeyMemo memo(table.data(), table.size());
        expectTableAnswers();
        EXPECT_EQ(readerKeyOf("height"), ReaderKey::Height);
        {
            // A nested document's table hides the outer one, which answers
            // again afterwards.
            const char inner[] = "gravity\0innerWidth";
            const ReaderKeyMemo nested(inner, sizeof inner);
            EXPECT_EQ(readerKeyOf(inner), ReaderKey::Gravity);
            EXPECT_EQ(readerKeyOf(inner + 8), ReaderKey::InnerWidth);
            expectTableAnswers();
        }
        expectTableAnswers();
    }
    // Without a memo the texts are looked up as they are now.
    table[offsets[1]] = 'X';
    EXPECT_EQ(readerKeyOf(table.data() + offsets[1]), readerKeyOf(("X" + names[1].substr(1)).c_str()));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

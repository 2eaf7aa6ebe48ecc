/*
 * Checks reading and writing of property lists, XML and binary, through FileUtilsApple, and the
 * binary reader on its own. Results are flattened to text by canon and compared as strings, so a
 * failure shows the differing value and its kind. The fixture gives each test a temporary
 * directory and a newly made delegate. Python's plistlib serves as the second opinion in both
 * directions, and tests or checks that need it are skipped where it is missing. Other binary files
 * are assembled by hand: small helpers encode single objects, and binaryPlist adds the offset
 * table and the trailer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "lark/platform/BinaryPlistReader.h"
#include "lark/platform/PlistReader.h"
#include "lark/platform/PlistWriter.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
using test::readText;
using test::TempDir;
using test::writeFile;

// One line per value, with its kind, so a mismatch shows where it is.
std::string canon(const Value& value) {
    char number[64];
    switch (value.getType()) {
        case Value::Type::NONE:
            return "N";
        case Value::Type::BYTE:
            return "Y" + std::to_string(value.asByte());
        case Value::Type::INTEGER:
            return "I" + std::to_string(value.asInt());
        case Value::Type::UNSIGNED:
            return "U" + std::to_string(value.asUnsignedInt());
        case Value::Type::FLOAT:
            // Without a precision, to_chars writes the shortest text that parses back to the same
            // number. Equal texts therefore mean equal values, and -0.0 ("-0") stays apart from
            // 0.0 ("0"). The F and D prefixes keep a float 0.25 apart from a double 0.25.
            return "F" + std::string(number, std::to_chars(number, number + 64, value.asFloat()).ptr);
        case Value::Type::DOUBLE:
            return "D" + std::string(number, std::to_chars(number, number + 64, value.asDouble()).ptr);
        case Value::Type::BOOLEAN:
            return value.asBool() ? "true" : "false";
        case Value::Type::STRING:
            // The whole std::string is copied, NULs included, so a text cut short at a NUL does
            // not compare equal.
            return "S'" + value.asString() + "'";
        case Value::Type::VECTOR: {
            std::string out = "[";
            for (const auto& item : value.asValueVector()) out += canon(item) + ",";
            return out + "]";
        }
        case Value::Type::MAP: {
            std::vector<std::string> entries;
            for (const auto& entry : value.asValueMap())
                entries.push_back("'" + entry.first + "'=" + canon(entry.second));
            // Sorted so that the text does not depend on the order in which the map hands out its
            // entries.
            std::sort(entries.begin(), entries.end());
            std::string out = "{";
            for (const auto& entry : entries) out += entry + ",";
            return out + "}";
        }
        case Value::Type::INT_KEY_MAP:
            // The content is not spelled out, so two integer-keyed maps compare equal whatever
            // they hold; the tests below only expect such maps to be refused.
            return "intkeymap";
    }
    return "?";
}

std::string canon(const ValueMap& map) {
    return canon(Value(map));
}

std::string canon(const ValueVector& vector) {
    return canon(Value(vector));
}

ValueVector vec(std::initializer_list<Value> items) {
    return ValueVector(items);
}

// Each test starts from a new FileUtilsApple installed as the FileUtils delegate and ends by
// destroying the instance, so its settings do not carry over to the next test. utils is a plain
// pointer for calling the Apple class directly; the fixture does not delete it itself.
class PlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        utils = new FileUtilsApple();
        FileUtils::setDelegate(utils);
        // With search paths and resolution orders empty, a bare name such as "peer.xml.plist" is
        // looked up under the temporary directory; tmp / "name" gives the full path to the same
        // place.
        utils->setSearchPaths({});
        utils->setSearchResolutionsOrder({});
        utils->setResourceRootPath(tmp.path());
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    ValueMap mapFromText(const std::string& text) {
        // The length goes along with the pointer, so a raw NUL inside the text reaches the parser
        // instead of ending the input.
        return utils->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    }

    TempDir tmp;
    FileUtilsApple* utils = nullptr;
};

// ------------------------------------------------------ against a peer writer

const char kPeerPlists[] = R"PY(
import datetime, plistlib, sys

out = sys.argv[1]
d = {
    "int": 42, "neg": -7, "big": 4294967297, "i64max": 2**63 - 1, "u64max": 2**64 - 1, "i64min": -2**63,
    "real": 0.5, "third": 1 / 3, "t": True, "f": False,
    "s": "h\u00e9llo \u2713 \U0001F600", "blank": " ", "spaces": "  two  ", "lines": "a\nb",
    "markup": "a<b&c>d", "empty": "", " ": "key is a space",
    "date": datetime.datetime(2020, 1, 2, 3, 4, 5), "data": b"\x00\x01\x02",
    "arr": [1, "two", 3.25, [], {}], "nested": {"k": {"k2": [True, {"deep": "yes"}]}},
}
for fmt, name in ((plistlib.FMT_XML, "xml"), (plistlib.FMT_BINARY, "bin")):
    with open(out + "/peer." + name + ".plist", "wb") as f:
        plistlib.dump(d, f, fmt=fmt)
    with open(out + "/array." + name + ".plist", "wb") as f:
        plistlib.dump([1, "a", [2.5], {"k": False}], f, fmt=fmt)
)PY";

// The engine's view of the dictionary in kPeerPlists; a key added or changed in one has to follow
// in the other. The date and the data bytes have no engine kind, so they keep their key with a
// none value.
ValueMap peerExpected() {
    ValueMap deep;
    deep["deep"] = Value("yes");
    ValueMap k;
    k["k2"] = Value(vec({Value(true), Value(deep)}));
    ValueMap nested;
    nested["k"] = Value(k);

    ValueMap m;
    m["int"] = Value(42);
    m["neg"] = Value(-7);
    // Integers past 32 bits keep their magnitude as doubles.
    m["big"] = Value(4294967297.0);
    // A double has 53 bits of precision, so these two round up: INT64_MAX becomes 2^63 and
    // UINT64_MAX becomes 2^64. INT64_MIN is a power of two and stays exact.
    m["i64max"] = Value(static_cast<double>(INT64_MAX));
    m["u64max"] = Value(static_cast<double>(UINT64_MAX));
    m["i64min"] = Value(static_cast<double>(INT64_MIN));
    m["real"] = Value(0.5);
    m["third"] = Value(1.0 / 3.0);
    m["t"] = Value(true);
    m["f"] = Value(false);
    m["s"] = Value("h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80");
    m["blank"] = Value(" ");
    m["spaces"] = Value("  two  ");
    m["lines"] = Value("a\nb");
    m["markup"] = Value("a<b&c>d");
    m["empty"] = Value("");
    m[" "] = Value("key is a space");
    m["date"] = Value();
    m["data"] = Value();
    m["arr"] = Value(vec({Value(1), Value("two"), Value(3.25), Value(ValueVector()), Value(ValueMap())}));
    m["nested"] = Value(nested);
    return m;
}

TEST_F(PlistTest, ReadsWhatAnIndependentWriterWrote) {
    if (!test::havePython()) GTEST_SKIP() << "python3 with plistlib is needed";
    ASSERT_TRUE(test::runPython(tmp, kPeerPlists, {tmp.path()}));

    const std::string expected = canon(peerExpected());
    EXPECT_EQ(canon(utils->getValueMapFromFile("peer.xml.plist")), expected);
    EXPECT_EQ(canon(utils->getValueMapFromFile("peer.bin.plist")), expected);
    EXPECT_EQ(canon(utils->createDictionaryWithContentsOfFile(tmp / "peer.bin.plist")), expected);

    ValueMap k;
    k["k"] = Value(false);
    const std::string array = canon(vec({Value(1), Value("a"), Value(vec({Value(2.5)})), Value(k)}));
    EXPECT_EQ(canon(utils->getValueVectorFromFile("array.xml.plist")), array);
    EXPECT_EQ(canon(utils->getValueVectorFromFile("array.bin.plist")), array);

    LogCapture log;
    EXPECT_TRUE(utils->getValueVectorFromFile("peer.xml.plist").empty());
    EXPECT_TRUE(log.contains("is not an array"));
    EXPECT_TRUE(utils->getValueMapFromFile("array.bin.plist").empty());
    EXPECT_TRUE(log.contains("is not a dictionary"));
    EXPECT_TRUE(utils->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(utils->getValueMapFromFile("missing.plist").empty());
}

// A mismatch is printed and ends the script with status 1, which the test counts on to see
// runPython fail. Python takes 1, 1.0 and True as equal, so this checks values, not element kinds;
// NumbersFollowTheConversionTables looks at the elements themselves.
const char kCheckOurFile[] = R"PY(
import plistlib, sys

with open(sys.argv[1], "rb") as f:
    got = plistlib.load(f)
expected = {
    "byte": 65, "int": -5, "uns": 4294967295, "float": 0.25, "double": 0.1, "t": True, "f": False,
    "markup": "a<b&c>d", "blank": "  ", "cr": "a\rb", "uni": "\u00e9\U0001F600",
    "arr": [1, [], {}], "map": {"x": "y"},
}
if got != expected:
    print("plistlib read", got)
    sys.exit(1)
)PY";

TEST_F(PlistTest, AnIndependentReaderAcceptsWhatWeWrite) {
    if (!test::havePython()) GTEST_SKIP() << "python3 with plistlib is needed";
    ValueMap inner;
    inner["x"] = Value("y");
    ValueMap m;
    m["byte"] = Value(static_cast<unsigned char>(65));
    m["int"] = Value(-5);
    m["uns"] = Value(4294967295u);
    m["float"] = Value(0.25f);
    m["double"] = Value(0.1);
    m["t"] = Value(true);
    m["f"] = Value(false);
    m["markup"] = Value("a<b&c>d");
    m["blank"] = Value("  ");
    // An XML parser turns a raw carriage return into a line feed, so in XML this text survives
    // only as a character reference.
    m["cr"] = Value("a\rb");
    m["uni"] = Value("\xC3\xA9\xF0\x9F\x98\x80");
    m["arr"] = Value(vec({Value(1), Value(ValueVector()), Value(ValueMap())}));
    m["map"] = Value(inner);
    ASSERT_TRUE(utils->writeToFile(m, tmp / "ours.plist"));
    EXPECT_TRUE(test::runPython(tmp, kCheckOurFile, {tmp / "ours.plist"}));
}

// --------------------------------------------------------- conversion cases

TEST_F(PlistTest, WritingAMapDropsNoneValuesFromTheCallersMap) {
    ValueMap inner;
    inner["gone"] = Value();
    inner["kept"] = Value(2);
    ValueMap m;
    m["k"] = Value();
    m["n"] = Value(1);
    // None values go at each depth: the list loses its first element and the map inside it loses
    // "gone", leaving [3, {"kept": 2}].
    m["list"] = Value(vec({Value(), Value(3), Value(inner)}));
    // The const reference does not shield the map: the write compacts the caller's own object, as
    // the comparison of m below shows.
    const ValueMap& asConst = m;
    ASSERT_TRUE(utils->writeValueMapToFile(asConst, tmp / "m.plist"));

    ValueMap kept;
    kept["kept"] = Value(2);
    ValueMap expected;
    expected["n"] = Value(1);
    expected["list"] = Value(vec({Value(3), Value(kept)}));
    EXPECT_EQ(canon(m), canon(expected));
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "m.plist")), canon(expected));
    EXPECT_EQ(readText(tmp / "m.plist").find("<key>k</key>"), std::string::npos);
}

TEST_F(PlistTest, ValuesWithoutAPropertyListFormFailTheWholeWrite) {
    writeFile(tmp / "old.plist", "old");
    LogCapture log;
    // A none value directly in a vector to be written is refused, whereas one in a list inside a
    // map is dropped. The failed write leaves no file behind.
    EXPECT_FALSE(utils->writeValueVectorToFile(vec({Value(1), Value()}), tmp / "v.plist"));
    EXPECT_FALSE(test::fileExists(tmp / "v.plist"));
    EXPECT_TRUE(log.contains("NONE"));

    ValueMapIntKey intKeys;
    intKeys[1] = Value("one");
    ValueMap m;
    m["ik"] = Value(intKeys);
    EXPECT_FALSE(utils->writeValueMapToFile(m, tmp / "old.plist"));
    EXPECT_FALSE(utils->writeValueVectorToFile(vec({Value(intKeys)}), tmp / "old.plist"));
    // Both refused writes aimed at an existing file, and its old content is still there: a failure
    // must not truncate or replace the target.
    EXPECT_EQ(readText(tmp / "old.plist"), "old");
    EXPECT_EQ(m.size(), 1u);  // compaction leaves integer-keyed maps alone

    EXPECT_FALSE(utils->writeToFile(ValueMap(), tmp / "no/such/dir/x.plist"));
}

TEST_F(PlistTest, NumbersFollowTheConversionTables) {
    ValueMap m;
    m["byte"] = Value(static_cast<unsigned char>(65));
    m["uns"] = Value(4294967295u);
    m["float"] = Value(0.25f);
    m["double"] = Value(2.5);
    ASSERT_TRUE(utils->writeToFile(m, tmp / "n.plist"));
    // The file's text is checked as well as the values read back, because the reader would hide a
    // wrong element: a byte has to be written as the number 65, not as the character A.
    const std::string text = readText(tmp / "n.plist");
    EXPECT_NE(text.find("<key>byte</key>\n\t<integer>65</integer>"), std::string::npos) << text;
    EXPECT_NE(text.find("<integer>4294967295</integer>"), std::string::npos);
    EXPECT_NE(text.find("<real>0.25</real>"), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);

    ValueMap back;
    back["byte"] = Value(65);
    back["uns"] = Value(4294967295.0);  // past an int: a double, not -1
    back["float"] = Value(0.25);        // files hold doubles: FLOAT comes back as DOUBLE
    back["double"] = Value(2.5);
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "n.plist")), canon(back));

    const ValueMap parsed = mapFromText(
        "<plist><dict><key>big</key><integer>4294967297</integer><key>half</key><real>0.5</real>"
        "<key>hex</key><integer>0x10</integer><key>inf</key><real>+infinity</real>"
        "<key>padded</key><integer> -3 </integer></dict></plist>");
    EXPECT_EQ(canon(parsed), "{'big'=D4294967297,'half'=D0.5,'hex'=I16,'inf'=Dinf,'padded'=I-3,}");
}

TEST_F(PlistTest, DatesReadAsNoneAndVanishOnTheNextWrite) {
    const ValueMap m = mapFromText(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>when</key><date>2020-01-02T03:04:05Z</date>"
        "<key>blob</key><data>AAEC</data><key>n</key><integer>1</integer></dict></plist>");
    // Reading keeps the keys with none values; the write then drops them as it does for other
    // maps, so the file read back holds only n.
    EXPECT_EQ(canon(m), "{'blob'=N,'n'=I1,'when'=N,}");
    ASSERT_TRUE(utils->writeValueMapToFile(m, tmp / "d.plist"));
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "d.plist")), "{'n'=I1,}");
}

TEST_F(PlistTest, WhiteSpaceOnlyTextSurvivesARoundTrip) {
    // Raw line ends in XML are normalised to a line feed, so the carriage returns in m come back
    // only if written as character references. Text made only of white space must not be taken for
    // the indentation between elements.
    ValueMap m;
    m[" "] = Value("  ");
    m["tab"] = Value("\t\n");
    m["cr"] = Value("a\rb");
    m["crlf"] = Value("\r\n");
    m["lead"] = Value(" x ");
    ASSERT_TRUE(utils->writeValueMapToFile(m, tmp / "w.plist"));
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "w.plist")), canon(m));

    // Hand-written XML for the reader alone: a key inside a comment does not count, CDATA content
    // stays as it is, a raw "\r\n" becomes "\n", and an empty string element is an empty text
    // rather than none.
    const ValueMap parsed = mapFromText(
        "<plist><dict><!-- <key> </key> --><key> </key><string>\t</string>"
        "<key>cdata</key><string><![CDATA[ <string> </string> ]]></string>"
        "<key>crlf</key><string> \r\n </string><key>empty</key><string/></dict></plist>");
    EXPECT_EQ(canon(parsed), "{' '=S'\t','cdata'=S' <string> </string> ','crlf'=S' \n ','empty'=S'',}");
}

// ------------------------------------------------------ text XML cannot hold

const char kCheckBinaryControlText[] = R"PY(
import plistlib, sys

with open(sys.argv[1], "rb") as f:
    assert f.read(8) == b"bplist00", "not written as a binary property list"
with open(sys.argv[1], "rb") as f:
    got = plistlib.load(f)
expected = {"kept": "old", "s": "a\x00b", "a\x00b": 1, "\x1b[0m": "\u00e9\x01\u4e2d", "n": [{"x": "\x1f"}]}
if got != expected:
    print("plistlib read", repr(got))
    sys.exit(1)
)PY";

// Text XML cannot hold (NUL and the other control characters) is written
// as a binary property list, which reads back equal here and in an
// independent reader: never refused, never cut short.
TEST_F(PlistTest, TextXmlCannotHoldIsWrittenAsABinaryListAndReadsBackEqual) {
    ValueMap old;
    old["kept"] = Value("old");
    // Texts with a NUL are built with an explicit length, since a plain literal would end at the
    // NUL.
    const struct {
        const char* what;
        std::string text;
    } controls[] = {
        {"NUL inside", std::string("a\0b", 3)},
        {"NUL alone", std::string(1, '\0')},
        {"SOH", "\x01"},
        {"backspace", "ab\b"},
        {"vertical tab", "\v"},
        {"form feed", "\f"},
        {"escape", "\x1b[0m"},
        {"unit separator", "\x1f"},
        {"beside UTF-8", "\xC3\xA9\x01\xE4\xB8\xAD"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        // The same text goes in as a value, as a key and as a value two containers down, as the
        // writer has to notice it in each place to choose the binary form.
        ValueMap asValue = old;
        asValue["s"] = Value(c.text);
        ValueMap asKey = old;
        asKey[c.text] = Value(1);
        ValueMap nested = old;
        nested["n"] = Value(vec({Value(ValueMap{{"x", Value(c.text)}})}));
        for (const ValueMap* map : {&asValue, &asKey, &nested}) {
            ASSERT_TRUE(utils->writeValueMapToFile(*map, tmp / "c.plist"));
            // The first eight bytes tell which form was written; the comparison after this would
            // pass for either one.
            EXPECT_EQ(readText(tmp / "c.plist").substr(0, 8), "bplist00");
            EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "c.plist")), canon(*map));
        }
        const ValueVector list = vec({Value(1), Value(c.text), Value(2.5), Value(true)});
        ASSERT_TRUE(utils->writeValueVectorToFile(list, tmp / "v.plist"));
        EXPECT_EQ(canon(Value(utils->getValueVectorFromFile(tmp / "v.plist"))), canon(Value(list)));
    }
    // What the binary form cannot hold either is still refused, the file kept.
    const std::string before = readText(tmp / "c.plist");
    // The NUL rules out XML and the integer keys rule out the binary form, so the write has to
    // fail, and the file left by the last round of the loop has to keep its bytes.
    ValueMap none = old;
    none["s"] = Value(std::string(1, '\0'));
    none["z"] = Value(ValueMapIntKey{{1, Value(1)}});
    LogCapture log;
    EXPECT_FALSE(utils->writeValueMapToFile(none, tmp / "c.plist"));
    EXPECT_TRUE(log.contains("integer keys")) << log.last();
    EXPECT_EQ(readText(tmp / "c.plist"), before);

    ValueMap all = old;
    all["s"] = Value(std::string("a\0b", 3));
    all[std::string("a\0b", 3)] = Value(1);
    all["\x1b[0m"] = Value("\xC3\xA9\x01\xE4\xB8\xAD");
    all["n"] = Value(vec({Value(ValueMap{{"x", Value("\x1f")}})}));
    ASSERT_TRUE(utils->writeValueMapToFile(all, tmp / "all.plist"));
    if (!test::havePython()) GTEST_SKIP() << "python3 with plistlib is needed";
    EXPECT_TRUE(test::runPython(tmp, kCheckBinaryControlText, {tmp / "all.plist"}));
}

const char kCheckControlText[] = R"PY(
import plistlib, sys

with open(sys.argv[1], "rb") as f:
    got = plistlib.load(f)
expected = {
    "tab\t": "a\tb", "lf\n": "a\nb", "cr\r": "a\rb", "crlf": "\r\n", "del\x7f": "\x7f",
    "c1": "\u0085\u009f", "references": "&#0; &#x1;", "cdata": "]]>", "high": "\ufffd\U0010ffff",
}
if got != expected:
    print("plistlib read", repr(got))
    sys.exit(1)
)PY";

TEST_F(PlistTest, TextXmlCanHoldReadsBackEqualHereAndInAnIndependentReader) {
    // Each entry sits at an edge of what XML 1.0 allows: tab, line feed and carriage return are
    // the only control characters below 0x20, and U+FFFD and U+10FFFF end the last two character
    // ranges. "references" and "cdata" need their & and > escaped, or a strict parser would reject
    // them.
    ValueMap m;
    m["tab\t"] = Value("a\tb");
    m["lf\n"] = Value("a\nb");
    m["cr\r"] = Value("a\rb");
    m["crlf"] = Value("\r\n");
    m["del\x7f"] = Value("\x7f");
    m["c1"] = Value("\xC2\x85\xC2\x9F");
    m["references"] = Value("&#0; &#x1;");
    m["cdata"] = Value("]]>");
    m["high"] = Value("\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
    ASSERT_TRUE(utils->writeToFile(m, tmp / "t.plist"));
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "t.plist")), canon(m));
    if (!test::havePython()) GTEST_SKIP() << "python3 with plistlib is needed";
    EXPECT_TRUE(test::runPython(tmp, kCheckControlText, {tmp / "t.plist"}));
}

// -------------------------------------------------------------- bad input

TEST_F(PlistTest, MalformedXmlGivesAnEmptyMapAndALogLine) {
    // Text that is no XML, a missing or second root, a key without a value, a value without a key,
    // bad numbers, unknown or misplaced elements and an unclosed one. A single defect empties the
    // whole result, not just the entry it sits in.
    const char* cases[] = {
        "not xml at all",
        "<plist>",
        "<plist></plist>",
        "<plist><dict/><dict/></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><integer>1</integer></dict></plist>",
        "<plist><dict><key>a</key><key>b</key></dict></plist>",
        "<plist><dict><key>a</key><integer>abc</integer></dict></plist>",
        "<plist><dict><key>a</key><integer></integer></dict></plist>",
        "<plist><dict><key>a</key><real>1.5x</real></dict></plist>",
        "<plist><dict><key>a</key><foo/></dict></plist>",
        "<plist><dict><key>a</key><string>x<b/></string></dict></plist>",
        "<plist><dict><key>a</key><string>unclosed</dict></plist>",
    };
    for (const char* text : cases) {
        // A new capture for each text, so a line logged for an earlier one cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_TRUE(mapFromText(text).empty()) << text;
        EXPECT_FALSE(log.empty()) << text;
    }
    LogCapture log;
    // The null pointer comes with a length of 10, so testing the length alone would not be enough
    // to turn it down.
    EXPECT_TRUE(utils->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(utils->getValueMapFromData("<plist/>", -1).empty());
    EXPECT_TRUE(utils->getValueMapFromData("", 0).empty());
    EXPECT_TRUE(mapFromText("<plist><array><integer>1</integer></array></plist>").empty());
    EXPECT_TRUE(log.contains("root is not a dictionary"));
}

// Builds depth arrays one inside the other, with the optional wrapper around them: depth 2 gives
// two opening tags followed by two closing ones.
std::string nestedArrays(int depth, const std::string& wrapOpen = "", const std::string& wrapClose = "") {
    std::string text = "<plist>" + wrapOpen;
    for (int i = 0; i < depth; ++i) text += "<array>";
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text + wrapClose + "</plist>";
}

TEST_F(PlistTest, NestingIsCappedTheSameForReadingAndWriting) {
    const int limit = PlistReader::kMaxNestingDepth;
    Value innermost(vec({Value(7)}));
    // innermost starts as one array and gains limit - 2 more, which makes limit - 1; with the map
    // around them the depth is exactly limit. For a limit of 4: two rounds, [[[7]]], and the map
    // as the fourth level.
    for (int i = 1; i < limit - 1; ++i) innermost = Value(vec({innermost}));
    ValueMap atLimit;  // the map and limit - 1 arrays
    atLimit["a"] = innermost;
    ASSERT_TRUE(utils->writeValueMapToFile(atLimit, tmp / "deep.plist"));
    EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "deep.plist")), canon(atLimit));

    ValueMap tooDeep;
    // One more array makes limit + 1 levels. The depth is refused on writing, so no file appears
    // that the reader would turn down.
    tooDeep["a"] = Value(vec({innermost}));
    LogCapture log;
    EXPECT_FALSE(utils->writeValueMapToFile(tooDeep, tmp / "deeper.plist"));
    EXPECT_TRUE(log.contains("nested deeper than"));
    EXPECT_FALSE(test::fileExists(tmp / "deeper.plist"));

    // The wrapping dictionary counts as a level, hence limit - 1 arrays pass and limit arrays do
    // not. Its key also makes a successful parse non-empty, which is what lets empty() stand for
    // refusal.
    const std::string open = "<dict><key>a</key>";
    const std::string close = "</dict>";
    EXPECT_FALSE(mapFromText(nestedArrays(limit - 1, open, close)).empty());
    EXPECT_TRUE(mapFromText(nestedArrays(limit, open, close)).empty());
    EXPECT_TRUE(mapFromText(nestedArrays(200000, open, close)).empty());
}

// ------------------------------------------------------ binary, hand-built

std::string bigEndian(uint64_t value, int width) {
    std::string out;
    // High byte first: 300 in 2 bytes is 01 2C. Shifting a 64-bit value by 64 or more is
    // undefined, so places from the ninth byte up are written as zero.
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>(i >= 8 ? 0 : (value >> (8 * i)) & 0xFF);
    return out;
}

std::string intObject(uint64_t value, int widthLog2 = 0) {
    // The low half of the marker is the exponent of the width, not the width itself:
    // intObject(300, 1) is 11 01 2C, with two bytes of payload.
    return std::string(1, static_cast<char>(0x10 | widthLog2)) + bigEndian(value, 1 << widthLog2);
}

std::string marker(int kind, size_t count) {
    // The low four bits hold counts up to 14. The value 15 says that an integer object with the
    // real count follows: 20 characters of ASCII start with 5F 13 and then the 20 in eight bytes.
    if (count < 15) return std::string(1, static_cast<char>(kind | static_cast<int>(count)));
    return std::string(1, static_cast<char>(kind | 0x0F)) + intObject(count, 3);
}

std::string asciiObject(const std::string& text) {
    return marker(0x50, text.size()) + text;
}

// References are one byte each, in step with the default refSize of 1, so objects past index 255
// cannot be addressed. count is separate from refs.size() because a dictionary has two references
// per entry.
std::string refsObject(int kind, const std::vector<uint64_t>& refs, size_t count) {
    std::string out = marker(kind, count);
    for (uint64_t ref : refs) out += static_cast<char>(ref);
    return out;
}

std::string arrayObject(const std::vector<uint64_t>& refs) {
    return refsObject(0xA0, refs, refs.size());
}

std::string dictObject(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& values) {
    // The keys come first, then the values in the same order: keys {1, 2} and values {3, 4} give
    // D2 01 02 03 04. The two vectors must have the same length, as the marker counts pairs.
    std::vector<uint64_t> refs = keys;
    refs.insert(refs.end(), values.begin(), values.end());
    return refsObject(0xD0, refs, keys.size());
}

// Describes a valid file by default; a test overrides fields, in this order, to make the trailer
// disagree with the rest. refSize changes only the byte in the trailer, while refsObject goes on
// writing one-byte references.
struct Trailer {
    int offsetSize = 1;
    int refSize = 1;
    uint64_t objectCount = 0;  // 0: the real count
    uint64_t top = 0;
    int64_t tableShift = 0;
};

std::string binaryPlist(const std::vector<std::string>& objects, Trailer trailer = {}) {
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto& object : objects) {
        // The position is taken before the object is added, so the first offset is 8, right after
        // the header. With offsets of one byte the last object has to start at 255 or earlier.
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) out += bigEndian(offset, trailer.offsetSize);
    // The trailer is 32 bytes: six zeros, two sizes, then three numbers of eight bytes. A reader
    // finds it by counting from the end of the file.
    out += std::string(6, '\0');
    out += static_cast<char>(trailer.offsetSize);
    out += static_cast<char>(trailer.refSize);
    out += bigEndian(trailer.objectCount ? trailer.objectCount : objects.size(), 8);
    out += bigEndian(trailer.top, 8);
    // A negative shift wraps when made unsigned, and the addition wraps back: a table at 25 with a
    // shift of -20 is announced at 5.
    out += bigEndian(table + static_cast<uint64_t>(trailer.tableShift), 8);
    return out;
}

// {"a": 1, "b": [true, "x"]}
std::vector<std::string> sampleObjects() {
    // References are positions in this list: the dictionary at 0 takes its keys from 1 and 2 and
    // its values from 3 and 4, and the array at 4 holds 5 and 6. The byte 09 is true. Later tests
    // count on these seven objects.
    return {dictObject({1, 2}, {3, 4}), asciiObject("a"),       asciiObject("b"), intObject(1),
            arrayObject({5, 6}),        std::string(1, '\x09'), asciiObject("x")};
}

bool parseBinary(const std::string& bytes, Value& root) {
    return BinaryPlistReader::parse(bytes.data(), bytes.size(), root);
}

TEST_F(PlistTest, BinaryReaderDecodesEveryScalarKind) {
    Value root;
    ASSERT_TRUE(parseBinary(binaryPlist(sampleObjects()), root));
    EXPECT_EQ(canon(root), "{'a'=I1,'b'=[true,S'x',],}");

    std::string float32 = "\x22" + bigEndian(0x3FC00000, 4);          // 1.5f
    std::string float64 = "\x23" + bigEndian(0x3FE0000000000000, 8);  // 0.5
    std::string wide = "\x14" + bigEndian(0, 8) + bigEndian(0x100000005ULL, 8);
    // The count is in 16-bit units, not bytes: a surrogate pair for U+1F600, a lone high surrogate
    // that is expected to become U+FFFD, and z.
    std::string utf16 = marker(0x60, 4) + bigEndian(0xD83DDE00, 4) + bigEndian(0xD800, 2) + bigEndian('z', 2);
    std::string date = "\x33" + bigEndian(0, 8);
    std::string data = marker(0x40, 3) + "abc";
    std::string uid = std::string("\x80\x07", 2);
    std::string set = refsObject(0xC0, {1}, 1);
    // The root array lists objects 1 to 11 in order. Date, data, UID and set read as none without
    // failing the file; eight bytes of FF are signed and give -1.
    const std::vector<std::string> objects = {arrayObject({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                                              float32,
                                              float64,
                                              wide,
                                              utf16,
                                              date,
                                              data,
                                              uid,
                                              set,
                                              intObject(0xFFFFFFFFFFFFFFFFULL, 3),
                                              std::string(1, '\x08'),
                                              intObject(300, 1)};
    ASSERT_TRUE(parseBinary(binaryPlist(objects), root));
    EXPECT_EQ(canon(root),
              "[F1.5,D0.5,D4294967301,S'\xF0\x9F\x98\x80\xEF\xBF\xBDz',N,N,N,N,I-1,false,I300,]");
}

TEST_F(PlistTest, BinaryReaderSurvivesEveryTruncationAndByteFlip) {
    const std::string good = binaryPlist(sampleObjects());
    LogCapture log;
    // The trailer is located from the end, so a cut moves it onto other bytes. Each of the 64
    // prefixes, the empty one included, must give an empty map.
    for (size_t length = 0; length < good.size(); ++length) {
        const std::string cut = good.substr(0, length);
        EXPECT_TRUE(utils->getValueMapFromData(cut.data(), static_cast<int>(cut.size())).empty()) << length;
    }
    int parsed = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // Each byte is replaced in turn by six values, 384 files in all, some of them equal to the
        // original. What matters first is that the reader comes back from each one.
        for (unsigned char flip : {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(flip);
            parsed += utils->getValueMapFromData(bad.data(), static_cast<int>(bad.size())).empty() ? 0 : 1;
        }
    }
    EXPECT_GT(parsed, 0);  // harmless flips (in string bytes, say) still parse
}

TEST_F(PlistTest, BinaryReaderRejectsBadTrailersAndReferences) {
    const auto objects = sampleObjects();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The numbers in braces are the Trailer fields: offset size, reference size, object count, top
    // and table shift. The sample has objects 0 to 6, so top 7 is the first index out of range; a
    // shift of -20 puts the table inside the 8-byte header.
    std::vector<Case> cases = {
        {"offset size 0", binaryPlist(objects, {0, 1, 0, 0, 0})},
        {"offset size 9", binaryPlist(objects, {9, 1, 0, 0, 0})},
        {"ref size 0", binaryPlist(objects, {1, 0, 0, 0, 0})},
        {"huge object count", binaryPlist(objects, {1, 1, uint64_t(1) << 62, 0, 0})},
        {"top out of range", binaryPlist(objects, {1, 1, 0, 7, 0})},
        {"table past the end", binaryPlist(objects, {1, 1, 0, 0, 1000})},
        {"table inside the header", binaryPlist(objects, {1, 1, 0, 0, -20})},
        {"reference out of range", binaryPlist({arrayObject({0, 9})})},
        {"self reference", binaryPlist({arrayObject({0})})},
        {"integer key", binaryPlist({dictObject({1}, {1}), intObject(3)})},
        {"huge count",
         binaryPlist({marker(0xA0, 0) + "", std::string("\xAF\x13", 2) + bigEndian(uint64_t(1) << 62, 8)},
                     {1, 1, 0, 1, 0})},
        {"string past the end", binaryPlist({std::string("\x5F\x12", 2) + bigEndian(100000, 4) + "abc"})},
        {"unknown marker", binaryPlist({std::string(1, '\x70')})},
    };
    std::string pastTable = binaryPlist(objects);
    // Counting back over the 32-byte trailer and seven one-byte offsets reaches the table's first
    // entry, the root's. F0 is 240, while the whole file has 64 bytes.
    pastTable[pastTable.size() - 32 - 7] = static_cast<char>(0xF0);  // an offset beyond the objects
    cases.push_back({"offset past the objects", pastTable});

    for (const auto& c : cases) {
        LogCapture log;
        Value root;
        EXPECT_FALSE(parseBinary(c.bytes, root)) << c.what;
        EXPECT_TRUE(root.isNull()) << c.what;
        EXPECT_FALSE(log.empty()) << c.what;
    }
}

TEST_F(PlistTest, SharedObjectsCannotExpandWithoutBound) {
    // Object i is [i+1, i+1]: 60 levels describe 2^60 leaves in a few bytes.
    std::vector<std::string> objects;
    // Object 59 points twice at the leaf, object 60. A reader that expands each reference would
    // visit it 2^60 times, so it has to give up once the result outgrows the file by far.
    for (uint64_t i = 0; i < 60; ++i) objects.push_back(arrayObject({i + 1, i + 1}));
    objects.push_back(asciiObject("leaf"));
    LogCapture log;
    Value root;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(parseBinary(binaryPlist(objects), root));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(log.contains("far larger than the file"));

    // Modest sharing, as real writers produce for repeated strings, is fine.
    std::vector<std::string> shared = {arrayObject({1, 1, 1, 1}), asciiObject("same")};
    EXPECT_TRUE(parseBinary(binaryPlist(shared), root));
    EXPECT_EQ(canon(root), "[S'same',S'same',S'same',S'same',]");
}

TEST_F(PlistTest, BinaryNestingIsCapped) {
    const int limit = PlistReader::kMaxNestingDepth;
    auto chain = [](int depth) {
        std::vector<std::string> objects;
        // Each array holds only the next one and the last is empty, so chain(3) is [[[]]]: depth
        // counts containers, as in the XML test.
        for (int i = 0; i < depth - 1; ++i) objects.push_back(arrayObject({static_cast<uint64_t>(i + 1)}));
        objects.push_back(arrayObject({}));
        return binaryPlist(objects);
    };
    Value root;
    EXPECT_TRUE(parseBinary(chain(limit), root));
    LogCapture log;
    EXPECT_FALSE(parseBinary(chain(limit + 1), root));
    EXPECT_TRUE(log.contains("nested too deeply"));
}

// --------------------------------------------------------------- integers

struct IntegerCase {
    const char* python;  // the number as Python writes it
    // What the engine should hold: an int when the number fits 32 bits signed, otherwise the
    // nearest double.
    Value expected;
};

// Python's plistlib writes binary integers in 1, 2 or 4 bytes unsigned, 8
// bytes signed (every negative one) and 16 bytes past INT64_MAX.
std::vector<IntegerCase> integerCases() {
    return {
        {"0", Value(0)},
        {"255", Value(255)},
        {"256", Value(256)},
        {"65536", Value(65536)},
        {"-1", Value(-1)},
        {"2**31 - 1", Value(INT32_MAX)},
        {"-2**31", Value(INT32_MIN)},
        {"2**31", Value(2147483648.0)},
        {"-2**31 - 1", Value(-2147483649.0)},
        {"2**32 - 1", Value(4294967295.0)},
        {"2**32 + 1", Value(4294967297.0)},
        {"2**40", Value(1099511627776.0)},
        {"-2**40", Value(-1099511627776.0)},
        {"2**53 + 1", Value(9007199254740992.0)},  // the nearest double
        {"2**63 - 1", Value(static_cast<double>(INT64_MAX))},
        {"-2**63", Value(static_cast<double>(INT64_MIN))},
        {"2**63", Value(9223372036854775808.0)},
        {"2**64 - 1", Value(static_cast<double>(UINT64_MAX))},
    };
}

TEST_F(PlistTest, IntegersKeepTheirValueInsteadOfWrapping) {
    if (!test::havePython()) GTEST_SKIP() << "python3 with plistlib is needed";
    const std::vector<IntegerCase> cases = integerCases();
    // The script is built from the same cases, so both sides share one list. The binary form comes
    // last in its loop because data still holds that form when the two assertions look for the
    // 16-byte and the signed 8-byte integers.
    std::string script =
        "import plistlib, sys\n"
        "values = [";
    for (const auto& c : cases) script += std::string(c.python) + ", ";
    script +=
        "]\n"
        "d = {'%02d' % i: v for i, v in enumerate(values)}\n"
        "for fmt, name in ((plistlib.FMT_XML, 'xml'), (plistlib.FMT_BINARY, 'bin')):\n"
        "    data = plistlib.dumps(d, fmt=fmt, sort_keys=True)\n"
        "    open(sys.argv[1] + '/ints.' + name + '.plist', 'wb').write(data)\n"
        "    open(sys.argv[1] + '/ints.' + name + '.list', 'wb').write(plistlib.dumps(values, fmt=fmt))\n"
        "# The binary file holds the wide forms this test is about.\n"
        "assert b'\\x14' + (2**64 - 1).to_bytes(16, 'big') in data\n"
        "assert b'\\x13' + (-2**40).to_bytes(8, 'big', signed=True) in data\n";
    ASSERT_TRUE(test::runPython(tmp, script, {tmp.path()}));

    ValueMap expectedMap;
    ValueVector expectedList;
    char key[24];
    for (size_t i = 0; i < cases.size(); ++i) {
        std::snprintf(key, sizeof(key), "%02zu", i);
        expectedMap[key] = cases[i].expected;
        expectedList.push_back(cases[i].expected);
    }
    for (const char* format : {"xml", "bin"}) {
        SCOPED_TRACE(format);
        const ValueMap map = utils->getValueMapFromFile(std::string("ints.") + format + ".plist");
        // A failed read gives an empty map; stopping here keeps at() from being asked for keys
        // that are not there.
        ASSERT_EQ(map.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            std::snprintf(key, sizeof(key), "%02zu", i);
            EXPECT_EQ(canon(map.at(key)), canon(cases[i].expected)) << cases[i].python;
        }
        EXPECT_EQ(canon(utils->getValueVectorFromFile(std::string("ints.") + format + ".list")),
                  canon(expectedList));
    }
}

// Forms Python does not write: hexadecimal text, and 16-byte integers that
// are negative or need more than 64 bits.
TEST_F(PlistTest, IntegersPythonDoesNotWriteKeepTheirValueToo) {
    // Hexadecimal text follows the same rule as decimal: 0xFFFFFFFF is past an int and becomes a
    // double, not -1, while -0x80000000 just fits as INT32_MIN. -0 is the integer 0, with no sign
    // kept.
    const ValueMap parsed = mapFromText(
        "<plist><dict><key>a</key><integer>0xFFFFFFFF</integer><key>b</key><integer>-0x80000000</integer>"
        "<key>c</key><integer>0x7FFFFFFFFFFFFFFF</integer><key>d</key><integer>-9223372036854775808</integer>"
        "<key>e</key><integer>18446744073709551615</integer><key>f</key><integer>-0</integer></dict></"
        "plist>");
    EXPECT_EQ(canon(parsed), canon(ValueMap{{"a", Value(4294967295.0)},
                                            {"b", Value(INT32_MIN)},
                                            {"c", Value(static_cast<double>(INT64_MAX))},
                                            {"d", Value(static_cast<double>(INT64_MIN))},
                                            {"e", Value(static_cast<double>(UINT64_MAX))},
                                            {"f", Value(0)}}));

    // Two's complement over 16 bytes, high half first. With all ones above, the value is low -
    // 2^64: a low half of 2^64 - 5 gives -5 and a low half of 0 gives -2^64. A 1 at bit 36 of the
    // high half is 2^(64 + 36).
    auto wide = [](uint64_t high, uint64_t low) { return "\x14" + bigEndian(high, 8) + bigEndian(low, 8); };
    const std::vector<std::string> objects = {
        arrayObject({1, 2, 3, 4, 5, 6}),
        wide(~uint64_t(0), ~uint64_t(0) - 4),   // -5
        wide(~uint64_t(0), uint64_t(1) << 63),  // INT64_MIN
        wide(~uint64_t(0), 0),                  // -2^64
        wide(uint64_t(1) << 36, 0),             // 2^100
        wide(0, 7),
        intObject(0x80000000u, 2),  // 4 bytes are unsigned
    };
    Value root;
    ASSERT_TRUE(parseBinary(binaryPlist(objects), root));
    EXPECT_EQ(canon(root),
              canon(vec({Value(-5), Value(static_cast<double>(INT64_MIN)), Value(-18446744073709551616.0),
                         Value(1267650600228229401496703205376.0), Value(7), Value(2147483648.0)})));
}

// ------------------------------------------------- what a game saves, kept

struct SavedCase {
    const char* name;
    ValueMap map;
};

std::vector<SavedCase> savedCases() {
    const std::string nul("a\0b", 3);
    // Keys and values that a format or a reader could treat specially: digits as keys, an empty
    // key, markup inside a text, the largest and the smallest positive double. Cases with a NUL
    // have to take the binary form. The sign of a zero counts, as canon tells -0 from 0.
    return {
        {"keys named like indices",
         ValueMap{{"1", Value(3)}, {"2", Value(2)}, {"10", Value(1)}, {"best", Value(7)}}},
        {"keys objects use", ValueMap{{"length", Value(4)},
                                      {"__proto__", Value("p")},
                                      {"constructor", Value(true)},
                                      {"toString", Value(ValueMap{{"0", Value(0)}})},
                                      {"", Value("the empty key")}}},
        {"texts with NULs and controls",
         ValueMap{{nul, Value(nul)}, {"bell", Value("\a\x1f")}, {"only", Value(std::string(1, '\0'))}}},
        {"texts at the edges", ValueMap{{"empty", Value("")},
                                        {"blank", Value(" \t\n")},
                                        {"cr", Value("a\r\nb\r")},
                                        {"markup", Value("<![CDATA[x]]>&amp;")},
                                        {"emoji", Value("\xF0\x9F\x98\x80\xE4\xB8\xAD")}}},
        {"numbers at the edges", ValueMap{{"max", Value(1.7976931348623157e308)},
                                          {"min", Value(5e-324)},
                                          {"negzero", Value(-0.0)},
                                          {"inf", Value(std::numeric_limits<double>::infinity())},
                                          {"-inf", Value(-std::numeric_limits<double>::infinity())},
                                          {"third", Value(1.0 / 3.0)},
                                          {"int", Value(INT32_MIN)}}},
        {"nested",
         ValueMap{{"levels", Value(ValueVector{Value(ValueMap{{"1", Value(3)}}), Value(ValueVector()),
                                               Value(ValueMap()), Value(nul)})}}},
    };
}

// Every case written by each writer, read back from the file by the
// matching reader: equal, key for key and bit for bit.
TEST_F(PlistTest, WhatAGameSavesReadsBackEqualThroughEveryWriter) {
    for (const SavedCase& c : savedCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(utils->writeToFile(c.map, tmp / "map.plist"));
        EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "map.plist")), canon(c.map));
        ASSERT_TRUE(utils->writeValueMapToFile(c.map, tmp / "map2.plist"));
        EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "map2.plist")), canon(c.map));
        const ValueVector list{Value(c.map), Value(c.map)};
        ASSERT_TRUE(utils->writeValueVectorToFile(list, tmp / "list.plist"));
        EXPECT_EQ(canon(utils->getValueVectorFromFile(tmp / "list.plist")), canon(list));
    }
}

// Files earlier writers made: a raw NUL inside a text (which XML cannot
// carry), and numbers past the double and 64-bit ranges. They read as far
// as they can: the rest of the file is never lost for one value.
TEST_F(PlistTest, OldFilesWithRawNulsOrNumbersPastRangeStillRead) {
    // The body goes between these by plain concatenation, so its NULs reach the file as raw bytes.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::string foot = "</dict>\n</plist>\n";
    const double inf = std::numeric_limits<double>::infinity();
    // Reals past the range become infinity or a zero with the sign kept: 1e400 gives inf and
    // -0.000001e-320 gives -0. Integers past 64 bits become the nearest double, so
    // 99999999999999999999 reads as 1e20. Texts with NULs need explicit lengths on the expected
    // side.
    const struct {
        const char* name;
        std::string body;
        ValueMap expected;
    } cases[] = {
        {"a NUL inside a text",
         "<key>name</key><string>a" + std::string(1, '\0') + "b</string><key>level</key><integer>7</integer>",
         ValueMap{{"name", Value(std::string("a\0b", 3))}, {"level", Value(7)}}},
        {"a NUL inside a key",
         "<key>k" + std::string(1, '\0') + "</key><true/><key>level</key><integer>7</integer>",
         ValueMap{{std::string("k\0", 2), Value(true)}, {"level", Value(7)}}},
        {"NULs beside control character references",
         "<key>s</key><string>&#1;" + std::string(2, '\0') +
             "&#x2;\x03</string><key>level</key><integer>7</integer>",
         ValueMap{{"s", Value(std::string("\x01\0\0\x02\x03", 5))}, {"level", Value(7)}}},
        {"a NUL between elements", "<key>level</key>" + std::string(1, '\0') + "<integer>7</integer>",
         ValueMap{{"level", Value(7)}}},
        {"reals past the double range",
         "<key>big</key><real>1e400</real><key>neg</key><real>-1.5E+999</real><key>tiny</key><real>1e-400</"
         "real>"
         "<key>negtiny</key><real>-0.000001e-320</real><key>long</key><real>" +
             std::string(400, '9') + ".5</real><key>level</key><integer>7</integer>",
         ValueMap{{"big", Value(inf)},
                  {"neg", Value(-inf)},
                  {"tiny", Value(0.0)},
                  {"negtiny", Value(-0.0)},
                  {"long", Value(inf)},
                  {"level", Value(7)}}},
        {"integers past 64 bits",
         "<key>a</key><integer>99999999999999999999</integer><key>b</key><integer>-9223372036854775809</"
         "integer>"
         "<key>c</key><integer>0x10000000000000000</integer><key>level</key><integer>7</integer>",
         ValueMap{{"a", Value(1e20)},
                  {"b", Value(-9223372036854775809.0)},
                  {"c", Value(18446744073709551616.0)},
                  {"level", Value(7)}}},
    };
    // In each case level has to read 7, which shows that the parser got past the odd bytes or
    // numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(tmp / "old.plist", head + c.body + foot);
        LogCapture log;
        EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "old.plist")), canon(c.expected));
        // Saved again, the same values read back.
        ASSERT_TRUE(utils->writeToFile(c.expected, tmp / "again.plist"));
        EXPECT_EQ(canon(utils->getValueMapFromFile(tmp / "again.plist")), canon(c.expected));
    }
}

// A file holding every control character besides its NULs leaves the NULs
// out rather than take a character for one: the texts lose only the NULs.
TEST_F(PlistTest, ANulWithoutAStandInIsLeftOutOfTheText) {
    std::string controls;
    // Values 1 to 31 without tab, line feed and carriage return, the three that XML allows: 28
    // characters, each present once in the text.
    for (char c = 1; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') controls += c;
    }
    LogCapture log;
    // The NUL sits between the controls and z. The expected text has z right after the controls,
    // level still reads 7, and the log has to tell of the loss.
    const ValueMap map = mapFromText("<plist><dict><key>s</key><string>" + controls + std::string(1, '\0') +
                                     "z</string><key>level</key><integer>7</integer></dict></plist>");
    EXPECT_EQ(canon(map), canon(ValueMap{{"s", Value(controls + "z")}, {"level", Value(7)}}));
    EXPECT_TRUE(log.contains("left out of the texts"));
}

}  // namespace
}  // namespace lark

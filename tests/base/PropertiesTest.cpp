/*
 * Pins down how material text becomes a tree of namespaces and properties, and how that tree is
 * searched, read and changed. The fixture writes each text to a temporary file and reads it
 * through the installed loader; propertiesOf and childrenOf then flatten one node into strings to
 * compare in order. Both work on the node's own cursors, as do the getters without a name, so
 * calls on one node affect each other. The later tests cover inheritance and its limits, where
 * either a single link is skipped with a log line or the whole file is refused with null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/Properties.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"
#include "lark/platform/FileUtilsLoader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedFileLoader.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = Properties::ValueKind;
using test::LogCapture;
using test::ScopedFileLoader;
using test::TempDir;

// Members are destroyed in reverse order, so _installedLoader goes before the _fileLoader it
// points to. A test may install another loader on top for its own scope.
class PropertiesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // directory to write to.
    void SetUp() override { ASSERT_FALSE(_dir.path().empty()); }

    // Writes the text as a file and reads it, with an optional "#path".
    std::unique_ptr<Properties> load(const std::string& text, const std::string& path = "") {
        // The counter gives each call a new file, test0.material, test1.material and so on, so one
        // test can load several texts. The path is added to the URL and not to the name on disk:
        // "#m1/t1" asks for t1 inside m1. The result is null when the file is refused or the path
        // finds nothing.
        const std::string file = _dir.write("test" + std::to_string(_files++) + ".material", text);
        return std::unique_ptr<Properties>(
            Properties::createNonRefCounted(path.empty() ? file : file + path));
    }

    // An empty tree to try values on.
    std::unique_ptr<Properties> empty() { return load(""); }

    TempDir _dir;
    int _files = 0;
    // Files are read as the running engine reads them: through the file
    // utilities.
    FileUtilsLoader _fileLoader;
    ScopedFileLoader _installedLoader{&_fileLoader};
};

// "name=value" for each property, in order.
std::vector<std::string> propertiesOf(Properties* properties) {
    // Rewinding before and after makes the listing start at the first property and leaves none
    // current, so a position the caller had is lost. getString() without a name reads the property
    // the cursor is on. It gives null for a variable that cannot be resolved, so list only nodes
    // whose values resolve.
    std::vector<std::string> entries;
    properties->rewind();
    while (const char* name = properties->getNextProperty()) {
        entries.push_back(std::string(name) + "=" + properties->getString());
    }
    properties->rewind();
    return entries;
}

// "namespace:id" for each child, in order.
std::vector<std::string> childrenOf(Properties* properties) {
    // rewind resets both cursors, so listing the children also drops the current property.
    std::vector<std::string> entries;
    properties->rewind();
    while (Properties* child = properties->getNextNamespace()) {
        entries.push_back(std::string(child->getNamespace()) + ":" + child->getId());
    }
    properties->rewind();
    return entries;
}

// ---------------------------------------------------------------------------
// Files and URLs

TEST_F(PropertiesTest, OpeningBraceOnItsOwnLineGivesTheSameTree) {
    for (const char* text : {"material m1\n{\n}\n", "material m1 {\n}\n"}) {
        SCOPED_TRACE(text);
        auto root = load(text);
        ASSERT_NE(root, nullptr);
        // The root stands for the file itself and has neither name nor id; the blocks of the text
        // are its children.
        EXPECT_STREQ(root->getNamespace(), "");
        EXPECT_STREQ(root->getId(), "");
        ASSERT_THAT(childrenOf(root.get()), ElementsAre("material:m1"));
        Properties* material = root->getNamespace("m1");
        ASSERT_NE(material, nullptr);
        EXPECT_THAT(propertiesOf(material), IsEmpty());
        EXPECT_THAT(childrenOf(material), IsEmpty());
    }
}

TEST_F(PropertiesTest, EmptyUrlGivesNullAndMissingOrEmptyFileGivesAnEmptyTree) {
    EXPECT_EQ(Properties::createNonRefCounted(""), nullptr);

    // A missing file reads as a tree with nothing in it, not as a failure. Asking for a path in it
    // as well does give null, as at the end of this test, because the empty tree has no m1.
    std::unique_ptr<Properties> missing(Properties::createNonRefCounted(_dir.path() + "/missing.material"));
    ASSERT_NE(missing, nullptr);
    EXPECT_THAT(propertiesOf(missing.get()), IsEmpty());
    EXPECT_THAT(childrenOf(missing.get()), IsEmpty());

    auto blank = load("");
    ASSERT_NE(blank, nullptr);
    EXPECT_THAT(childrenOf(blank.get()), IsEmpty());

    EXPECT_EQ(Properties::createNonRefCounted(_dir.path() + "/missing.material#m1"), nullptr);
}

// A file loader that hands out one text for every name and records the
// names it was asked for.
class TextLoader : public FileLoader {
public:
    explicit TextLoader(std::string text) : _text(std::move(text)) {}

    // The name does not affect the result, so content that comes back for a file that exists
    // nowhere must have come from here.
    Data getDataFromFile(const std::string& filename) override {
        requested.push_back(filename);
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(_text.data()), static_cast<int64_t>(_text.size()));
        return data;
    }
    ValueMap getValueMapFromFile(const std::string&) override { return ValueMap(); }

    std::vector<std::string> requested;

private:
    std::string _text;
};

TEST_F(PropertiesTest, FilesAreReadThroughTheInstalledLoader) {
    TextLoader loader("material m1\n{\n    shininess = 8\n}\n");
    // Declared after the loader, so it is taken down before the loader it points to is destroyed.
    ScopedFileLoader installed(&loader);
    std::unique_ptr<Properties> root(Properties::createNonRefCounted("virtual.material#m1"));
    ASSERT_NE(root, nullptr);
    // The loader is asked for the name without "#m1"; the path only picks a namespace from what
    // was read.
    EXPECT_THAT(loader.requested, ElementsAre("virtual.material"));
    EXPECT_THAT(propertiesOf(root.get()), ElementsAre("shininess=8"));
}

TEST_F(PropertiesTest, WithoutALoaderEveryFileReadsAsMissing) {
    // The file really is on disk, so the empty tree below comes from the absent loader and not
    // from a wrong name.
    const std::string file = _dir.write("present.material", "material m1\n{\n    shininess = 8\n}\n");
    ScopedFileLoader none(nullptr);
    LogCapture logs;
    std::unique_ptr<Properties> root(Properties::createNonRefCounted(file));
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(propertiesOf(root.get()), IsEmpty());
    EXPECT_THAT(childrenOf(root.get()), IsEmpty());
    EXPECT_TRUE(logs.contains("no file loader is installed"));
    EXPECT_EQ(Properties::createNonRefCounted(file + "#m1"), nullptr);
}

TEST_F(PropertiesTest, NamespacePathGivesACloneWithoutVariables) {
    const std::string text =
        "${tint} = red\n"
        "material m1 {\n"
        "    technique t0 {\n"
        "    }\n"
        "    technique t1 {\n"
        "        colour = ${tint}\n"
        "        pass p {\n"
        "        }\n"
        "    }\n"
        "}\n";
    auto root = load(text);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getNamespace("t1")->getString("colour"), "red");

    // The path goes one segment at a time: m1 among the top blocks, then t1 inside it. The result
    // is a copy cut loose from the root, where ${tint} was defined. So colour, which reads "red"
    // in the full tree, resolves to nothing here and gives null or the caller's default.
    auto technique = load(text, "#m1/t1");
    ASSERT_NE(technique, nullptr);
    EXPECT_STREQ(technique->getNamespace(), "technique");
    EXPECT_STREQ(technique->getId(), "t1");
    EXPECT_EQ(technique->getString("colour"), nullptr);
    EXPECT_STREQ(technique->getString("colour", "fallback"), "fallback");
    EXPECT_THAT(childrenOf(technique.get()), ElementsAre("pass:p"));

    EXPECT_EQ(load(text, "#m1/t9"), nullptr);
    EXPECT_EQ(load(text, "#t1"), nullptr);  // only the first segment is matched at the top
    // An empty segment is not skipped, so this is not another spelling of "#m1/t1".
    EXPECT_EQ(load(text, "#m1//t1"), nullptr);

    // "file#" names the first top-level namespace without an id.
    auto anonymous = load("material m1 {\n}\nmaterial\n{\nk = v\n}\n", "#");
    ASSERT_NE(anonymous, nullptr);
    EXPECT_STREQ(anonymous->getString("k"), "v");
}

// ---------------------------------------------------------------------------
// Lines

TEST_F(PropertiesTest, PropertyValuesKeepEverythingAfterTheFirstEquals) {
    // The first "=" splits a line, so "a = b = c" gives the name a and the value "b = c". Blanks
    // around name and value go, those inside stay. Signs before the name are passed over, which
    // turns "==lead = x" into lead. The blank at the end of "blank = " matters: it makes an empty
    // value, whereas "a =" with nothing behind it is a broken line, as the next test shows.
    auto root = load(
        "a = b = c\n"
        "q = \"x\"\n"
        "c = b // c\n"
        "  spaced   =   value with  spaces  \n"
        "==lead = x\n"
        "blank = \n"
        "a = second\n");
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(propertiesOf(root.get()),
                ElementsAre("a=b = c", "q=\"x\"", "c=b // c", "spaced=value with  spaces", "lead=x",
                            "blank=", "a=second"));
    // Look-ups by name find the first of equal names.
    EXPECT_STREQ(root->getString("a"), "b = c");
}

TEST_F(PropertiesTest, BrokenPropertyLineEndsItsNamespace) {
    auto root = load(
        "outer o {\n"
        "    inner i {\n"
        "        k = 1\n"
        "        a =\n"
        "        m = 2\n"
        "    }\n"
        "    n = 3\n"
        "}\n"
        "z = 4\n");
    ASSERT_NE(root, nullptr);
    Properties* outer = root->getNamespace("o");
    ASSERT_NE(outer, nullptr);
    EXPECT_THAT(propertiesOf(outer->getNamespace("i")), ElementsAre("k=1"));
    // The rest of the broken block lands in the enclosing one, whose body
    // the broken block's "}" ends; the root then meets an unbalanced "}".
    EXPECT_THAT(propertiesOf(outer), ElementsAre("m=2"));
    // z = 4 stands after that unbalanced "}" and so is not read at all.
    EXPECT_THAT(propertiesOf(root.get()), ElementsAre("n=3"));
}

TEST_F(PropertiesTest, LinesWithoutEqualsAreNamespacesOrBareProperties) {
    // Without "=", a line is a namespace if a "{" stands on it or comes next, even after blank
    // lines. Otherwise the first word is a property's name and the second its value, and a ":
    // parent" part is lost. In "pass {}" the closing brace is taken as the id. Both "{}" blocks
    // end on their own line, so "tail value" still lands in the root, even with no newline after
    // it.
    auto root = load(
        "name value\n"
        "single\n"
        "with parent : dropped\n"
        "block b\n"
        "\n"
        "   {\n"
        "inside = 1\n"
        "}\n"
        "pass {}\n"
        "pass p1 {}\n"
        "tail value");
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(propertiesOf(root.get()), ElementsAre("name=value", "single=", "with=parent", "tail=value"));
    EXPECT_THAT(childrenOf(root.get()), ElementsAre("block:b", "pass:}", "pass:p1"));
    EXPECT_THAT(propertiesOf(root->getNamespace("b")), ElementsAre("inside=1"));
}

TEST_F(PropertiesTest, ParentIdIsTakenFromTheDeclaration) {
    auto root = load("technique t2 : t1 {\n}\ntechnique t1 {\n}\n");
    ASSERT_NE(root, nullptr);
    // The base after the colon is not part of the id, so the first block lists as "technique:t2".
    // It may also be declared later in the file than the block that names it.
    EXPECT_THAT(childrenOf(root.get()), ElementsAre("technique:t2", "technique:t1"));
}

TEST_F(PropertiesTest, CommentsAreWholeLinesOnly) {
    auto root = load(
        "// line comment = ignored\n"
        "/* note */\n"
        "a = 1\n"
        "b = 2 */\n"
        "c = 3\n"
        "/* block\n"
        "*/ d = 4\n"
        "e = 5\n"
        "f = 6 // kept\n");
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(propertiesOf(root.get()), ElementsAre("c=3", "e=5", "f=6 // kept"));
}

TEST_F(PropertiesTest, LongLinesAreReadInPiecesOf2047Bytes) {
    const std::string value(3000, 'x');
    auto root = load("k = " + value + "\nnext = 1\n");
    ASSERT_NE(root, nullptr);
    const std::vector<std::string> entries = propertiesOf(root.get());
    ASSERT_EQ(entries.size(), 3u);
    // Name, sign and two blanks take 4 of the first 2047 bytes, which leaves room for 2043 of the
    // 3000 x. The next piece holds the other 957.
    EXPECT_EQ(entries[0], "k=" + std::string(2047 - 4, 'x'));
    // The rest of the physical line is a line of its own: a bare property.
    EXPECT_EQ(entries[1], std::string(3000 - (2047 - 4), 'x') + "=");
    EXPECT_EQ(entries[2], "next=1");
}

TEST_F(PropertiesTest, EndOfTextClosesEveryOpenNamespace) {
    // The open comment swallows both "}" lines, so a and b are still open when the text ends.
    auto root = load("a {\nb {\nk = v\n/* open comment\n}\n}\n");
    ASSERT_NE(root, nullptr);
    // With true, the search goes by namespace name instead of id; these blocks have no id.
    Properties* a = root->getNamespace("a", true);
    ASSERT_NE(a, nullptr);
    EXPECT_THAT(propertiesOf(a->getNamespace("b", true)), ElementsAre("k=v"));
}

// ---------------------------------------------------------------------------
// Walking and searching

TEST_F(PropertiesTest, CursorsReturnNullOnceAfterTheLastElementThenStartOver) {
    auto root = load("x = 1\ny = 2\na {\n}\nb {\n}\n");
    ASSERT_NE(root, nullptr);
    // The two cursors are independent: running through the properties does not move the one for
    // namespaces. Since each starts over after its null, a loop that stops at null can be run
    // again without a rewind.
    EXPECT_STREQ(root->getNextProperty(), "x");
    EXPECT_STREQ(root->getNextProperty(), "y");
    EXPECT_EQ(root->getNextProperty(), nullptr);
    EXPECT_STREQ(root->getNextProperty(), "x");

    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "a");
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "b");
    EXPECT_EQ(root->getNextNamespace(), nullptr);
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "a");

    root->rewind();
    // After rewind no property is current, so the getters without a name report null and ABSENT.
    EXPECT_EQ(root->getString(), nullptr);
    EXPECT_EQ(root->getType(), Kind::ABSENT);
    EXPECT_STREQ(root->getNextNamespace()->getNamespace(), "a");
}

TEST_F(PropertiesTest, SetStringWithoutNameNeedsACurrentProperty) {
    auto root = load("x = 1\ny = 2\n");
    ASSERT_NE(root, nullptr);
    // No property is current yet, so there is nothing to set. Two steps later the cursor is on y,
    // which takes the 9. With a name the cursor does not matter: the null value empties x, and the
    // unknown z is appended.
    EXPECT_FALSE(root->setString(nullptr, "9"));
    root->getNextProperty();
    root->getNextProperty();
    EXPECT_TRUE(root->setString(nullptr, "9"));
    EXPECT_TRUE(root->setString("x", nullptr));
    EXPECT_TRUE(root->setString("z", "3"));
    EXPECT_THAT(propertiesOf(root.get()), ElementsAre("x=", "y=9", "z=3"));
}

TEST_F(PropertiesTest, TextsHandedOutSurviveLaterAppends) {
    auto root = empty();
    root->setString("first", "value");
    // This pointer is kept while 200 properties are added. Storage that moved its texts as it grew
    // could leave it dangling, so callers rely on the texts staying where they are.
    const char* value = root->getString("first");
    for (int i = 0; i < 200; ++i) {
        root->setString(("k" + std::to_string(i)).c_str(), "v");
    }
    EXPECT_STREQ(value, "value");
}

TEST_F(PropertiesTest, NamespaceSearchIsDepthFirstPreOrder) {
    auto root = load(
        "a x {\n"
        "    b y {\n"
        "        c target {\n"
        "        }\n"
        "    }\n"
        "}\n"
        "d target {\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    // The second argument switches from id to namespace name, the third says whether to look below
    // the direct children, which is the default. Pre-order goes down through x and y to c before
    // it reaches the sibling d; the shallow search sees only x and d.
    EXPECT_STREQ(root->getNamespace("target")->getNamespace(), "c");
    EXPECT_STREQ(root->getNamespace("target", false, false)->getNamespace(), "d");
    EXPECT_STREQ(root->getNamespace("c", true)->getId(), "target");
    EXPECT_EQ(root->getNamespace("c", true, false), nullptr);
    EXPECT_EQ(root->getNamespace(nullptr), nullptr);
}

TEST_F(PropertiesTest, ExistsSeesPropertiesOnly) {
    auto root = load("${v} = 1\nname = x\nblock {\n}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->exists("name"));
    // "${v} = 1" defines a variable, which is kept apart from the properties, so neither spelling
    // finds it here.
    EXPECT_FALSE(root->exists("v"));
    EXPECT_FALSE(root->exists("${v}"));
    EXPECT_FALSE(root->exists("block"));
    EXPECT_FALSE(root->exists(nullptr));
}

// ---------------------------------------------------------------------------
// Variables

TEST_F(PropertiesTest, VariablesAreSubstitutedWhenValuesAreRead) {
    auto root = load(
        "${w} = 4\n"
        "width = ${w}\n"
        "height = ${h}\n"
        "${h} = 8\n"
        "missing = ${nothing}\n"
        "partial = x${w}\n");
    ASSERT_NE(root, nullptr);
    // Substitution happens on reading and not on parsing, so height can use h although it is
    // defined a line later. A value is replaced only if the variable is all of it: "x${w}" stays
    // as written. An unknown variable counts as no value, which brings in the default, or null
    // without one.
    EXPECT_STREQ(root->getString("width"), "4");
    EXPECT_EQ(root->getType("width"), Kind::NUMBER);
    EXPECT_STREQ(root->getString("${w}"), "4");
    EXPECT_STREQ(root->getString("height"), "8");
    EXPECT_STREQ(root->getString("missing", "default"), "default");
    EXPECT_EQ(root->getString("missing"), nullptr);
    EXPECT_STREQ(root->getString("partial"), "x${w}");
    EXPECT_EQ(root->getInt("width"), 4);
}

TEST_F(PropertiesTest, ReadingFindsTheNearestVariableAndSettingChangesTheOutermost) {
    auto root = load(
        "${v} = root\n"
        "outer {\n"
        "    ${v} = outer\n"
        "    inner {\n"
        "        value = ${v}\n"
        "    }\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    Properties* outer = root->getNamespace("outer", true);
    Properties* inner = root->getNamespace("inner", true);
    ASSERT_NE(inner, nullptr);
    // The assignment inside "outer" changed the root's variable.
    EXPECT_STREQ(root->getVariable("v"), "outer");
    EXPECT_STREQ(inner->getString("value"), "outer");

    // setVariable follows the same rule as an assignment in the text: v exists at the root, so it
    // is changed there and not added to inner.
    inner->setVariable("v", "changed");
    EXPECT_STREQ(root->getVariable("v"), "changed");
    // No enclosing namespace has "own", so it is created on inner itself, with an empty text for
    // the null value. Look-ups go outwards from a namespace, so outer does not see it.
    inner->setVariable("own", nullptr);
    EXPECT_STREQ(inner->getVariable("own"), "");
    EXPECT_EQ(outer->getVariable("own"), nullptr);
    EXPECT_STREQ(outer->getVariable(nullptr, "d"), "d");
    EXPECT_STREQ(outer->getVariable("nothing", "d"), "d");
}

TEST_F(PropertiesTest, OverlongVariableNamesAreTakenLiterally) {
    // At 300 characters the name is too long for a variable. The first line then defines an
    // ordinary property whose name includes the "${" and "}", and the value that refers to it
    // comes back as written. The 255 characters below still work.
    const std::string longName(300, 'n');
    auto root = load("${" + longName + "} = 1\nv = ${" + longName + "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->exists(("${" + longName + "}").c_str()));
    EXPECT_EQ(root->getString("v"), "${" + longName + "}");

    const std::string fitting(255, 'f');
    auto fits = load("${" + fitting + "} = 2\nv = ${" + fitting + "}\n");
    EXPECT_STREQ(fits->getString("v"), "2");
}

// ---------------------------------------------------------------------------
// Value kinds and typed getters

TEST_F(PropertiesTest, ValueKindFollowsCommasAndTheNumberRule) {
    // The number of commas decides first: one, two, three or fifteen give VEC2, VEC3, VEC4 or
    // MAT4, while four give TEXT. Without a comma, a number is an optional minus, a digit, then
    // more digits with at most one point. That admits "5." but not ".5", "+1" or "1e5". An empty
    // value is still TEXT; ABSENT is for a name that is not there.
    const struct {
        const char* value;
        Kind kind;
    } cases[] = {
        {"1,2", Kind::VEC2},
        {"1, 2, 3", Kind::VEC3},
        {"1,2,3,4", Kind::VEC4},
        {"1,2,3,4,5", Kind::TEXT},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", Kind::MAT4},
        {"5", Kind::NUMBER},
        {"5.", Kind::NUMBER},
        {"-0.25", Kind::NUMBER},
        {".5", Kind::TEXT},
        {"+1", Kind::TEXT},
        {"1e5", Kind::TEXT},
        {"1.2.3", Kind::TEXT},
        {"-", Kind::TEXT},
        {"", Kind::TEXT},
        {"word", Kind::TEXT},
    };
    auto root = empty();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        root->setString("v", testCase.value);
        EXPECT_EQ(root->getType("v"), testCase.kind);
    }
    EXPECT_EQ(root->getType("absent"), Kind::ABSENT);
}

TEST_F(PropertiesTest, ScalarGettersScanTheValue) {
    auto root = load("i = 42px\nl = -9000000000\nf = 2.5\nbad = x\nt = true\nT = TRUE\n");
    ASSERT_NE(root, nullptr);
    // Scanning stops at the first character that does not fit, so "42px" gives 42, and a text with
    // no number in front gives 0.
    EXPECT_EQ(root->getInt("i"), 42);
    EXPECT_EQ(root->getLong("l"), -9000000000L);
    EXPECT_FLOAT_EQ(root->getFloat("f"), 2.5f);
    EXPECT_EQ(root->getInt("bad"), 0);
    EXPECT_EQ(root->getLong("absent"), 0);
    EXPECT_FLOAT_EQ(root->getFloat("bad"), 0.0f);
    EXPECT_TRUE(root->getBool("t"));
    // The comparison is case-sensitive. The default stands in for an absent property and not for
    // an unsuitable value, so "TRUE" gives false even with true as the default.
    EXPECT_FALSE(root->getBool("T", true));
    EXPECT_TRUE(root->getBool("absent", true));
    EXPECT_FALSE(root->getBool("absent"));

    root->getNextProperty();
    EXPECT_EQ(root->getInt(), 42);
}

TEST_F(PropertiesTest, NumbersOutOfRangeGiveZeroWithALogLine) {
    // i is above the int maximum 2147483647, l below the 64-bit minimum and f above the largest
    // float, about 3.4e38. Each gives 0 and not the nearest limit. ok is the int maximum itself
    // and still passes.
    auto root =
        load("i = 99999999999\nl = -99999999999999999999999\nf = 1e99\nok = 2147483647\ntiny = 1e-60\n");
    ASSERT_NE(root, nullptr);
    struct Case {
        const char* name;
        std::function<double()> read;
    };
    const Case cases[] = {
        {"i", [&] { return root->getInt("i"); }},
        {"l", [&] { return static_cast<double>(root->getLong("l")); }},
        {"f", [&] { return root->getFloat("f"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line logged for one value cannot satisfy the check for
        // the next.
        test::LogCapture logs;
        EXPECT_EQ(c.read(), 0.0);
        EXPECT_TRUE(logs.contains("out of range")) << logs.last();
    }
    EXPECT_EQ(root->getInt("ok"), 2147483647);
    // 1e-60 is smaller than the smallest float above zero. The bounds accept either zero or a tiny
    // positive result.
    EXPECT_GE(root->getFloat("tiny"), 0.0f);
    EXPECT_LT(root->getFloat("tiny"), 1e-30f);
}

TEST_F(PropertiesTest, Mat4IsFilledColumnByColumn) {
    auto root = load(
        "m = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
        "short = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n");
    ASSERT_NE(root, nullptr);
    Mat4 matrix;
    ASSERT_TRUE(root->getMat4("m", &matrix));
    // The values enter m in the order of the text, so the first four form the first column, and a
    // translation would be the 13th to 15th value, m[12] to m[14].
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(matrix.m[i], static_cast<float>(i + 1));
    }
    // Fifteen values are refused and the target is reset to the identity, so nothing of the matrix
    // read before remains.
    EXPECT_FALSE(root->getMat4("short", &matrix));
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(matrix.m[i], Mat4::IDENTITY.m[i]);
    }
    LogCapture logs;
    // A null target makes getMat4 fail even though the value is good; parseVec2 and parseColor
    // accept one.
    EXPECT_FALSE(root->getMat4("m", nullptr));
}

TEST_F(PropertiesTest, VectorsAndRotationsScanCommaSeparatedFloats) {
    auto root = load("v2 = 1.5, -2\nv3 = 1,2,3junk\nv4 = 1,2,3,4\nturn = 0,0,1,90\nbad = x\n");
    ASSERT_NE(root, nullptr);
    Vec2 v2(9, 9);
    EXPECT_TRUE(root->getVec2("v2", &v2));
    EXPECT_EQ(v2, Vec2(1.5f, -2.0f));
    Vec3 v3;
    // Text behind the last number is ignored, so "3junk" reads as 3.
    EXPECT_TRUE(root->getVec3("v3", &v3));
    EXPECT_EQ(v3, Vec3(1, 2, 3));
    Vec4 v4;
    EXPECT_TRUE(root->getVec4("v4", &v4));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));

    Quaternion q;
    EXPECT_TRUE(root->getQuaternionFromAxisAngle("turn", &q));
    // The value is an axis and an angle in degrees. A turn of 90 about z puts the sine and cosine
    // of 45 degrees, both about 0.7071, into z and w.
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5);

    // Filling the targets with 9 first proves that a failed read writes to them: zeros for the
    // vectors, the identity with w = 1 for the rotation. "v3" fails as a Vec4 because it has only
    // three numbers.
    v2.set(9, 9);
    v3.set(9, 9, 9);
    v4.set(9, 9, 9, 9);
    q.set(9, 9, 9, 9);
    EXPECT_FALSE(root->getVec2("bad", &v2));
    EXPECT_FALSE(root->getVec3("absent", &v3));
    EXPECT_FALSE(root->getVec4("v3", &v4));
    EXPECT_FALSE(root->getQuaternionFromAxisAngle("bad", &q));
    EXPECT_EQ(v2, Vec2(0, 0));
    EXPECT_EQ(v3, Vec3(0, 0, 0));
    EXPECT_EQ(v4, Vec4(0, 0, 0, 0));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // With a null target the call only tests the text, so good text still gives true. Null text
    // fails with or without a target.
    EXPECT_TRUE(Properties::parseVec2("1,2", nullptr));
    EXPECT_FALSE(Properties::parseVec3(nullptr, nullptr));
    EXPECT_FALSE(Properties::parseVec4(nullptr, &v4));
    EXPECT_FALSE(Properties::parseAxisAngle(nullptr, nullptr));
}

TEST_F(PropertiesTest, ColoursAreHexWithANumberSign) {
    const float half = 128.0f / 255.0f;
    auto root = load("rgb = #FF8000\nrgba = #FF800080\nplain = FF8000\nlenient = #12zzzz\n");
    ASSERT_NE(root, nullptr);
    Vec3 rgb(9, 9, 9);
    // Two hex digits make one channel, divided by 255: FF gives 1, 80 is 128 and gives about
    // 0.502, and 00 gives 0. With eight digits the last pair is w.
    EXPECT_TRUE(root->getColor("rgb", &rgb));
    EXPECT_FLOAT_EQ(rgb.x, 1.0f);
    EXPECT_FLOAT_EQ(rgb.y, half);
    EXPECT_FLOAT_EQ(rgb.z, 0.0f);
    Vec4 rgba;
    EXPECT_TRUE(root->getColor("rgba", &rgba));
    EXPECT_FLOAT_EQ(rgba.w, half);
    EXPECT_FLOAT_EQ(rgba.y, half);

    rgb.set(9, 9, 9);
    EXPECT_FALSE(root->getColor("plain", &rgb));
    EXPECT_EQ(rgb, Vec3(0, 0, 0));
    rgba.set(9, 9, 9, 9);
    // Six digits are too few for a Vec4, and the failed read clears the target.
    EXPECT_FALSE(root->getColor("rgb", &rgba));
    EXPECT_EQ(rgba, Vec4(0, 0, 0, 0));
    // The digits are scanned as one number that stops at the first z. This leaves 0x12 in the
    // lowest byte, so 18 / 255 ends up in z and not in x, where "12" stands in the text.
    EXPECT_TRUE(root->getColor("lenient", &rgb));
    EXPECT_FLOAT_EQ(rgb.z, 0x12 / 255.0f);
    // The cast picks the Vec3 overload; a bare nullptr would fit the Vec4 one as well.
    EXPECT_FALSE(Properties::parseColor(nullptr, static_cast<Vec3*>(nullptr)));
    EXPECT_TRUE(Properties::parseColor("#000000", static_cast<Vec3*>(nullptr)));
}

// ---------------------------------------------------------------------------
// Inheritance

TEST_F(PropertiesTest, DerivedTechniqueStartsFromItsBaseAndMergesItsOwnContent) {
    auto root = load(
        "material m {\n"
        "    technique t1 {\n"
        "        a = 1\n"
        "        b = 2\n"
        "        pass p {\n"
        "            x = 1\n"
        "            y = 2\n"
        "        }\n"
        "    }\n"
        "    technique t2 : t1 {\n"
        "        b = 3\n"
        "        c = 4\n"
        "        pass p {\n"
        "            y = 5\n"
        "        }\n"
        "        pass q {\n"
        "        }\n"
        "    }\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    Properties* t1 = root->getNamespace("t1");
    Properties* t2 = root->getNamespace("t2");
    ASSERT_NE(t2, nullptr);
    // t2 starts with t1's a = 1 and b = 2. Its own b then replaces the value in place, and c is
    // appended, which is why the inherited names come first. Children merge the same way: p exists
    // on both sides, so it keeps x and changes y, while q is added.
    EXPECT_THAT(propertiesOf(t2), ElementsAre("a=1", "b=3", "c=4"));
    EXPECT_THAT(childrenOf(t2), ElementsAre("pass:p", "pass:q"));
    EXPECT_THAT(propertiesOf(t2->getNamespace("p")), ElementsAre("x=1", "y=5"));
    // The base is left as it was.
    EXPECT_THAT(propertiesOf(t1), ElementsAre("a=1", "b=2"));
    EXPECT_THAT(propertiesOf(t1->getNamespace("p")), ElementsAre("x=1", "y=2"));
}

TEST_F(PropertiesTest, TopLevelNamespacesInheritFromAnywhereNestedOnesOnlyWithinTheirContainer) {
    auto root = load(
        "material base {\n"
        "    technique shared {\n"
        "        k = base\n"
        "    }\n"
        "}\n"
        "material m : shared {\n"
        "    technique t : base {\n"
        "    }\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    Properties* m = root->getNamespace("m");
    // m stands at the top level, so its base is found although it is nested in another block.
    EXPECT_THAT(propertiesOf(m), ElementsAre("k=base"));
    // "base" is outside m: t keeps only its own (empty) content.
    EXPECT_THAT(propertiesOf(m->getNamespace("t")), IsEmpty());
    EXPECT_THAT(childrenOf(m->getNamespace("t")), IsEmpty());
}

TEST_F(PropertiesTest, BaseInsideTheDerivedNamespaceIsCopiedBeforeItIsReplaced) {
    auto root = load(
        "outer o : in {\n"
        "    inner in {\n"
        "        a = 1\n"
        "    }\n"
        "    b = 2\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    Properties* outer = root->getNamespace("o");
    // The content of "in" has to be copied before o's children are replaced, because that
    // replacement does away with "in" itself. Merging o's own content afterwards brings the child
    // back and puts b behind the inherited a.
    EXPECT_THAT(propertiesOf(outer), ElementsAre("a=1", "b=2"));
    EXPECT_THAT(childrenOf(outer), ElementsAre("inner:in"));
}

TEST_F(PropertiesTest, MergedValuesAreSubstitutedFromTheDerivedSide) {
    auto root = load(
        "${shade} = dark\n"
        "material base {\n"
        "    colour = light\n"
        "}\n"
        "material m : base {\n"
        "    colour = ${shade}\n"
        "    other = ${unknown}\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    // The merge works with substituted values, so colour takes "dark" in place of the base's
    // "light". An unknown variable becomes an empty text in the merge, so other reads as "" and
    // not as null, unlike in a block without a base.
    EXPECT_THAT(propertiesOf(root->getNamespace("m")), ElementsAre("colour=dark", "other="));
}

TEST_F(PropertiesTest, MissingBaseKeepsTheNamespacesOwnContent) {
    auto root = load("material m : nowhere {\n    a = 1\n}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(propertiesOf(root->getNamespace("m")), ElementsAre("a=1"));
}

// ---------------------------------------------------------------------------
// Hostile files

TEST_F(PropertiesTest, InheritanceCyclesAreSkippedWithALogLine) {
    // A block that names itself, a pair and a ring of three. None of them makes the file fail: the
    // link is dropped with a log line and the tree is still returned.
    const struct {
        const char* text;
        const char* logged;
    } files[] = {
        {"material a : a {\n    k = 1\n}\n", "names itself as its base"},
        {"material a : b {\n    x = 1\n}\nmaterial b : a {\n    y = 2\n}\n", "lead back to it"},
        {"material a : c {\n}\nmaterial b : a {\n}\nmaterial c : b {\n    z = 3\n}\n", "lead back to it"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.text);
        LogCapture logs;
        auto root = load(file.text);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(logs.contains(file.logged));
        EXPECT_TRUE(logs.contains("the inheritance is skipped"));
    }
    // Each member of a cycle ends up with what the others could give it.
    auto self = load(files[0].text);
    EXPECT_THAT(propertiesOf(self->getNamespace("a")), ElementsAre("k=1"));
    auto pair = load(files[1].text);
    // Inherited properties come first, so b lists a's x before its own y. That a has the same
    // order, and not y=2, x=1, means that it took over a b which already held x.
    EXPECT_THAT(propertiesOf(pair->getNamespace("a")), ElementsAre("x=1", "y=2"));
    EXPECT_THAT(propertiesOf(pair->getNamespace("b")), ElementsAre("x=1", "y=2"));
    auto ring = load(files[2].text);
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_THAT(propertiesOf(ring->getNamespace(id)), ElementsAre("z=3")) << id;
    }
}

TEST_F(PropertiesTest, InheritingFromANamespaceThatContainsTheDerivedOneIsSafe) {
    // Resolving f's base d needs d's base e, whose own base g would replace
    // e's children, d among them, while d is still being resolved.
    LogCapture logs;
    auto root = load(
        "material e : g {\n"
        "    technique d : e {\n"
        "        k = 1\n"
        "    }\n"
        "}\n"
        "material g {\n"
        "    m = 2\n"
        "}\n"
        "material f : d {\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logs.contains("would replace a namespace that inherits from it"));
    // Only that one step is refused: e still ends up with the content of its base g, and f still
    // gets k from d.
    EXPECT_THAT(propertiesOf(root->getNamespace("e")), ElementsAre("m=2"));
    Properties* f = root->getNamespace("f");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->exists("k"));
}

TEST_F(PropertiesTest, LongChainsOfBasesEndWithoutExhaustingTheStack) {
    std::string text;
    const int count = 200;
    // a0 names a1 as its base, and so on up to a199, whose base a200 does not exist. Going over
    // the limit of 32 does not refuse the file, and a0 keeps at least its own k0.
    for (int i = 0; i < count; ++i) {
        text += "material a" + std::to_string(i) + " : a" + std::to_string(i + 1) + " {\n    k" +
                std::to_string(i) + " = 1\n}\n";
    }
    LogCapture logs;
    auto root = load(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logs.contains("is longer than 32"));
    EXPECT_TRUE(root->getNamespace("a0")->exists("k0"));
}

// Level k holds two namespaces inheriting from level k - 1, which it also
// holds: every resolution copies and resolves the level below twice, so the
// work triples with each level.
std::string multiplyingInheritance(int levels) {
    std::string text = "node n0\n{\np = 1\n}\n";
    for (int k = 1; k <= levels; ++k) {
        const std::string below = "n" + std::to_string(k - 1);
        // Each round wraps the text so far in a new block, so the highest level is outermost and
        // the level below sits inside the block whose a and b inherit from it. The text grows by
        // one wrapper per level, while the resolved tree about triples.
        text = "node n" + std::to_string(k) + "\n{\nx a : " + below + "\n{\n}\ny b : " + below + "\n{\n}\n" +
               text + "}\n";
    }
    return text;
}

size_t namespaceCount(Properties* properties) {
    // Counts the node itself and everything below it, so the root of a file adds one to the number
    // of its blocks.
    size_t count = 1;
    properties->rewind();
    while (Properties* child = properties->getNextNamespace()) {
        count += namespaceCount(child);
    }
    return count;
}

TEST_F(PropertiesTest, InheritanceThatMultipliesWithoutBoundRefusesTheFile) {
    // Six levels take a few thousand steps and are read whole: each level
    // holds two copies of the one below and the level itself.
    auto six = load(multiplyingInheritance(6));
    ASSERT_NE(six, nullptr);
    // A resolved a or b is as large as the level it copies, so a level has 1 + 3 * (size of the
    // level below) namespaces: 1, 4, 13, 40, 121, 364, 1093 for n0 to n6. The root makes it 1094.
    EXPECT_EQ(namespaceCount(six.get()), 1094u);
    // n6's "a" holds a resolved copy of n5's content, n4 among it.
    Properties* copy = six->getNamespace("n6", false, false)->getNamespace("a", false, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_THAT(childrenOf(copy), ElementsAre("x:a", "y:b", "node:n4"));
    EXPECT_STREQ(copy->getNamespace("n0")->getString("p"), "1");
    // Twenty-four would be billions: refused once the steps run out.
    LogCapture logs;
    // Exceeding the step limit refuses the whole file, unlike a cycle or a long chain, which costs
    // only the link.
    EXPECT_EQ(load(multiplyingInheritance(24)), nullptr);
    EXPECT_TRUE(logs.contains("takes more than 50000 steps; the file is refused"));
}

TEST_F(PropertiesTest, NestingDeeperThanTheLimitRefusesTheFile) {
    auto nestedFile = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) {
            text += "n {\n";
        }
        text += "leaf = 1\n";
        for (int i = 0; i < levels; ++i) {
            text += "}\n";
        }
        return text;
    };
    // Exactly 64 nested blocks are still read. The loop below goes down one level per step through
    // each node's first child and has to find the leaf at the bottom.
    auto atLimit = load(nestedFile(Properties::kMaxNamespaceDepth));
    ASSERT_NE(atLimit, nullptr);
    Properties* node = atLimit.get();
    for (int i = 0; i < Properties::kMaxNamespaceDepth; ++i) {
        node = node->getNextNamespace();
        ASSERT_NE(node, nullptr);
    }
    EXPECT_STREQ(node->getString("leaf"), "1");

    // 65 levels test the exact edge. 100000 levels show that parsing stops at the limit, since
    // following them all by recursion could exhaust the stack.
    for (int levels : {Properties::kMaxNamespaceDepth + 1, 100000}) {
        LogCapture logs;
        EXPECT_EQ(load(nestedFile(levels)), nullptr);
        EXPECT_TRUE(logs.contains("deeper than 64 levels"));
    }
    // Unclosed blocks count the same.
    std::string unclosed;
    // Here the brace stands on its own line and no block is closed, so the limit must act while
    // blocks are opened and cannot wait for their ends.
    for (int i = 0; i < 100000; ++i) {
        unclosed += "n\n{\n";
    }
    LogCapture logs;
    EXPECT_EQ(load(unclosed), nullptr);
    EXPECT_TRUE(logs.contains("deeper than 64 levels"));
}

TEST_F(PropertiesTest, InheritanceMayNotNestBeyondTheLimit) {
    // d inherits from e, which holds d far down: the copy would put e's
    // whole depth under d again.
    const int levels = Properties::kMaxNamespaceDepth - 3;
    std::string text = "material e {\n";
    for (int i = 0; i < levels; ++i) {
        text += "n {\n";
    }
    text += "technique d : e {\nk = 1\n}\n";
    for (int i = 0; i < levels; ++i) {
        text += "}\n";
    }
    text += "}\nmaterial f : d {\n}\n";
    LogCapture logs;
    auto root = load(text);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(logs.contains("would nest namespaces deeper than 64 levels"));
    Properties* d = root->getNamespace("d");
    ASSERT_NE(d, nullptr);
    // Only d's link to e is dropped. d keeps its own k and gets no children, and f can still
    // inherit k from it.
    EXPECT_THAT(childrenOf(d), IsEmpty());
    EXPECT_THAT(propertiesOf(root->getNamespace("f")), ElementsAre("k=1"));
}

}  // namespace
}  // namespace lark

// FileUtils from script against real files: search lists as arrays of
// texts, whole files as Uint8Arrays both ways, property lists as objects,
// and what does not convert.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "lark/platform/FileUtils.h"
#include "tests/scripting/CoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Exposes the process-wide FileUtils to script as `files`, so what a test changes in it outlasts
// the test unless it is put back.
class FileBindingsTest : public CoreBindingTest {
protected:
    void SetUp() override {
        CoreBindingTest::SetUp();
        _savedOrder = FileUtils::getInstance()->getSearchResolutionsOrder();
        ASSERT_TRUE(exposePlain("files", FileUtils::getInstance(), "lark::FileUtils"));
    }

    void TearDown() override {
        FileUtils::getInstance()->setSearchResolutionsOrder(_savedOrder);
        CoreBindingTest::TearDown();
    }

    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty text,
    // so a write that never happened shows as a mismatch.
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> _savedOrder;
};

TEST_F(FileBindingsTest, SearchListsTravelAsArraysOfTexts) {
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    // The new entries are added to the current list, so the paths already in use stay. The 5 sits
    // between two texts to show that skipping it does not end the list or leave an empty entry.
    ASSERT_TRUE(eval("files.setSearchPaths(files.getSearchPaths().concat(['res', 5, 'src']));"));
    const std::vector<std::string> now = FileUtils::getInstance()->getSearchPaths();
    ASSERT_EQ(now.size(), before.size() + 2) << "the number is skipped";
    EXPECT_NE(now[now.size() - 2].find("res"), std::string::npos);
    EXPECT_NE(now.back().find("src"), std::string::npos);
    EXPECT_EQ(evalToString("files.getSearchPaths().length"), std::to_string(now.size()));

    ASSERT_TRUE(eval("files.setSearchResolutionsOrder(['hd', 'sd']);"));
    EXPECT_EQ(evalToString("files.getSearchResolutionsOrder().join()").find("hd"), 0u);

    _log.clear();
    EXPECT_EQ(thrownBy("files.setSearchPaths('res')"), "Object must be an array");
    // The thrown message comes from the conversion; the log must name the binding as well, in
    // either of two wordings.
    EXPECT_TRUE(_log.contains("Function: js_lark_LKFileUtils_setSearchPaths") ||
                _log.contains("js_lark_FileUtils_setSearchPaths : Error processing arguments"));
    EXPECT_EQ(thrownBy("files.setSearchPaths(null)"), "Object must be an array");
    EXPECT_EQ(thrownBy("files.setSearchPaths(undefined)"), "Error converting value to object");
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), now) << "a failed list changes nothing";
    // A list whose elements collect while they are read.
    ASSERT_TRUE(
        eval("var list = [root()]; function root() { return files.getSearchPaths()[0]; }"
             "Object.defineProperty(list, 1, { get: function () { garbageCollect(); return 'moved'; },"
             "  enumerable: true });"
             "files.setSearchPaths(list);"));
    // Element 1 is a getter that runs a collection while the binding is reading the list, and the
    // value it returns must still arrive.
    EXPECT_EQ(evalToString("files.getSearchPaths().some(function (p) { return /moved/.test(p); })"), "true");
    // This class's TearDown restores only the resolutions order, so the paths are put back here.
    FileUtils::getInstance()->setSearchPaths(before);
}

TEST_F(FileBindingsTest, WholeFilesAsUint8Arrays) {
    // The length is given because the last byte is zero, and a text made from the literal alone
    // would stop before it.
    writeFile("three.bin", std::string("\x01\xff\x00", 3));
    // A missing file gives null, not an empty array and not an error.
    EXPECT_EQ(evalToString("files.getDataFromFile('missing.bin')"), "null");
    EXPECT_EQ(evalToString("(function () { var d = files.getDataFromFile('three.bin');"
                           " return (d instanceof Uint8Array) + ' ' + Array.prototype.join.call(d); })()"),
              "true 1,255,0");

    const std::string target = _dir / "written.bin";
    ASSERT_TRUE(eval("var bytes = new Uint8Array([104, 105, 0, 200]);"));
    EXPECT_EQ(evalToString("files.writeDataToFile(bytes, '" + target + "')"), "true");
    // The bytes 0 and 200 show that the data is not treated as zero-ended or as UTF-8 text: 104,
    // 105, 0, 200 must come back as four bytes.
    EXPECT_EQ(readBytes(target), std::string("hi\0\xc8", 4));
    // A view into a larger buffer writes only its own bytes.
    EXPECT_EQ(evalToString("files.writeDataToFile(new Uint8Array(bytes.buffer, 1, 2), '" + target + "')"),
              "true");
    // The view starts at byte 1 and is 2 long, so of 104, 105, 0, 200 only 105 ('i') and 0 are
    // written, and the longer earlier content is replaced.
    EXPECT_EQ(readBytes(target), std::string("i\0", 2));
    EXPECT_EQ(evalToString("files.writeDataToFile(bytes, '" + std::string(_dir / "no/such/dir/x.bin") + "')"),
              "false");
}

TEST_F(FileBindingsTest, PropertyListFilesBecomeObjects) {
    // The quotes in the name would break a conversion that pasted values into script source
    // without escaping them.
    writeFile("settings.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\"><dict><key>name</key><string>lark \"q\"</string>"
              "<key>size</key><integer>3</integer></dict></plist>\n");
    EXPECT_EQ(
        evalToString("(function () { var d = files.createDictionaryWithContentsOfFile('settings.plist');"
                     " return d.name + ' ' + d.size; })()"),
        "lark \"q\" 3");
    // Unlike getDataFromFile, which gives null, a missing property list gives an empty object, so
    // a caller can read its keys directly.
    EXPECT_EQ(evalToString("Object.keys(files.createDictionaryWithContentsOfFile('missing.plist')).length"),
              "0");
}

TEST_F(FileBindingsTest, HostileArgumentsGetTheBindingsErrors) {
    struct Case {
        const char* statement;
        const char* message;
    };
    // Arguments are refused by exact type: a plain array and an Int8Array are both turned down
    // where a Uint8Array is wanted. In the last two rows `this` is wrong, once a plain object and
    // once a native object of another class.
    const Case cases[] = {
        {"files.setSearchPaths()", "wrong number of arguments: 0, was expecting 1"},
        {"files.getSearchPaths(1)", "wrong number of arguments: 1, was expecting 0"},
        {"files.getDataFromFile()", "wrong number of arguments: 0, was expecting 1"},
        {"files.getDataFromFile({})", "js_lark_LKFileUtils_getDataFromFile : Error processing arguments"},
        {"files.writeDataToFile([1, 2], 'x')",
         "js_lark_LKFileUtils_writeDataToFile : Error processing arguments"},
        {"files.writeDataToFile(new Int8Array(2), 'x')",
         "js_lark_LKFileUtils_writeDataToFile : Error processing arguments"},
        {"files.writeDataToFile(new Uint8Array(2))",
         "js_lark_LKFileUtils_writeDataToFile : wrong number of arguments: 1, was expecting 2"},
        {"files.createDictionaryWithContentsOfFile({})",
         "js_lark_FileUtils_createDictionaryWithContentsOfFile : Error processing arguments"},
        {"lk.FileUtils.prototype.writeDataToFile.call({}, new Uint8Array(1), 'x')",
         "js_lark_LKFileUtils_writeDataToFile : Invalid Native Object"},
        {"lk.FileUtils.prototype.getSearchPaths.call(new lk.Node())",
         "js_lark_FileUtils_getSearchPaths : Invalid Native Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

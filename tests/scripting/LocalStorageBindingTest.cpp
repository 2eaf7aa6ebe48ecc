// sys.localStorage from script over the real SQLite file in the writable
// directory: texts of numbers and booleans, an object that stores nothing,
// keys and values holding NUL kept whole, values surviving a restart of
// the engine, and the argument failures.
#include <gtest/gtest.h>

#include <string>

#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"
#include "tests/scripting/ScriptHostFixture.h"

namespace lark {
namespace test {
namespace {

// Runs sys.localStorage against a database file in the test's own directory. SetUp points the
// writable path there before the host starts, and TearDown puts the old path back once the host is
// down. Tests write through script and read through item(), which reports type and text together,
// so a missing key, an empty text and the text "null" stay apart. Since start() is separate from
// SetUp, a test can bring the engine up again over the same file.
class LocalStorageBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // FileUtils is shared by the whole process, so the old path is kept for TearDown;
        // otherwise later tests would write into this test's directory.
        _savedWritablePath = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_dir.path());
        start();
    }

    void TearDown() override {
        ScriptHostTest::TearDown();
        FileUtils::getInstance()->setWritablePath(_savedWritablePath);
    }

    void start() { ASSERT_TRUE(startHost({register_lark_js_localstorage})->isLive()); }

    // The value's type and text, e.g. "string:5", "object:null".
    std::string item(const std::string& key) {
        // `key` is pasted in as script source, so a text key needs its own quotes: "'five'" and
        // not "five". A missing key gives "object:null" because typeof null is "object".
        return evalToString("(function (v) { return typeof v + ':' + v; })(sys.localStorage.getItem(" + key +
                            "))");
    }

    std::string _savedWritablePath;
};

TEST_F(LocalStorageBindingTest, ValuesReadBackAsText) {
    // null is stored as an empty text, not as "null" and not as a missing key. The number 7 used
    // as a key is found again under '7'.
    ASSERT_TRUE(
        eval("sys.localStorage.setItem('five', 5); sys.localStorage.setItem('yes', true);"
             "sys.localStorage.setItem('none', null); sys.localStorage.setItem(7, 'seven');"));
    EXPECT_EQ(item("'five'"), "string:5");
    EXPECT_EQ(item("'yes'"), "string:true");
    EXPECT_EQ(item("'none'"), "string:");
    EXPECT_EQ(item("'7'"), "string:seven");
    EXPECT_EQ(item("'never'"), "object:null");
}

TEST_F(LocalStorageBindingTest, AnObjectStoresNothingAndRaisesNothing) {
    // thrownBy gives back just the error text, so the call's result is kept in a global for the
    // next check.
    EXPECT_EQ(thrownBy("globalThis.r = sys.localStorage.setItem('obj', {a: 1})"), "");
    EXPECT_EQ(evalToString("r"), "undefined");
    EXPECT_EQ(thrownBy("sys.localStorage.setItem({}, 'value')"), "");
    EXPECT_EQ(item("'obj'"), "object:null");
    // Shows that the object key was not turned into its usual text and stored under that.
    EXPECT_EQ(item("'[object Object]'"), "object:null");
    EXPECT_TRUE(_log.contains("JSB_localStorageSetItem:Error processing arguments"));
}

TEST_F(LocalStorageBindingTest, ASecondValueReplacesTheFirstAndClearEmptiesTheStore) {
    ASSERT_TRUE(eval("sys.localStorage.setItem('k', 'one'); sys.localStorage.setItem('k', 'two');"));
    EXPECT_EQ(item("'k'"), "string:two");
    ASSERT_TRUE(eval("sys.localStorage.removeItem('k'); sys.localStorage.removeItem('absent');"));
    EXPECT_EQ(item("'k'"), "object:null");
    ASSERT_TRUE(
        eval("sys.localStorage.setItem('a', '1'); sys.localStorage.setItem('b', '2');"
             "sys.localStorage.clear();"));
    EXPECT_EQ(item("'a'"), "object:null");
    EXPECT_EQ(item("'b'"), "object:null");
}

TEST_F(LocalStorageBindingTest, KeysAndValuesHoldingNulAreKeptWhole) {
    // If keys were cut at the NUL, both calls would write to 'a' and the second would replace the
    // first.
    ASSERT_TRUE(
        eval("sys.localStorage.setItem('a\\u0000b', 'x\\u0000y\\u00e9');"
             "sys.localStorage.setItem('a', 'plain');"));
    EXPECT_EQ(evalToString("sys.localStorage.getItem('a\\u0000b') === 'x\\u0000y\\u00e9'"), "true");
    EXPECT_EQ(item("'a'"), "string:plain");
}

TEST_F(LocalStorageBindingTest, ValuesSurviveARestartOfTheEngine) {
    ASSERT_TRUE(eval("sys.localStorage.setItem('level', 12);"));
    // The writable path is still the test's directory here, so start() opens the same file.
    ScriptingCore::destroyInstance();
    start();
    EXPECT_EQ(item("'level'"), "string:12");
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(_dir / "jsb.sqlite"));
}

TEST_F(LocalStorageBindingTest, TheFunctionsCannotBeReplaced) {
    // The assignment is ignored without an error in sloppy mode; had it worked, item() would
    // return "string:fake".
    ASSERT_TRUE(eval("sys.localStorage.getItem = function () { return 'fake'; };"));
    EXPECT_EQ(item("'never'"), "object:null");
}

struct StorageFailure {
    const char* call;
    const char* error;
};

// getItem and removeItem throw when given an object, unlike setItem, which just logs it.
TEST_F(LocalStorageBindingTest, WrongCountsAndTypesRaiseTheirErrors) {
    const StorageFailure failures[] = {
        {"sys.localStorage.getItem()", "Invalid number of arguments"},
        {"sys.localStorage.getItem('a', 'b')", "Invalid number of arguments"},
        {"sys.localStorage.getItem({})", "Error processing arguments"},
        {"sys.localStorage.getItem([1])", "Error processing arguments"},
        {"sys.localStorage.removeItem()", "Invalid number of arguments"},
        {"sys.localStorage.removeItem(function () {})", "Error processing arguments"},
        {"sys.localStorage.setItem('a')", "Invalid number of arguments"},
        {"sys.localStorage.setItem('a', 'b', 'c')", "Invalid number of arguments"},
        {"sys.localStorage.clear(1)", "Invalid number of arguments"},
    };
    for (const StorageFailure& failure : failures) {
        SCOPED_TRACE(failure.call);
        EXPECT_EQ(thrownBy(failure.call), failure.error);
    }
    EXPECT_TRUE(_log.contains("Function: JSB_localStorageGetItem"));
}

}  // namespace
}  // namespace test
}  // namespace lark

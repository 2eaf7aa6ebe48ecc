#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lark/network/storage/LocalStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using namespace std::string_literals;

// Rows of the store's table as SQLite itself holds them, read through a
// connection of the test's own: (key, value) as bytes.
std::vector<std::pair<std::string, std::string>> rowsOf(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(database);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(database,
                                            "SELECT CAST(key AS BLOB), CAST(value AS BLOB), typeof(value) "
                                            "FROM data ORDER BY key;",
                                            -1, &statement, nullptr));
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        auto column = [&](int index) {
            const void* bytes = sqlite3_column_blob(statement, index);
            const int size = sqlite3_column_bytes(statement, index);
            return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
        };
        EXPECT_STREQ("text", reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
        rows.emplace_back(column(0), column(1));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        localStorageInit(path);
    }
    void TearDown() override { localStorageFree(); }

    static std::string get(const std::string& key) {
        std::string value = "<unchanged>";
        return localStorageGetItem(key, &value) ? value : "<missing>";
    }

    TempDir dir{"storage"};
    const std::string path = dir / "jsb.sqlite";
};

TEST_F(LocalStorageTest, SetGetRemoveAndClear) {
    LogCapture log;
    localStorageSetItem("volume", "0.5");
    localStorageSetItem("name", "pelu");
    localStorageSetItem("volume", "0.8");
    EXPECT_EQ("0.8", get("volume"));
    EXPECT_EQ("pelu", get("name"));

    localStorageRemoveItem("volume");
    EXPECT_EQ("<missing>", get("volume"));
    localStorageRemoveItem("volume");
    EXPECT_EQ("pelu", get("name"));

    localStorageClear();
    localStorageClear();
    EXPECT_EQ("<missing>", get("name"));
    localStorageSetItem("after", "clear");
    EXPECT_EQ("clear", get("after"));
    EXPECT_TRUE(log.empty()) << log.last();
}

TEST_F(LocalStorageTest, MissingKeyLeavesOutAloneAndEmptyValueIsFound) {
    std::string out = "before";
    EXPECT_FALSE(localStorageGetItem("nothing", &out));
    EXPECT_EQ("before", out);
    localStorageSetItem("empty", "");
    EXPECT_TRUE(localStorageGetItem("empty", &out));
    EXPECT_EQ("", out);
}

TEST_F(LocalStorageTest, KeysAndValuesAreKeptByteForByte) {
    const std::vector<std::pair<std::string, std::string>> items = {
        {"a\0b"s, "value\0with\0NULs"s},
        {"a\0c"s, "\0"s},
        {"\0"s, "lead"s},
        {"中文键", "値とemoji 🎮 and ü"},
        {"long", std::string(100000, 'x') + "\0tail"s},
    };
    for (const auto& item : items) localStorageSetItem(item.first, item.second);
    for (const auto& item : items) {
        SCOPED_TRACE(item.first);
        EXPECT_EQ(item.second, get(item.first));
    }
    // Keys that differ only after a NUL are rows of their own.
    EXPECT_EQ("<missing>", get("a"));
    auto rows = rowsOf(path);
    ASSERT_EQ(items.size(), rows.size());
    auto expected = items;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, rows);
}

TEST_F(LocalStorageTest, StoreSurvivesAReopen) {
    localStorageSetItem("kept", "yes\0really"s);
    localStorageSetItem("gone", "no");
    localStorageRemoveItem("gone");
    localStorageFree();
    localStorageInit(path);
    EXPECT_EQ("yes\0really"s, get("kept"));
    EXPECT_EQ("<missing>", get("gone"));
}

TEST_F(LocalStorageTest, SecondInitKeepsTheFirstDatabase) {
    localStorageSetItem("first", "1");
    localStorageInit(dir / "other.sqlite");
    localStorageSetItem("second", "2");
    EXPECT_EQ("1", get("first"));
    localStorageFree();
    EXPECT_EQ(2u, rowsOf(path).size());
    localStorageInit(path);
}

TEST_F(LocalStorageTest, EmptyPathKeepsTheStoreInMemoryOnly) {
    localStorageFree();
    localStorageInit("");
    localStorageSetItem("volatile", "1");
    EXPECT_EQ("1", get("volatile"));
    localStorageFree();
    localStorageInit("");
    EXPECT_EQ("<missing>", get("volatile"));
}

TEST_F(LocalStorageTest, ClosedOrBrokenStoreRefusesWithItsLinesAndNeverCrashes) {
    struct Case {
        const char* name;
        std::string path;  // empty: no store at all
    };
    const Case cases[] = {
        {"closed", ""},
        {"unopenable", dir / "no/such/folder/jsb.sqlite"},
        {"not a database", dir / "garbage.sqlite"},
    };
    {
        std::FILE* file = std::fopen((dir / "garbage.sqlite").c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fputs("this is not an SQLite database, not even close.........................................",
                   file);
        std::fclose(file);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localStorageFree();
        LogCapture log;
        if (!c.path.empty()) {
            localStorageInit(c.path);
            EXPECT_TRUE(log.contains("Error initializing DB"));
        }
        localStorageSetItem("k", "v");
        std::string out = "untouched";
        EXPECT_FALSE(localStorageGetItem("k", &out));
        EXPECT_EQ("untouched", out);
        localStorageRemoveItem("k");
        localStorageClear();
        for (const char* line : {"Error in localStorage.setItem()", "Error in localStorage.getItem()",
                                 "Error in localStorage.removeItem()", "Error in localStorage.clear()"}) {
            EXPECT_TRUE(log.contains(line)) << line;
        }
        // A failed store still counts as open until freed; then it opens again.
        localStorageFree();
        localStorageInit(path);
        localStorageSetItem("k", "v");
        EXPECT_EQ("v", get("k"));
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

/*
 * Exercises the key-value store on an SQLite file in a temporary directory, checking it through
 * its own reads and through a second connection that bypasses it. The fixture opens the store
 * before each test and frees it afterwards. The calls take no handle and share one open store, so
 * a test must free it before opening another path. Errors are judged by their log lines, which
 * LogCapture collects from the point where it is declared.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
        // SQLite may hand out a connection even when opening fails, so it is closed here as well;
        // closing a null one does nothing.
        sqlite3_close(database);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    // The casts to BLOB return the stored bytes as they are, including any after a NUL. typeof
    // looks at the uncast value, so a value stored as a blob is still noticed.
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(database,
                                            "SELECT CAST(key AS BLOB), CAST(value AS BLOB), typeof(value) "
                                            "FROM data ORDER BY key;",
                                            -1, &statement, nullptr));
    // The statement stays null when preparing fails, and the loop is then skipped.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        auto column = [&](int index) {
            // SQLite gives a null pointer for a blob of length zero, which becomes an empty string
            // here. The size comes from SQLite, not from a terminator, so NULs survive.
            const void* bytes = sqlite3_column_blob(statement, index);
            const int size = sqlite3_column_bytes(statement, index);
            return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), size);
        };
        EXPECT_STREQ("text", reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
        rows.emplace_back(column(0), column(1));
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

// Makes a directory read-only for the calling thread, root included: the
// directory loses its write permission, and the thread drops from its
// effective set the two capabilities with which root ignores permission
// bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). Linux keeps capabilities
// per thread and SQLite opens its files on the caller's thread, so the
// store meets the directory as any user would. Both are put back at the end.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::string& path) : _path(path) {
        struct stat info;
        // The mode is read before it is changed, for the destructor to restore. The mask drops the
        // file type and keeps the permission bits; 0700 stands in when stat fails.
        _mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0700;
        EXPECT_EQ(0, ::chmod(path.c_str(), 0555));
        // Version 3 of the interface spreads 64 capabilities over two 32-bit structures, hence the
        // arrays of two. Pid 0 means the calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        _haveCapabilities = ::syscall(SYS_capget, &header, _saved) == 0;
        if (_haveCapabilities) {
            __user_cap_data_struct reduced[2] = {_saved[0], _saved[1]};
            // The two capabilities are numbers 1 and 2, so the cleared mask is binary 110, and
            // both sit in the first structure. Only the effective set shrinks: the permitted set
            // keeps them, which is what lets the destructor raise them again.
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            EXPECT_EQ(0, ::syscall(SYS_capset, &header, reduced));
        }
    }
    // Has to run on the thread that built the object, since the capabilities belong to that
    // thread.
    ~ReadOnlyDirectory() {
        if (_haveCapabilities) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &header, _saved);
        }
        ::chmod(_path.c_str(), _mode);
    }
    // A copy would restore the mode and the capabilities a second time, possibly while the other
    // object still needs them dropped.
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    // True when no file can be made in the directory.
    bool holds() const {
        const std::string probe = _path + "/probe";
        // O_EXCL makes sure the probe is a new file. Only EACCES counts as the directory holding;
        // another error, such as a missing directory, proves nothing about permissions. A probe
        // that was made is removed again.
        const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor < 0) return errno == EACCES;
        ::close(descriptor);
        ::unlink(probe.c_str());
        return false;
    }

private:
    std::string _path;
    mode_t _mode = 0700;
    bool _haveCapabilities = false;
    __user_cap_data_struct _saved[2] = {};
};

class LocalStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // Opens the store every test starts with. A test that wants another one has to free this
        // first.
        localStorageInit(path);
    }
    void TearDown() override { localStorageFree(); }

    static std::string get(const std::string& key) {
        // Two markers tell failures apart: "<missing>" means the call returned false,
        // "<unchanged>" that it returned true without writing the value.
        std::string value = "<unchanged>";
        return localStorageGetItem(key, &value) ? value : "<missing>";
    }

    TempDir dir{"storage"};
    // Declared after dir, because its initializer uses it.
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
    // Removing an absent key, and below clearing an empty store, are not errors: the log must
    // still be empty at the end.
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
    // An empty value counts as found: the call returns true and overwrites "before".
    EXPECT_TRUE(localStorageGetItem("empty", &out));
    EXPECT_EQ("", out);
}

TEST_F(LocalStorageTest, KeysAndValuesAreKeptByteForByte) {
    // The s suffix matters for the strings with NULs: a plain literal would be cut at the first
    // one, turning "a\0b" and "a\0c" into the same key "a".
    const std::vector<std::pair<std::string, std::string>> items = {
        {"a\0b"s, "value\0with\0NULs"s},
        {"a\0c"s, "\0"s},
        {"\0"s, "lead"s},
        {"中文键", "値とemoji 🎮 and ü"},
        {"long", std::string(100000, 'x') + "\0tail"s},
    };
    // Everything is stored before anything is read, so a key that overwrote another one would be
    // caught.
    for (const auto& item : items) localStorageSetItem(item.first, item.second);
    for (const auto& item : items) {
        SCOPED_TRACE(item.first);
        EXPECT_EQ(item.second, get(item.first));
    }
    // Keys that differ only after a NUL are rows of their own.
    EXPECT_EQ("<missing>", get("a"));
    // Read while the store is still open, so the rows are already visible to another connection.
    auto rows = rowsOf(path);
    ASSERT_EQ(items.size(), rows.size());
    auto expected = items;
    // Puts the expected pairs in key order, to match the ORDER BY in rowsOf. The keys are
    // distinct, so values never decide the order.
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

TEST_F(LocalStorageTest, AStoreWhoseDirectoryBecameReadOnlyIsReadAndRefusesWrites) {
    localStorageSetItem("kept", "1");
    localStorageSetItem("other", "2");
    // Freed before the directory is locked, so that the init below has to open the database under
    // the restriction.
    localStorageFree();
    {
        ReadOnlyDirectory readOnly(dir.path());
        // The write-ahead log's files cannot be made beside the database.
        ASSERT_TRUE(readOnly.holds());
        LogCapture log;
        localStorageInit(path);
        EXPECT_FALSE(log.contains("Error initializing DB")) << log.last();
        EXPECT_TRUE(log.contains("read only")) << log.last();
        EXPECT_EQ("1", get("kept"));
        EXPECT_EQ("2", get("other"));
        EXPECT_EQ("<missing>", get("absent"));

        // Each of the three kinds of write is tried once. Each must log its own line, and the
        // reads further down show that none of them changed a row.
        localStorageSetItem("kept", "changed");
        localStorageRemoveItem("other");
        localStorageClear();
        for (const char* line : {"Error in localStorage.setItem()", "Error in localStorage.removeItem()",
                                 "Error in localStorage.clear()"}) {
            EXPECT_TRUE(log.contains(line)) << line;
        }
        EXPECT_FALSE(log.contains("Error in localStorage.getItem()"));
        EXPECT_EQ("1", get("kept"));
        EXPECT_EQ("2", get("other"));
        // Must be freed before the init below, which would otherwise leave this read-only store in
        // place.
        localStorageFree();
    }
    // Writable again, the store is as it was and takes writes.
    localStorageInit(path);
    EXPECT_EQ("1", get("kept"));
    localStorageSetItem("kept", "3");
    EXPECT_EQ("3", get("kept"));
}

TEST_F(LocalStorageTest, SecondInitKeepsTheFirstDatabase) {
    localStorageSetItem("first", "1");
    // The store is already open, so this call changes nothing: the next item still goes to the
    // first file.
    localStorageInit(dir / "other.sqlite");
    localStorageSetItem("second", "2");
    EXPECT_EQ("1", get("first"));
    localStorageFree();
    // Both items are in the first file, the one stored after the second init included.
    EXPECT_EQ(2u, rowsOf(path).size());
    localStorageInit(path);
}

TEST_F(LocalStorageTest, EmptyPathKeepsTheStoreInMemoryOnly) {
    // The fixture's store has to be closed first, or the init with an empty path would be ignored.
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
    // In order: a store that is freed and not opened again, a path whose folders do not exist, and
    // a file with other content.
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
        // Closes the store that SetUp opened, or in later rounds the one reopened at the end of
        // the round before.
        localStorageFree();
        LogCapture log;
        // The empty path must not reach localStorageInit, which would open a working store in
        // memory instead of leaving none.
        if (!c.path.empty()) {
            localStorageInit(c.path);
            EXPECT_TRUE(log.contains("Error initializing DB"));
        }
        localStorageSetItem("k", "v");
        std::string out = "untouched";
        // A failed read returns false and leaves the output alone, just as for a missing key; the
        // log line is what sets the two apart.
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
        // A write followed by a read shows that the failed store left nothing behind that hinders
        // the good one.
        EXPECT_EQ("v", get("k"));
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

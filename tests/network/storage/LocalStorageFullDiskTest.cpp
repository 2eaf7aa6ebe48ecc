// The store on a full disk (a 256 KiB file system of the test's own): its
// table cannot be made or written there, yet every item saved before is
// read, also those a killed run left in the write-ahead log; writes fail
// with their lines and succeed again once there is room.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "lark/network/storage/LocalStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SmallFileSystem.h"

namespace lark {
namespace test {
namespace {

std::string get(const std::string& key) {
    std::string value = "<unchanged>";
    return localStorageGetItem(key, &value) ? value : "<missing>";
}

TEST(LocalStorageFullDiskTest, AStoreOnAFullDiskReadsWhatWasSaved) {
    SmallFileSystem disk(256 << 10);
    if (disk.skipped()) GTEST_SKIP() << "no small file system for the test: " << disk.why();
    if (disk.ranElsewhere()) return;
    const std::string path = disk.path() + "/jsb.sqlite";
    const std::string killed = disk.path() + "/killed";
    std::filesystem::create_directories(killed);

    localStorageInit(path);
    localStorageSetItem("progress", "level 7");
    // What a run killed now leaves: the database with the item still in its
    // log, not yet folded into the file.
    for (const char* suffix : {"", "-wal"}) {
        std::filesystem::copy_file(path + suffix, killed + "/jsb.sqlite" + suffix);
    }
    localStorageFree();

    disk.fill();
    for (const std::string& store : {path, killed + "/jsb.sqlite"}) {
        SCOPED_TRACE(store);
        LogCapture log;
        localStorageInit(store);
        EXPECT_FALSE(log.contains("Error initializing DB")) << log.last();
        EXPECT_TRUE(log.contains("cannot be written now")) << log.last();
        EXPECT_EQ(get("progress"), "level 7");
        EXPECT_EQ(get("absent"), "<missing>");
        EXPECT_FALSE(log.contains("Error in localStorage.getItem()"));
        localStorageSetItem("new game", std::string(64 << 10, 'n'));
        EXPECT_TRUE(log.contains("Error in localStorage.setItem()"));
        EXPECT_EQ(get("progress"), "level 7");
        localStorageFree();
    }

    // Room again: the store takes writes.
    std::remove((disk.path() + "/filler").c_str());
    localStorageInit(path);
    localStorageSetItem("progress", "level 8");
    EXPECT_EQ(get("progress"), "level 8");
    localStorageFree();
}

}  // namespace
}  // namespace test
}  // namespace lark

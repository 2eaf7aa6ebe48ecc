// Two copies of a game on one store (a game opened twice on a desktop),
// each in a process of its own storing an item every frame: no write fails
// for the other's lock, and each reads back what it stored. A copy started
// on a full disk never shuts a later copy out of the store, and a store
// first opened on a full disk (none there yet) is made once there is room.
// Every failure line names its kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lark/network/storage/LocalStorage.h"
#include "lark/network/storage/StoreFailure.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace lark {
namespace test {
namespace {

std::string storedItem(const std::string& key) {
    std::string value = "<unchanged>";
    return localStorageGetItem(key, &value) ? value : "<missing>";
}

// A copy of the game storing `count` items, its output kept in a file; it
// is killed when it outlives a generous bound.
class StoreCopy {
public:
    StoreCopy(const std::string& store, const std::string& prefix, int count, const std::string& output)
        : _output(output) {
        std::vector<std::string> args = {"timeout",         "-s",  "KILL", "120",
                                         LARK_STORE_WRITER, store, prefix, std::to_string(count)};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (::posix_spawnp(&_pid, "timeout", &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;
    ~StoreCopy() { wait(); }

    // The exit status (-1 when it did not exit by itself).
    int wait() {
        if (_pid > 0) {
            int status = 0;
            while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
            }
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            _pid = -1;
        }
        return _status;
    }
    std::string output() const { return readText(_output); }

private:
    std::string _output;
    pid_t _pid = -1;
    int _status = -1;
};

TEST(LocalStorageSharedTest, TwoCopiesStoringAnItemEveryFrameNeverFail) {
    TempDir dir{"store-shared"};
    const std::string store = dir / "jsb.sqlite";
    constexpr int kFrames = 3000;
    {
        StoreCopy first(store, "first-", kFrames, dir / "first.txt");
        StoreCopy second(store, "second-", kFrames, dir / "second.txt");
        // This process is a third user of the store meanwhile.
        localStorageInit(store);
        LogCapture log;
        for (int i = 0; i < 500; ++i) {
            localStorageSetItem("third", std::to_string(i));
            EXPECT_EQ(storedItem("third"), std::to_string(i));
        }
        EXPECT_FALSE(log.contains("Error in")) << log.last();
        EXPECT_EQ(first.wait(), 0) << first.output();
        EXPECT_EQ(second.wait(), 0) << second.output();
        for (StoreCopy* copy : {&first, &second}) {
            const std::string output = copy->output();
            EXPECT_NE(output.find("STORED 3000 MISMATCHED 0"), std::string::npos) << output;
            EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        }
    }
    EXPECT_EQ(storedItem("first-2999"), "frame 2999 of first-");
    EXPECT_EQ(storedItem("second-0"), "frame 0 of second-");
    const std::string last = storedItem("last");
    EXPECT_TRUE(last == "frame 2999 of first-" || last == "frame 2999 of second-") << last;
    localStorageFree();
}

TEST(LocalStorageSharedTest, ACopyStartedOnAFullDiskNeverShutsOutALaterCopy) {
    // Room for the write-ahead log of a few hundred writes (each adds a
    // page until the log is folded into the database) once it is freed.
    SmallFileSystem disk(8 << 20);
    if (disk.skipped()) GTEST_SKIP() << "no small file system for the test: " << disk.why();
    if (disk.ranElsewhere()) return;
    const std::string store = disk.path() + "/jsb.sqlite";
    TempDir outputs{"store-copies"};
    localStorageInit(store);
    localStorageSetItem("progress", "level 7");
    localStorageFree();

    disk.fill();
    LogCapture log;
    localStorageInit(store);
    EXPECT_TRUE(log.contains("cannot be written now (full disk")) << log.last();
    EXPECT_EQ(storedItem("progress"), "level 7");
    {
        // A second copy meanwhile, still on the full disk: it reads the
        // store too (the first copy holds it for no longer than a call).
        StoreCopy second(store, "second-", 3, outputs / "second.txt");
        EXPECT_EQ(second.wait(), 1);
        EXPECT_NE(second.output().find("Error in localStorage.setItem(): full disk"), std::string::npos)
            << second.output();
    }
    // Room again: a copy started now opens the store and writes, while
    // this one goes on.
    std::remove((disk.path() + "/filler").c_str());
    {
        StoreCopy later(store, "later-", 200, outputs / "later.txt");
        for (int i = 0; i < 50; ++i) {
            localStorageSetItem("this copy", std::to_string(i));
            EXPECT_EQ(storedItem("this copy"), std::to_string(i));
        }
        EXPECT_EQ(later.wait(), 0) << later.output();
    }
    EXPECT_EQ(storedItem("later-199"), "frame 199 of later-");
    localStorageSetItem("progress", "level 8");
    EXPECT_EQ(storedItem("progress"), "level 8");
    localStorageFree();
}

TEST(LocalStorageSharedTest, AStoreFirstOpenedOnAFullDiskIsMadeOnceThereIsRoom) {
    SmallFileSystem disk(256 << 10);
    if (disk.skipped()) GTEST_SKIP() << "no small file system for the test: " << disk.why();
    if (disk.ranElsewhere()) return;
    const std::string store = disk.path() + "/jsb.sqlite";
    disk.fill();
    LogCapture log;
    localStorageInit(store);
    EXPECT_TRUE(log.contains("Error initializing DB: full disk")) << log.last();
    localStorageSetItem("progress", "level 1");
    EXPECT_TRUE(log.contains("Error in localStorage.setItem(): full disk")) << log.last();
    EXPECT_EQ(storedItem("progress"), "<missing>");

    std::remove((disk.path() + "/filler").c_str());
    // Tried again at a call a little later (the store is not opened anew at
    // every call); the bound only ends a run that would never succeed.
    bool stored = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stored && std::chrono::steady_clock::now() < giveUp) {
        localStorageSetItem("progress", "level 1");
        stored = storedItem("progress") == "level 1";
        if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(stored) << log.last();
    localStorageSetItem("progress", "level 2");
    EXPECT_EQ(storedItem("progress"), "level 2");
    localStorageFree();
    localStorageInit(store);
    EXPECT_EQ(storedItem("progress"), "level 2");
    localStorageFree();
}

// Another process's write transaction, held by a connection of the test's
// own, as long as the object lives (or until release()).
class HeldWrite {
public:
    explicit HeldWrite(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &_database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(_database, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO data VALUES('held', 'x');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ~HeldWrite() { release(); }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    void release() {
        if (_database == nullptr) return;
        sqlite3_exec(_database, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(_database);
        _database = nullptr;
    }

private:
    sqlite3* _database = nullptr;
};

TEST(LocalStorageSharedTest, AWriteWaitsForAnotherWriteAndGivesUpAfterABoundSayingLocked) {
    TempDir dir{"store-held"};
    const std::string store = dir / "jsb.sqlite";
    localStorageInit(store);
    localStorageSetItem("progress", "level 1");
    LogCapture log;
    {
        // Let go while this write waits: it goes through.
        HeldWrite other(store);
        std::thread letGo([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other.release();
        });
        localStorageSetItem("progress", "level 2");
        letGo.join();
    }
    EXPECT_FALSE(log.contains("Error in")) << log.last();
    EXPECT_EQ(storedItem("progress"), "level 2");
    {
        // Held past every wait: the write fails with its kind, reads go on.
        HeldWrite other(store);
        localStorageSetItem("progress", "level 3");
        EXPECT_TRUE(log.contains("Error in localStorage.setItem(): locked")) << log.last();
        EXPECT_EQ(storedItem("progress"), "level 2");
    }
    localStorageSetItem("progress", "level 3");
    EXPECT_EQ(storedItem("progress"), "level 3");
    EXPECT_EQ(storedItem("held"), "x");
    localStorageFree();
}

TEST(LocalStorageSharedTest, EveryFailureNamesItsKind) {
    struct Case {
        int code;
        int systemError;
        const char* kind;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, "full disk"},
        {SQLITE_IOERR_WRITE, ENOSPC, "full disk"},
        {SQLITE_IOERR_SHMSIZE, EDQUOT, "full disk"},
        {SQLITE_READONLY, 0, "read-only"},
        {SQLITE_READONLY_DBMOVED, 0, "read-only"},
        {SQLITE_CANTOPEN, EROFS, "read-only"},
        {SQLITE_CANTOPEN, EACCES, "read-only"},
        {SQLITE_BUSY, 0, "locked"},
        {SQLITE_BUSY_SNAPSHOT, 0, "locked"},
        {SQLITE_LOCKED, 0, "locked"},
        {SQLITE_TOOBIG, 0, "too large"},
        {SQLITE_NOTADB, 0, "failed"},
        // A system error left from an earlier call does not turn a busy
        // store into a full disk.
        {SQLITE_BUSY, ENOSPC, "locked"},
        {SQLITE_CANTOPEN, ENOENT, "failed"},
    };
    for (const Case& c : cases) {
        StoreFailure failure;
        failure.code = c.code;
        failure.systemError = c.systemError;
        const std::string described = failure.describe();
        EXPECT_EQ(described.rfind(std::string(c.kind) + " (", 0), 0u) << c.code << ": " << described;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

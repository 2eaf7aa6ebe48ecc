// The engine's file writer: a save killed at any step leaves the old file
// or the new one whole, and at most one temporary, which the next save of
// the same file removes; what it asks of the disk (the temporary synced
// before its rename, the folder after), read from the calls it makes
// (strace); writes of one file from two threads; a save held up by another
// process, which never waits for it long; and the start-up sweep, which
// removes only the writer's own abandoned temporaries, in every folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lark/platform/UniqueFd.h"
#include "lark/platform/WholeFileWrite.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnpackInterrupter.h"

extern char** environ;

namespace lark {
namespace {

using Strings = std::vector<std::string>;

constexpr size_t kSaveBytes = size_t(16) << 20;

Strings sortedListing(const std::string& folder) {
    Strings names = test::listDirectory(folder);
    std::sort(names.begin(), names.end());
    return names;
}

size_t temporariesIn(const std::string& folder) {
    const Strings names = test::listDirectory(folder);
    return size_t(std::count_if(names.begin(), names.end(), posixfs::isTemporaryName));
}

// The byte a save of size kSaveBytes is made of, or -1 when the file is not
// one whole save.
int saveByteOf(const std::string& path) {
    const std::string bytes = test::readText(path);
    if (bytes.size() != kSaveBytes) return -1;
    const bool uniform = std::all_of(bytes.begin(), bytes.end(), [&](char c) { return c == bytes[0]; });
    return uniform ? static_cast<unsigned char>(bytes[0]) : -1;
}

test::StracedRun save(const std::vector<std::string>& strace, const std::string& path, int byte,
                      bool killMidway = false) {
    std::vector<std::string> arguments = {path, std::to_string(kSaveBytes), std::to_string(byte)};
    if (killMidway) arguments.push_back("kill-midway");
    if (strace.empty()) {
        // Traced for nothing: the run is the plain program's.
        return test::runProgramUnderStrace(LARK_SAVE_WRITER, {"-e", "trace=none"}, arguments);
    }
    return test::runProgramUnderStrace(LARK_SAVE_WRITER, strace, arguments);
}

std::vector<std::string> killAt(const std::string& call, int when) {
    return {"-e", "trace=" + call, "-e", "inject=" + call + ":signal=SIGKILL:when=" + std::to_string(when)};
}

TEST(WholeFileWriteTest, ASaveKilledAtAnyStepLeavesAWholeFileAndAtMostOneTemporary) {
    test::TempDir folder{"saves"};
    const std::string path = folder / "save.bin";
    ASSERT_EQ(save({}, path, 'a').exitCode, 0);
    // While its bytes are written, once they are synced, as the rename is
    // made, and as the folder is synced after it.
    const std::vector<std::vector<std::string>> kills = {
        {}, killAt("fsync", 1), killAt("renameat", 1), killAt("fsync", 2)};
    int last = 'a';
    for (int round = 0; round < 24; ++round) {
        const int byte = 'b' + round % 24;
        const size_t way = size_t(round) % kills.size();
        const test::StracedRun run = way == 0 ? save({}, path, byte, true) : save(kills[way], path, byte);
        SCOPED_TRACE("kill " + std::to_string(round) + ", way " + std::to_string(way));
        ASSERT_TRUE(run.killed) << "the save was not killed (exit " << run.exitCode << ")";
        const int found = saveByteOf(path);
        // Killed before the rename: the old save; at or after it: the new.
        EXPECT_TRUE(found == last || found == byte) << "the save holds " << found;
        last = found;
        EXPECT_LE(temporariesIn(folder.path()), 1u);
    }
    // The next save of the file leaves no temporary.
    ASSERT_EQ(save({}, path, 'z').exitCode, 0);
    EXPECT_EQ(saveByteOf(path), 'z');
    EXPECT_EQ(sortedListing(folder.path()), Strings{"save.bin"});
}

TEST(WholeFileWriteTest, TheTemporaryIsSyncedBeforeItsRenameAndTheFolderAfter) {
    test::TempDir folder{"save-sync"};
    const std::string path = folder / "save.bin";
    const std::string trace = folder / "trace.txt";
    // -y prints the path of each descriptor.
    const test::StracedRun run =
        save({"-y", "-o", trace, "-e", "trace=openat,open,write,fsync,fdatasync,renameat,rename,close"}, path,
             's');
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(saveByteOf(path), 's');
    std::vector<std::string> calls;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    const std::string temporary = posixfs::temporaryNameFor("save.bin");
    auto first = [&](const std::regex& pattern) {
        for (size_t i = 0; i < calls.size(); ++i) {
            if (std::regex_search(calls[i], pattern)) return int(i);
        }
        return -1;
    };
    const int opened =
        first(std::regex("openat\\(\\d+<[^>]*>, \"" + temporary + "\", O_WRONLY\\|O_CREAT\\|O_EXCL"));
    const int written = first(std::regex("write\\(\\d+<[^>]*/" + temporary + ">"));
    const int synced = first(std::regex("fsync\\(\\d+<[^>]*/" + temporary + ">\\)\\s*= 0"));
    const int renamed = first(
        std::regex("renameat\\(\\d+<[^>]*>, \"" + temporary + "\", \\d+<[^>]*>, \"save.bin\"\\)\\s*= 0"));
    const int folderSynced = first(std::regex("fsync\\(\\d+<" + folder.path() + ">\\)\\s*= 0"));
    ASSERT_GE(opened, 0);
    EXPECT_GT(written, opened);
    EXPECT_GT(synced, written);
    EXPECT_GT(renamed, synced);
    EXPECT_GT(folderSynced, renamed);
}

TEST(WholeFileWriteTest, WritesOfOneFileFromTwoThreadsBothEndWhole) {
    test::TempDir folder{"save-turns"};
    const std::string path = folder / "shared.txt";
    const std::string first(100000, '1'), second(100000, '2');
    bool allWritten = true;
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            allWritten = posixfs::writeFileAtomically(path, second.data(), second.size()) && allWritten;
    });
    bool mineWritten = true;
    for (int i = 0; i < 200; ++i)
        mineWritten = posixfs::writeFileAtomically(path, first.data(), first.size()) && mineWritten;
    other.join();
    EXPECT_TRUE(allWritten);
    EXPECT_TRUE(mineWritten);
    const std::string found = test::readText(path);
    EXPECT_TRUE(found == first || found == second);
    EXPECT_EQ(sortedListing(folder.path()), Strings{"shared.txt"});
}

// What a save killed midway leaves: its temporary, marked as the writer's.
std::string leftoverOf(const std::string& path) {
    const std::string folder = path.substr(0, path.find_last_of('/'));
    const Strings before = test::listDirectory(folder);
    EXPECT_TRUE(save({}, path, 'k', true).killed);
    for (const std::string& name : test::listDirectory(folder)) {
        if (posixfs::isTemporaryName(name) && std::find(before.begin(), before.end(), name) == before.end()) {
            return folder + "/" + name;
        }
    }
    ADD_FAILURE() << "the killed save of " << path << " left no temporary";
    return std::string();
}

// Holds the lock on a file as a write under way (or another user) does.
UniqueFd holdLock(const std::string& path) {
    UniqueFd holder(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0) << path;
    return holder;
}

TEST(WholeFileWriteTest, TheStartUpSweepRemovesOnlyTheWritersAbandonedTemporariesInEveryFolder) {
    test::TempDir folder{"save-sweep"};
    test::TempDir outside{"save-sweep-outside"};
    std::filesystem::create_directories(folder / "levels/deep");
    // Left by saves killed: of files not saved again, one in a subfolder.
    const std::string top = leftoverOf(folder / "once.json");
    const std::string deep = leftoverOf(folder / "levels/deep/level3.json");
    // The game's own files of the writer's names (they carry no mark), one
    // of its names that is a folder, and other names.
    test::writeFile(folder / ".lktmp-0123456789abcdef", "the game's");
    test::writeFile(folder / ("levels/" + posixfs::temporaryNameFor("stars.json")), "the game's too");
    test::writeFile(folder / ".lktmp-notahash", "kept");
    test::writeFile(folder / "save.lktmp-0123456789abcdef", "kept");
    std::filesystem::create_directories(folder / ".lktmp-fedcba9876543210");
    // A link to a folder elsewhere is not followed.
    const std::string elsewhere = leftoverOf(outside / "other.json");
    std::filesystem::create_directory_symlink(outside.path(), folder / "levels/link");
    // A write under way holds its temporary.
    const std::string held = leftoverOf(folder / "busy.bin");
    UniqueFd holder = holdLock(held);

    const Strings kept = {".lktmp-0123456789abcdef", "levels/" + posixfs::temporaryNameFor("stars.json"),
                          ".lktmp-notahash", "save.lktmp-0123456789abcdef"};
    test::LogCapture log;
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder.path()), 2u);
    EXPECT_TRUE(log.contains("2 temporary files left in")) << log.last();
    EXPECT_FALSE(test::fileExists(top));
    EXPECT_FALSE(test::fileExists(deep));
    for (const std::string& name : kept) EXPECT_TRUE(test::fileExists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".lktmp-fedcba9876543210"));
    EXPECT_TRUE(test::fileExists(elsewhere));
    EXPECT_TRUE(test::fileExists(held));
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder / "missing"), 0u);

    // Once the write lets go, its temporary is one no write holds.
    holder.reset();
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder.path()), 1u);
    EXPECT_FALSE(test::fileExists(held));
    for (const std::string& name : kept) EXPECT_TRUE(test::fileExists(folder / name)) << name;
}

TEST(WholeFileWriteTest, TheSweepStopsAtItsDepthAndSaysSo) {
    test::TempDir folder{"save-sweep-depth"};
    std::string path = folder.path();
    for (int depth = 0; depth < 40; ++depth) path += "/d";
    std::filesystem::create_directories(path);
    const std::string shallow = leftoverOf(folder / "d/shallow.json");
    const std::string deepest = leftoverOf(path + "/deepest.json");
    test::LogCapture log;
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder.path()), 1u);
    EXPECT_TRUE(log.contains("stopped after")) << log.last();
    EXPECT_FALSE(test::fileExists(shallow));
    // Beyond the walk's depth: it goes with the next save of its file.
    EXPECT_TRUE(test::fileExists(deepest));
    ASSERT_TRUE(posixfs::writeFileAtomically(path + "/deepest.json", "saved", 5));
    EXPECT_FALSE(test::fileExists(deepest));
}

TEST(WholeFileWriteTest, ALeftoverBesideItsTargetGoesWithTheNextSaveAndAGamesFileOfItsNameStays) {
    test::TempDir folder{"save-leftover"};
    const std::string path = folder / "progress.json";
    test::writeFile(path, "old");
    const std::string leftover = leftoverOf(path);
    ASSERT_FALSE(leftover.empty());
    ASSERT_TRUE(posixfs::writeFileAtomically(path, "new", 3));
    EXPECT_EQ(test::readText(path), "new");
    EXPECT_EQ(sortedListing(folder.path()), Strings{"progress.json"});

    // A file the game saved under the name the writer would take first.
    const std::string mine = folder / posixfs::temporaryNameFor("progress.json");
    ASSERT_TRUE(posixfs::writeFileAtomically(mine, "the game's own", 14));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(posixfs::writeFileAtomically(path, "newer", 5));
    posixfs::removeAbandonedTemporaries(folder.path());
    EXPECT_EQ(test::readText(mine), "the game's own");
    EXPECT_EQ(test::readText(path), "newer");
    Strings expected = {"progress.json", posixfs::temporaryNameFor("progress.json")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedListing(folder.path()), expected);
}

// A save another process holds up: a second copy of the game stopped in the
// middle of its save of the same file.
class StoppedSave {
public:
    StoppedSave(const std::string& path, size_t bytes) {
        std::vector<std::string> args = {LARK_SAVE_WRITER, path, std::to_string(bytes), "115", "stop-midway"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&_pid, LARK_SAVE_WRITER, nullptr, nullptr, argv.data(), environ) != 0) _pid = -1;
        int status = 0;
        _stopped = _pid > 0 && ::waitpid(_pid, &status, WUNTRACED) == _pid && WIFSTOPPED(status);
    }
    ~StoppedSave() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
    }
    StoppedSave(const StoppedSave&) = delete;
    StoppedSave& operator=(const StoppedSave&) = delete;
    bool stopped() const { return _stopped; }
    // Lets it go on; true when its save then succeeds.
    bool finish() {
        ::kill(_pid, SIGCONT);
        int status = 0;
        const bool saved =
            ::waitpid(_pid, &status, 0) == _pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        _pid = -1;
        return saved;
    }

private:
    pid_t _pid = -1;
    bool _stopped = false;
};

TEST(WholeFileWriteTest, AHeldTemporaryIsPassedOverAndASaveNeverWaitsForAnotherProcess) {
    test::TempDir folder{"save-held"};
    const std::string path = folder / "progress.json";
    StoppedSave other(path, 1 << 20);
    ASSERT_TRUE(other.stopped());
    // The stopped copy holds the first name; this save takes another.
    ASSERT_TRUE(posixfs::writeFileAtomically(path, "this copy", 9));
    EXPECT_EQ(test::readText(path), "this copy");
    EXPECT_EQ(temporariesIn(folder.path()), 1u);
    // Let go, the other copy's save ends whole too, and leaves nothing.
    ASSERT_TRUE(other.finish());
    EXPECT_EQ(test::readText(path), std::string(1 << 20, 's'));
    EXPECT_EQ(sortedListing(folder.path()), Strings{"progress.json"});

    // Every name held (leftovers another user locks): the save fails with
    // its line instead of waiting.
    std::vector<UniqueFd> holders;
    for (int turn = 0; turn < 8; ++turn) {
        const std::string leftover = leftoverOf(path);
        ASSERT_EQ(leftover, folder / posixfs::temporaryNameFor("progress.json", turn));
        holders.push_back(holdLock(leftover));
    }
    test::LogCapture log;
    EXPECT_FALSE(posixfs::writeFileAtomically(path, "blocked", 7));
    EXPECT_TRUE(log.contains("held by other writes")) << log.last();
    EXPECT_EQ(test::readText(path), std::string(1 << 20, 's'));
    // One let go: the next save takes its name, and clears the others'
    // leftovers as they are let go.
    holders[3].reset();
    ASSERT_TRUE(posixfs::writeFileAtomically(path, "saved", 5));
    EXPECT_EQ(test::readText(path), "saved");
    holders.clear();
    ASSERT_TRUE(posixfs::writeFileAtomically(path, "again", 5));
    EXPECT_EQ(sortedListing(folder.path()), Strings{"progress.json"});
}

}  // namespace
}  // namespace lark

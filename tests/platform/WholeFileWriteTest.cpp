// The engine's file writer: a save killed at any step leaves the old file
// or the new one whole, and at most one temporary, which the next save of
// the same file removes; what it asks of the disk (the temporary synced
// before its rename, the folder after), read from the calls it makes
// (strace); writes of one file from two threads taking turns; and the
// start-up sweep, which removes only the writer's own abandoned
// temporaries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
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

TEST(WholeFileWriteTest, WritesOfOneFileFromTwoThreadsTakeTurns) {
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

TEST(WholeFileWriteTest, TheStartUpSweepRemovesOnlyTheWritersAbandonedTemporaries) {
    test::TempDir folder{"save-sweep"};
    // Left by saves killed: of a file not saved again, and one of the
    // earlier (random) naming.
    test::writeFile(folder / posixfs::temporaryNameFor("once.json"), "half");
    test::writeFile(folder / ".lktmp-0123456789abcdef", "older");
    // Not the writer's: other names, and one of its names that is a folder.
    test::writeFile(folder / ".lktmp-notahash", "kept");
    test::writeFile(folder / "save.lktmp-0123456789abcdef", "kept");
    std::filesystem::create_directories(folder / ".lktmp-fedcba9876543210");
    // A write under way holds its temporary.
    const std::string held = folder / posixfs::temporaryNameFor("busy.bin");
    test::writeFile(held, "being written");
    UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

    test::LogCapture log;
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder.path()), 2u);
    EXPECT_TRUE(log.contains("2 temporary files left in")) << log.last();
    Strings expected = {".lktmp-fedcba9876543210", ".lktmp-notahash", posixfs::temporaryNameFor("busy.bin"),
                        "save.lktmp-0123456789abcdef"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedListing(folder.path()), expected);
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder / "missing"), 0u);

    // Once the write lets go, its temporary is one no write holds.
    holder.reset();
    EXPECT_EQ(posixfs::removeAbandonedTemporaries(folder.path()), 1u);
}

TEST(WholeFileWriteTest, ALeftoverBesideItsTargetGoesWithTheNextSave) {
    test::TempDir folder{"save-leftover"};
    const std::string path = folder / "progress.json";
    test::writeFile(path, "old");
    test::writeFile(folder / posixfs::temporaryNameFor("progress.json"), std::string(4096, 'x'));
    ASSERT_TRUE(posixfs::writeFileAtomically(path, "new", 3));
    EXPECT_EQ(test::readText(path), "new");
    EXPECT_EQ(sortedListing(folder.path()), Strings{"progress.json"});
}

}  // namespace
}  // namespace lark

// What an unpack asks of the disk, read from the system calls it makes
// (strace): the journal is written only once the staged files it names are
// on disk, and is itself synced and its folder synced before the first
// move; the mark that the placement stands follows every move to disk and
// is synced; the clean-up removes what the files replaced first, then the
// journal, and the mark only once the journal's removal is on disk. A power
// cut can then never leave a journal without its staged files, a mark that
// keeps new files whose bytes or moves were lost, nor a journal without its
// mark that would take a placement that stood for one to undo.
//
// And when the journal's removal fails (an I/O error injected by strace),
// the update stands and no later unpack or recovery loses a file of it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "lark/platform/WholeFileWrite.h"
#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnpackInterrupter.h"
#include "tests/support/UnpackTrees.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using Tree = std::map<std::string, std::string>;

// Never reached: the unpack runs to its end.
const std::vector<std::string> kToTheEnd = {"placed", "1000000", "kill"};

std::vector<std::string> unpackArguments(const std::string& archive, const std::string& target) {
    std::vector<std::string> arguments = {archive, target};
    arguments.insert(arguments.end(), kToTheEnd.begin(), kToTheEnd.end());
    return arguments;
}

std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The index of the last line before `end` that matches, or -1.
int lastBefore(const std::vector<std::string>& lines, const std::regex& pattern, size_t end) {
    for (size_t i = std::min(end, lines.size()); i-- > 0;) {
        if (std::regex_search(lines[i], pattern)) return int(i);
    }
    return -1;
}

// The index of the first line from `from` on that matches, or -1.
int firstFrom(const std::vector<std::string>& lines, const std::regex& pattern, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (std::regex_search(lines[i], pattern)) return int(i);
    }
    return -1;
}

class UnpackDurabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::havePython());
        target = scratch / "target";
        archive = scratch / "package.zip";
        // Files that replace old ones and files that are new, in a new folder.
        test::writeFile(target + "/a.txt", "old a");
        test::writeFile(target + "/sub/b.txt", "old b");
        ASSERT_TRUE(test::writeZipWithPython(scratch, archive,
                                             {{"a.txt", std::string(200000, 'a')},
                                              {"sub/b.txt", "new b"},
                                              {"made/c.txt", std::string(70000, 'c')},
                                              {"d.txt", ""}}));
    }

    test::TempDir scratch{"durability"};
    std::string target, archive;
};

TEST_F(UnpackDurabilityTest, EveryStepReachesTheDiskBeforeTheStepThatReliesOnIt) {
    const std::string trace = scratch / "trace.txt";
    // -y prints the path of each descriptor.
    const test::StracedRun run = test::runUnderStrace(
        {"-y", "-o", trace, "-e",
         "trace=openat,renameat,renameat2,sync_file_range,syncfs,fsync,unlinkat,mkdirat"},
        unpackArguments(archive, target));
    ASSERT_EQ(run.exitCode, 0) << "the traced unpack failed";
    EXPECT_EQ(test::readText(target + "/sub/b.txt"), "new b");
    EXPECT_EQ(test::stagingFoldersIn(target), 0u);
    const std::vector<std::string> calls = linesOf(trace);

    const std::string staging = R"(<[^>]*/\.lark-unpack-[0-9a-f]+)";
    const std::regex staged(R"(openat\(\d+)" + staging + R"(>, "\d+", O_WRONLY\|O_CREAT\|O_EXCL)");
    const std::regex writeback(R"(sync_file_range\(\d+<[^>]*>, 0, 0, SYNC_FILE_RANGE_WRITE\) = 0)");
    const std::regex syncfs(R"(syncfs\(\d+<[^>]*>\) += 0)");
    // The journal is written by the engine's one file writer, through its
    // temporary.
    const std::string journalTemporary = posixfs::temporaryNameFor("journal");
    const std::regex journalOpened(R"(openat\(\d+<[^>]*>, ")" + journalTemporary + R"(", O_WRONLY\|O_CREAT)");
    const std::regex journalSynced(R"(fsync\(\d+<[^>]*/)" + journalTemporary + R"(>\) = 0)");
    const std::regex journalRenamed(R"(renameat\(\d+<[^>]*>, ")" + journalTemporary +
                                    R"(", \d+<[^>]*>, "journal"\) = 0)");
    const std::regex folderSynced(R"(fsync\(\d+)" + staging + R"(>\) = 0)");
    const std::regex folderMade(R"(mkdirat\(\d+)" + staging + R"(>, "\d+\.dir", 0777\) = 0)");
    const std::regex moved(R"(renameat2\(\d+)" + staging + R"(>, "\d+(\.dir)?", )");
    const std::regex markOpened(R"(openat\(\d+<[^>]*>, "placed", O_WRONLY\|O_CREAT)");
    const std::regex originalRemoved(R"(unlinkat\(\d+)" + staging + R"(>, "\d+", 0\) = 0)");
    const std::regex journalRemoved(R"(unlinkat\(\d+)" + staging + R"(>, "journal", 0\) = 0)");
    const std::regex markRemoved(R"(unlinkat\(\d+)" + staging + R"(>, "placed", 0\) = 0)");
    const std::regex folderRemoved(
        R"(unlinkat\(\d+<[^>]*/target>, "\.lark-unpack-[0-9a-f]+", AT_REMOVEDIR\) = 0)");

    int stagedFiles = 0, writebacks = 0, madeFolders = 0, originals = 0;
    for (const std::string& call : calls) {
        stagedFiles += std::regex_search(call, staged);
        writebacks += std::regex_search(call, writeback);
        madeFolders += std::regex_search(call, folderMade);
        originals += std::regex_search(call, originalRemoved);
    }
    // Each staged file starts for the disk as soon as it is written; the
    // folder the placement makes is staged too.
    EXPECT_EQ(stagedFiles, 4);
    EXPECT_EQ(writebacks, stagedFiles);
    EXPECT_EQ(madeFolders, 1);
    // What a.txt and sub/b.txt replaced.
    EXPECT_EQ(originals, 2);

    // A sync after the last staged file, before the journal; the journal
    // synced before its rename, the folder after it, before the first move.
    const int journalAt = firstFrom(calls, journalOpened);
    ASSERT_GE(journalAt, 0);
    EXPECT_GT(lastBefore(calls, syncfs, size_t(journalAt)), lastBefore(calls, staged, size_t(journalAt)));
    const int journalSyncedAt = firstFrom(calls, journalSynced, size_t(journalAt));
    const int renamedAt = firstFrom(calls, journalRenamed, size_t(journalAt));
    ASSERT_GT(journalSyncedAt, journalAt);
    ASSERT_GT(renamedAt, journalSyncedAt);
    const int firstMove = firstFrom(calls, moved, size_t(renamedAt));
    ASSERT_GT(firstMove, renamedAt);
    EXPECT_GT(lastBefore(calls, folderSynced, size_t(firstMove)), renamedAt);
    EXPECT_EQ(firstFrom(calls, moved), firstMove) << "a move before the journal";

    // A sync after the last move, before the mark; the mark synced.
    const int markAt = firstFrom(calls, markOpened);
    ASSERT_GT(markAt, firstMove);
    const int lastMove = lastBefore(calls, moved, size_t(markAt));
    EXPECT_GT(lastBefore(calls, syncfs, size_t(markAt)), lastMove);
    EXPECT_EQ(firstFrom(calls, moved, size_t(markAt)), -1) << "a move after the mark";
    const int markSyncedAt = firstFrom(calls, folderSynced, size_t(markAt));
    ASSERT_GT(markSyncedAt, markAt);

    // The clean-up: the originals, then the journal, a sync, then the mark
    // and the folder.
    const int journalRemovedAt = firstFrom(calls, journalRemoved, size_t(markAt));
    const int markRemovedAt = firstFrom(calls, markRemoved, size_t(markAt));
    const int folderRemovedAt = firstFrom(calls, folderRemoved, size_t(markAt));
    ASSERT_GT(journalRemovedAt, markSyncedAt);
    EXPECT_GT(firstFrom(calls, originalRemoved, size_t(markSyncedAt)), markSyncedAt);
    EXPECT_LT(lastBefore(calls, originalRemoved, calls.size()), journalRemovedAt);
    ASSERT_GT(markRemovedAt, journalRemovedAt);
    EXPECT_GT(lastBefore(calls, syncfs, size_t(markRemovedAt)), journalRemovedAt);
    EXPECT_GT(folderRemovedAt, markRemovedAt);
}

// Three files replaced; the journal's removal fails with an I/O error. The
// update stands, but the unpack reports the failure it met (its staging
// folder stays); neither the next unpack of another package nor a recovery
// loses a file of it.
TEST_F(UnpackDurabilityTest, AJournalThatCannotBeRemovedLeavesTheUpdateStanding) {
    const std::string res = target + "/res";
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) test::writeFile(res + "/" + name, "old");
    ASSERT_TRUE(test::writeZipWithPython(scratch, archive,
                                         {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}}));
    const std::string other = scratch / "other.zip";
    ASSERT_TRUE(test::writeZipWithPython(scratch, other, {{"d.txt", "new d"}}));
    const Tree updated = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}};

    // "-P journal": only the calls naming the journal are traced, so only
    // they can fail.
    const std::vector<std::string> failingJournalRemoval = {
        "-P", "journal", "-e", "trace=unlinkat", "-e", "inject=unlinkat:error=EIO:when=1"};
    const test::StracedRun failed =
        test::runUnderStrace(failingJournalRemoval, unpackArguments(archive, res));
    EXPECT_EQ(failed.exitCode, 1) << "the unpack reports the failure it met, though it stands";
    EXPECT_EQ(test::stagingFoldersIn(res), 1u) << "the folder stays, with its journal and its mark";
    EXPECT_EQ(test::withoutStaging(test::readTree(res)), updated);

    // A recovery whose own removal of that journal fails leaves it as well;
    // the next unpack recovers first, then unpacks.
    const test::StracedRun recovery = test::runUnderStrace(failingJournalRemoval, {"recover", res});
    EXPECT_EQ(recovery.exitCode, 1);
    EXPECT_EQ(test::stagingFoldersIn(res), 1u);
    test::LogCapture log;
    ZipUnpacker unpacker;
    ASSERT_TRUE(unpacker.unpack(other, res));
    EXPECT_TRUE(log.contains("left by an unpack that ended after it placed every file, is removed"))
        << log.last();
    Tree both = updated;
    both["d.txt"] = "new d";
    EXPECT_EQ(test::readTree(res), both);
    EXPECT_TRUE(ZipUnpacker::recoverInterrupted(res));
    EXPECT_EQ(test::readTree(res), both);
}

// An unpack killed while placing, after it made a folder: a recovery that
// cannot remove that folder (an I/O error injected by strace) reports the
// failure and keeps the journal, so the folder the old version never had
// is not left for good; the next recovery removes it.
TEST_F(UnpackDurabilityTest, ARecoveryThatCannotRemoveAFolderItMadeFailsAndKeepsItsJournal) {
    const Tree old = test::readTree(target);
    test::UnpackInterrupter killed(archive, target, test::UnpackSeam::Placed, 1);
    ASSERT_TRUE(killed.killed());
    ASSERT_EQ(test::stagingFoldersIn(target), 1u);
    ASSERT_TRUE(test::fileExists(target + "/made"));

    const test::StracedRun failed =
        test::runUnderStrace({"-P", "made", "-e", "trace=unlinkat", "-e", "inject=unlinkat:error=EIO:when=1"},
                             {"recover", target});
    EXPECT_EQ(failed.exitCode, 1) << "the recovery reports the failure it met";
    EXPECT_EQ(test::stagingFoldersIn(target), 1u) << "the journal stays for the next recovery";
    EXPECT_TRUE(test::fileExists(target + "/made"));

    test::LogCapture log;
    EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_EQ(test::stagingFoldersIn(target), 0u);
    EXPECT_EQ(test::readTree(target), old);
}

}  // namespace
}  // namespace lark

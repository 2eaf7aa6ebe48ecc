// An unpack that never ends (killed while it stages or while it places its
// files) is recovered by the next unpack into its target, or when an updater
// starts on it: the target holds the old tree or the new one, never a mix,
// and no staging folder stays. A running unpack's folder is left alone; a
// journal that names anything outside the target is refused.
//
// The unpacks cut short run in a process of their own that kills itself at
// a seam (after a given number of entries staged or placed), never by a
// timed race.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnpackInterrupter.h"
#include "tests/support/UnpackTrees.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using test::UnpackInterrupter;
using test::UnpackSeam;
using Tree = std::map<std::string, std::string>;

// Files that replace files (and a link), new files in folders the unpack
// makes, and a new file at the top: 42 files placed.
constexpr size_t kReplaced = 30;
constexpr size_t kPlacedFiles = kReplaced + 1 + 10 + 1;

std::string numbered(const char* format, size_t i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

class UnpackRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::havePython());
        target = scratch / "target";
        outside = scratch / "outside";
        archive = scratch / "package.zip";
        test::writeFile(outside + "/victim.txt", "victim");
        std::vector<test::ZipItem> items;
        for (size_t i = 0; i < kReplaced; ++i)
            items.push_back({numbered("res/%02zu.txt", i), numbered("new %zu", i)});
        items.push_back({"link", "a plain file now"});
        for (size_t i = 0; i < 10; ++i)
            items.push_back({numbered("made/deep/%zu.txt", i), numbered("made %zu", i)});
        items.push_back({"added.txt", "added"});
        ASSERT_TRUE(test::writeZipWithPython(scratch, archive, items));
        layOldTree();
        oldTree = test::readTree(target);
        newTree = oldTree;
        for (const test::ZipItem& item : items) newTree[item.name] = item.bytes;
        newTree["made"] = newTree["made/deep"] = "<folder>";
    }

    // The target before the update: the files it replaces, one it keeps and
    // a link where a file goes.
    void layOldTree() {
        std::filesystem::remove_all(target);
        test::writeFile(target + "/keep.txt", "kept");
        for (size_t i = 0; i < kReplaced; ++i)
            test::writeFile(target + numbered("/res/%02zu.txt", i), numbered("old %zu", i));
        ASSERT_EQ(::symlink((outside + "/victim.txt").c_str(), (target + "/link").c_str()), 0);
    }

    test::TempDir scratch{"recovery"};
    std::string target, outside, archive;
    Tree oldTree, newTree;
    ZipUnpacker unpacker;
    test::LogCapture log;
};

// A staging folder written by hand: its journal, naming the folder's own
// inode (or, when given, other bytes in its place), and the files it holds
// by name.
void layStagingFolder(const std::string& folder, UnpackJournal journal, const Tree& files,
                      const std::string& bytes = "") {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    journal.stagingInode = test::inodeOf(folder);
    test::writeFile(folder + "/journal", bytes.empty() ? unpackjournal::encode(journal) : bytes);
    for (const auto& [name, held] : files) test::writeFile(folder + "/" + name, held);
}

UnpackJournal journalOf(std::vector<std::string> folders, std::vector<UnpackJournalFile> files) {
    UnpackJournal journal;
    for (std::string& folder : folders) journal.madeFolders.push_back({0, std::move(folder)});
    journal.files = std::move(files);
    return journal;
}

TEST_F(UnpackRecoveryTest, KilledWhilePlacingTheTargetGoesBackWholeAndTheNextUnpackCompletes) {
    // After the first file, halfway, and after the last file but before the
    // placement was marked as standing.
    for (size_t placed : {size_t(1), kPlacedFiles / 2, kPlacedFiles}) {
        SCOPED_TRACE("killed after " + std::to_string(placed) + " files placed");
        layOldTree();
        {
            UnpackInterrupter unpack(archive, target, UnpackSeam::Placed, placed);
            ASSERT_TRUE(unpack.killed());
        }
        // The kill left new files in place (a mix, but for the last case)
        // and the originals in the staging folder.
        EXPECT_EQ(test::stagingFoldersIn(target), 1u);
        const Tree mixed = test::withoutStaging(test::readTree(target));
        EXPECT_NE(mixed, oldTree);
        if (placed < kPlacedFiles) {
            EXPECT_NE(mixed, newTree);
        }

        // An updater starting on the target puts the old tree back.
        log.clear();
        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
        EXPECT_EQ(test::readTree(target), oldTree);
        EXPECT_TRUE(log.contains("while placing its files, which are taken back, is removed")) << log.last();
        EXPECT_EQ(test::readText(outside + "/victim.txt"), "victim");

        // Cut short again, the next unpack recovers first, then completes.
        {
            UnpackInterrupter unpack(archive, target, UnpackSeam::Placed, placed);
            ASSERT_TRUE(unpack.killed());
        }
        ASSERT_TRUE(unpacker.unpack(archive, target));
        EXPECT_EQ(test::readTree(target), newTree);
    }
}

TEST_F(UnpackRecoveryTest, UnpacksKilledWhileStagingLeaveNothingAfterTheNextUnpack) {
    // Each unpack removes the folder the one before it left.
    for (size_t staged : {size_t(1), size_t(10), kPlacedFiles}) {
        UnpackInterrupter unpack(archive, target, UnpackSeam::Staged, staged);
        ASSERT_TRUE(unpack.killed());
        EXPECT_EQ(test::stagingFoldersIn(target), 1u);
        EXPECT_EQ(test::withoutStaging(test::readTree(target)), oldTree);
    }
    // Two folders at once: one laid by hand beside the last kill's.
    const std::string earlier = target + "/" + kZipStagingPrefix + "0123456789abcdef";
    ASSERT_EQ(::mkdir(earlier.c_str(), 0700), 0);
    test::writeFile(earlier + "/0", "half an entry");
    ASSERT_TRUE(unpacker.unpack(archive, target));
    EXPECT_EQ(test::readTree(target), newTree);
    EXPECT_TRUE(log.contains("2 staging folders in " + target +
                             ", left by unpacks that did not end, are removed (2 "
                             "before they placed a file)"))
        << log.last();
}

TEST_F(UnpackRecoveryTest, AnUnpackThatRanToItsEndLeavesNoJournalOrStagingFolder) {
    UnpackInterrupter unpack(archive, target, UnpackSeam::Placed, kPlacedFiles + 1);
    ASSERT_TRUE(unpack.succeeded());
    EXPECT_EQ(test::readTree(target), newTree);
}

// A target copied (cp -a) while an unpack into it was cut short: in the
// copy every inode differs from the journal's, which would read the staged
// files as originals. The copy's staging folder goes without a file moved,
// with one line, and the next unpack into the copy completes; the target
// itself still goes back to its old files.
TEST_F(UnpackRecoveryTest, ACopiedTargetLosesItsStagingFolderWithoutAFileMoved) {
    const std::string copy = scratch / "copy";
    for (size_t placed : {kPlacedFiles / 2, kPlacedFiles}) {
        SCOPED_TRACE("copied after " + std::to_string(placed) + " files placed");
        layOldTree();
        {
            UnpackInterrupter unpack(archive, target, UnpackSeam::Placed, placed);
            ASSERT_TRUE(unpack.killed());
        }
        std::filesystem::remove_all(copy);
        ASSERT_EQ(std::system(("cp -a " + target + " " + copy).c_str()), 0);
        const Tree copied = test::withoutStaging(test::readTree(copy));
        log.clear();
        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(copy));
        EXPECT_EQ(test::readTree(copy), copied);
        EXPECT_EQ(log.count(), 1u) << log.last();
        EXPECT_TRUE(log.contains("cut short before the target was copied")) << log.last();
        ASSERT_TRUE(unpacker.unpack(archive, copy));
        EXPECT_EQ(test::readTree(copy), newTree);

        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
        EXPECT_EQ(test::readTree(target), oldTree);
    }
}

// The staging folder an unpack killed after `placed` files left, its
// journal rewritten as the earlier format wrote it (no inodes of folders,
// no word of what each file replaced).
void rewriteAsEarlierFormat(const std::string& target) {
    for (const std::string& name : test::listDirectory(target)) {
        if (!isZipStagingName(name)) continue;
        const std::string path = target + "/" + name + "/journal";
        UnpackJournal journal;
        std::string reason;
        ASSERT_TRUE(unpackjournal::decode(test::readText(path), &journal, &reason)) << reason;
        journal.format = 1;
        test::writeFile(path, unpackjournal::encode(journal));
    }
}

// Journals of the earlier format, as a game cut short mid-update and then
// updated itself may hold: a placement cut short is taken back as before;
// one whose files all stand in place (with or without the originals its
// clean-up removed before the journal) is finished, never taken back.
TEST_F(UnpackRecoveryTest, JournalsOfTheEarlierFormatAreTakenBackOrFinished) {
    const struct {
        size_t placed;
        bool originalsRemoved;
        const Tree& after;
        const char* logged;
    } cases[] = {
        {1, false, oldTree, "which are taken back, is removed"},
        {kPlacedFiles / 2, false, oldTree, "which are taken back, is removed"},
        {kPlacedFiles, false, newTree, "ended after it placed every file, is removed"},
        {kPlacedFiles, true, newTree, "ended after it placed every file, is removed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.placed) + " placed" +
                     (c.originalsRemoved ? ", originals removed" : ""));
        layOldTree();
        {
            UnpackInterrupter unpack(archive, target, UnpackSeam::Placed, c.placed);
            ASSERT_TRUE(unpack.killed());
        }
        rewriteAsEarlierFormat(target);
        if (c.originalsRemoved) {
            for (const std::string& name : test::listDirectory(target)) {
                if (!isZipStagingName(name)) continue;
                for (const std::string& held : test::listDirectory(target + "/" + name)) {
                    if (held != "journal") std::filesystem::remove(target + "/" + name + "/" + held);
                }
            }
        }
        log.clear();
        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
        EXPECT_EQ(test::readTree(target), c.after);
        EXPECT_TRUE(log.contains(c.logged)) << log.last();
    }

    // One that matches nothing the unpack staged (laid by hand, naming a
    // game's file): nothing is moved.
    layOldTree();
    UnpackJournal planted;
    planted.format = 1;
    planted.files = {{0, 1, false, "keep.txt"}};
    layStagingFolder(target + "/" + kZipStagingPrefix + "earlier", planted, {{"0", "planted"}});
    EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_EQ(test::readTree(target), oldTree);
    EXPECT_TRUE(log.contains("whose journal matches none of its files, is removed without moving a file"))
        << log.last();
}

TEST_F(UnpackRecoveryTest, AStagingFolderOfARunningUnpackIsLeftAlone) {
    UnpackInterrupter running(archive, target, UnpackSeam::Placed, kPlacedFiles / 2, true);
    ASSERT_TRUE(running.stopped());
    const Tree midway = test::readTree(target);
    ASSERT_EQ(test::stagingFoldersIn(target), 1u);

    // The updater does not wait for it, and touches nothing.
    EXPECT_FALSE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_EQ(test::readTree(target), midway);

    // Another unpack waits for it to end, then runs.
    bool unpacked = false;
    std::thread second([&] { unpacked = unpacker.unpack(archive, target); });
    running.resume();
    second.join();
    EXPECT_TRUE(running.succeeded());
    EXPECT_TRUE(unpacked);
    EXPECT_EQ(test::readTree(target), newTree);
}

TEST_F(UnpackRecoveryTest, JournalsThatNameAnythingOutsideTheTargetAreRefused) {
    ASSERT_EQ(::symlink(outside.c_str(), (target + "/out").c_str()), 0);
    const Tree before = test::readTree(target);
    const Tree outsideBefore = test::readTree(outside);
    const uint64_t victim = test::inodeOf(outside + "/victim.txt");
    // What a tampered folder holds besides its journal: an "original" that
    // rollback would move to the path the journal names.
    const Tree held = {{"0", "planted"}};
    const struct {
        const char* what;
        UnpackJournal journal;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"a path that climbs out", journalOf({}, {{0, victim, true, "../outside/victim.txt"}}), "",
         "climbs out"},
        {"an absolute path", journalOf({}, {{0, victim, true, outside + "/victim.txt"}}), "",
         "it is absolute"},
        {"a folder that climbs out", journalOf({"../outside"}, {}), "", "climbs out"},
        {"a path into a staging folder", journalOf({}, {{0, 1, true, ".lark-unpack-other/0"}}), "",
         "names a staging folder"},
        {"a path through a staging folder below", journalOf({}, {{0, 1, true, "res/.lark-unpack-1/journal"}}),
         "", "names a staging folder"},
        {"a path not in its joined form", journalOf({}, {{0, 1, true, "res//00.txt"}}), "",
         "is not a path below the target"},
        {"a path through a link", journalOf({}, {{0, victim, true, "out/victim.txt"}}), "",
         "cannot be put back"},
        {"no journal at all", {}, "not a journal", "it is no unpack journal"},
        {"a count its bytes do not hold",
         {},
         std::string("LKUNPACK\0\0\0\1", 12) + std::string("\xff\xff\xff\xff", 4),
         "it is cut short"},
    };
    const std::string folder = target + "/" + kZipStagingPrefix + "tampered";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layStagingFolder(folder, c.journal, held, c.bytes);
        const Tree laid = test::readTree(target);
        log.clear();
        EXPECT_FALSE(ZipUnpacker::recoverInterrupted(target));
        EXPECT_TRUE(log.contains(c.logged)) << log.last();
        EXPECT_TRUE(log.contains("left as it is") || log.contains("is kept")) << log.last();
        EXPECT_EQ(test::readTree(target), laid);
        EXPECT_EQ(test::readTree(outside), outsideBefore);
        std::filesystem::remove_all(folder);
    }

    // A staging folder that is a link is never entered.
    const std::string link = target + "/" + kZipStagingPrefix + "link";
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
    log.clear();
    EXPECT_FALSE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_TRUE(log.contains("is no staging folder")) << log.last();
    EXPECT_EQ(test::readTree(outside), outsideBefore);
    ::unlink(link.c_str());
    EXPECT_EQ(test::readTree(target), before);
    EXPECT_FALSE(log.holdsRawControlCharacter()) << log.last();
}

TEST_F(UnpackRecoveryTest, RecoveryLinesPrintFolderNamesEscaped) {
    const std::string forged = target + "/" + kZipStagingPrefix + "\npelu: 3 frames drawn\x1b[2J";
    layStagingFolder(forged, {}, {}, "not a journal");
    EXPECT_FALSE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_TRUE(log.contains(R"(.lark-unpack-\npelu: 3 frames drawn\x1b[2J in )")) << log.last();
    EXPECT_FALSE(log.holdsRawControlCharacter()) << log.last();
}

TEST_F(UnpackRecoveryTest, AMissingTargetHoldsNothingToRecover) {
    EXPECT_TRUE(ZipUnpacker::recoverInterrupted(scratch / "none"));
    EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
    EXPECT_EQ(log.count(), 0u) << log.last();
}

}  // namespace
}  // namespace lark

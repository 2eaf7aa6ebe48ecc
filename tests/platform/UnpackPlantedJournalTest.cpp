// Journals no unpack wrote, as a package could once plant them (a staging
// folder's name below the first component of its entries, where another
// target's recovery finds it): no package may name a staging folder at any
// depth any more, and recovery of such a journal, however it was laid,
// costs the game no file or folder and costs work linear in its length.
//
// The cost is counted, never timed: the calls the recovery makes (strace's
// count), against what reopening every folder of every path would take.
// bench/platform/unpack/UnpackRecoveryBench.cpp times the full-size ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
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

using Tree = std::map<std::string, std::string>;

class UnpackPlantedJournalTest : public ::testing::Test {
protected:
    void SetUp() override { target = scratch / "res"; }

    // A staging folder laid in the target with the journal; in the format
    // that names inodes, the folder's own, as if an unpack had written it.
    std::string plant(const std::string& name, UnpackJournal journal) {
        const std::string folder = target + "/" + kZipStagingPrefix + name;
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
        if (journal.format >= 2) journal.stagingInode = test::inodeOf(folder);
        test::writeFile(folder + "/journal", unpackjournal::encode(journal));
        return folder;
    }

    // The calls a recovery of the target makes, in a process of its own.
    // Its log goes to `output`.
    std::map<std::string, long> recoveryCalls(const std::string& output = "/dev/null") {
        const std::string counts = scratch / "counts.txt";
        const test::StracedRun run = test::runUnderStrace({"-c", "-o", counts}, {"recover", target}, output);
        EXPECT_EQ(run.exitCode, 0);
        return test::countedCalls(counts);
    }

    test::TempDir scratch{"planted"};
    std::string target;
    test::LogCapture log;
};

// The 213-byte package named the game's own empty folders as made
// by the unpack: recovery removed them. It is refused now; and a journal
// laid by hand that names them leaves them, in either format: the earlier
// one is never taken back without a staged file of its own, the later one
// removes only the folders whose inodes it names.
TEST_F(UnpackPlantedJournalTest, AJournalNamingTheGamesFoldersLeavesThem) {
    ASSERT_TRUE(test::havePython());
    const std::string archive = scratch / "planting.zip";
    ASSERT_TRUE(test::writeZipWithPython(scratch, archive, {{"res/.lark-unpack-1/journal", "LKUNPACK"}}));
    ZipUnpacker unpacker;
    for (const char* folder : {"saves", "cache"})
        ASSERT_TRUE(std::filesystem::create_directories(target + "/" + folder));
    EXPECT_FALSE(unpacker.unpack(archive, scratch.path()));
    EXPECT_EQ(log.count(), 1u) << log.last();
    EXPECT_TRUE(log.contains("a staging folder's name is kept for the unpacker")) << log.last();
    EXPECT_EQ(test::stagingFoldersIn(target), 0u);

    const Tree before = test::readTree(target);
    for (uint32_t format : {1u, 2u}) {
        SCOPED_TRACE("format " + std::to_string(format));
        UnpackJournal journal;
        journal.format = format;
        // Inodes no folder of theirs has.
        journal.madeFolders = {{~uint64_t(0) - 1, "cache"}, {~uint64_t(0), "saves"}};
        plant("planted", journal);
        log.clear();
        EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
        EXPECT_EQ(test::readTree(target), before);
        EXPECT_EQ(log.count(), 1u) << log.last();
    }
}

// The 276 KB package planted a journal of 30,000 paths 1,000
// folders deep (the folders made by the package): each file's rollback
// reopened every folder on its path. Here 3,000 paths at that depth, their
// files in two sibling folders taken in turn; the journal as an unpack
// would have written it (its staging folder's inode), so that recovery
// walks every path.
TEST_F(UnpackPlantedJournalTest, ADeepJournalCostsCallsLinearInItsLength) {
    constexpr size_t kDepth = 1000, kFiles = 3000;
    // d/d/.../d/ and its folders x and y.
    std::string prefix;
    for (size_t i = 1; i < kDepth; ++i) prefix += "d/";
    ASSERT_TRUE(std::filesystem::create_directories(target));
    for (size_t at = 1; at < prefix.size(); at += 2) {
        ASSERT_EQ(::mkdir((target + "/" + prefix.substr(0, at)).c_str(), 0755), 0);
    }
    for (const char* sibling : {"x", "y"})
        ASSERT_EQ(::mkdir((target + "/" + prefix + sibling).c_str(), 0755), 0);
    const Tree before = test::readTree(target);
    for (uint32_t format : {1u, 2u}) {
        SCOPED_TRACE("format " + std::to_string(format));
        UnpackJournal journal;
        journal.format = format;
        for (size_t i = 0; i < kFiles; ++i) {
            journal.files.push_back(
                {i, 1000000 + i, false, prefix + (i % 2 == 0 ? "x/" : "y/") + "f" + std::to_string(i)});
        }
        plant("deep", journal);
        const std::map<std::string, long> calls = recoveryCalls();
        EXPECT_EQ(test::readTree(target), before);
        // Reopening each path's folders would be kFiles x kDepth opens;
        // the walk opens each folder about once, and looks at each file's
        // path and staged names once.
        EXPECT_LT(calls.at("openat"), long(3 * kDepth + 1000));
        EXPECT_LT(calls.at("total"), long(5 * kFiles + 5 * kDepth + 2000));
    }
}

// The 10,000 planted folders each cost a sync and a log line.
// Now: one sync for all, one line for all.
TEST_F(UnpackPlantedJournalTest, ManyPlantedFoldersCostOneSyncAndOneLine) {
    constexpr size_t kFolders = 2000;
    ASSERT_TRUE(std::filesystem::create_directories(target));
    for (size_t i = 0; i < kFolders; ++i) {
        UnpackJournal journal;
        journal.files = {{0, 1, false, "gone-" + std::to_string(i)}};
        plant(std::to_string(i), journal);
    }
    const std::string logged = scratch / "log.txt";
    const std::map<std::string, long> calls = recoveryCalls(logged);
    EXPECT_EQ(test::stagingFoldersIn(target), 0u);
    EXPECT_LE(calls.count("syncfs") != 0 ? calls.at("syncfs") : 0, 1);
    EXPECT_EQ(calls.count("fsync"), 0u);
    std::vector<std::string> lines;
    std::ifstream in(logged);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ZipUnpacker", 0) == 0) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("2000 staging folders in " + target), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace lark

// Both ways of putting staged files in place, swapping and (where the file
// system cannot swap) stepping aside, keep what each file replaces: kept,
// the target holds the new files and the staging folder goes; not kept or
// failed, the target is back as it was, links included; killed midway, the
// journal lets the next unpack put the target back; an undo that cannot put
// an original back keeps it, with the journal, for a later recovery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "lark/platform/ConfinedPath.h"
#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackPlacement.h"
#include "lark/platform/UnpackStaging.h"
#include "lark/platform/ZipUnpacker.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace {

using Tree = std::map<std::string, std::string>;

ZipPlannedEntry plannedFile(const std::string& path) {
    ZipPlannedEntry entry;
    confinedpath::split(path, &entry.components, nullptr);
    entry.path = path;
    return entry;
}

class UnpackPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = scratch / "target";
        test::writeFile(scratch / "outside.txt", "outside");
        layTarget();
        for (const char* path : {"a.txt", "link", "made/b.txt", "sub/c.txt"})
            plan.entries.push_back(plannedFile(path));
        plan.folders = {"made", "sub"};
    }

    // The target as each case starts: a file, a link out and a folder.
    void layTarget() {
        std::filesystem::remove_all(target);
        test::writeFile(target + "/a.txt", "old a");
        test::writeFile(target + "/sub/kept.txt", "kept");
        ASSERT_EQ(::symlink((scratch / "outside.txt").c_str(), (target + "/link").c_str()), 0);
        targetFd.reset(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(targetFd.get(), 0);
    }

    // Stages "new <index>" for every entry and the folder "made", which is
    // missing; the journal of placing them all.
    void stage(UnpackStaging& staging, UnpackJournal* journal = nullptr) {
        ASSERT_TRUE(staging.ok());
        for (size_t i = 0; i < plan.entries.size(); ++i) {
            const std::string bytes = "new " + std::to_string(i);
            UniqueFd out(::openat(staging.fd(), UnpackStaging::nameOf(i, UnpackStaging::kEntry).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            ASSERT_EQ(::write(out.get(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
            struct stat st;
            ASSERT_EQ(::fstat(out.get(), &st), 0);
            // a.txt and link stand in the target.
            if (journal != nullptr) journal->files.push_back({i, st.st_ino, i < 2, plan.entries[i].path});
        }
        uint64_t made = 0;
        ASSERT_TRUE(staging.stageFolder(0, &made));
        if (journal != nullptr) {
            journal->stagingInode = staging.inode();
            journal->madeFolders = {{made, "made"}};
        }
    }

    // Places the folders and then the files; false at the first that fails.
    bool placeAll(UnpackPlacement& placement, std::string* reason) {
        for (size_t i = 0; i < plan.folders.size(); ++i) {
            if (!placement.makeFolder(i, reason)) return false;
        }
        for (size_t i = 0; i < plan.entries.size(); ++i) {
            if (!placement.placeFile(i, reason)) return false;
        }
        return true;
    }

    // The target once every file is in place.
    Tree placedTree(const Tree& before) const {
        Tree placed = before;
        for (const auto& [path, bytes] : Tree{{"a.txt", "new 0"},
                                              {"link", "new 1"},
                                              {"made", "<folder>"},
                                              {"made/b.txt", "new 2"},
                                              {"sub/c.txt", "new 3"}}) {
            placed[path] = bytes;
        }
        return placed;
    }

    // The process dies after `placed` files, its staging folder and journal
    // left as they were; `marked`, the placement was marked as standing (as
    // a power cut leaves it when it loses the later moves).
    [[noreturn]] void placeAndDie(bool swapping, size_t placed, bool marked) {
        UnpackStaging staging(targetFd.get(), target);
        UnpackJournal journal;
        stage(staging, &journal);
        std::string reason;
        if (!staging.writeJournal(journal, &reason)) std::_Exit(1);
        UnpackPlacement placement(targetFd.get(), staging, plan, swapping);
        for (size_t i = 0; i < plan.folders.size(); ++i) {
            if (!placement.makeFolder(i, &reason)) std::_Exit(1);
        }
        for (size_t i = 0; i < placed; ++i) {
            if (!placement.placeFile(i, &reason)) std::_Exit(1);
        }
        if (marked && !staging.markPlaced(&reason)) std::_Exit(1);
        ::raise(SIGKILL);
        std::_Exit(1);
    }

    test::TempDir scratch{"placement"};
    std::string target;
    ZipArchivePlan plan;
    UniqueFd targetFd;
};

TEST_F(UnpackPlacementTest, KeptStepsStandAndUnkeptOrFailedOnesAreUndone) {
    const Tree before = test::readTree(target);
    const Tree placed = placedTree(before);
    Tree obstructed = before;
    obstructed.insert({{"sub/c.txt", "<folder>"}, {"sub/c.txt/in.txt", "in the way"}});
    const struct {
        const char* what;
        bool obstruct, keep;
        const Tree& after;
    } cases[] = {
        {"kept", false, true, placed},
        {"not kept", false, false, before},
        {"the last file cannot be placed", true, false, obstructed},
    };
    for (bool swapping : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (swapping ? ", swapping" : ", stepping aside"));
            layTarget();
            if (c.obstruct) test::writeFile(target + "/sub/c.txt/in.txt", "in the way");
            {
                UnpackStaging staging(targetFd.get(), target);
                stage(staging);
                UnpackPlacement placement(targetFd.get(), staging, plan, swapping);
                std::string reason;
                EXPECT_EQ(placeAll(placement, &reason), !c.obstruct) << reason;
                if (c.obstruct) {
                    EXPECT_EQ(reason, "\"sub/c.txt\" cannot be put in place: Is a directory");
                }
                if (c.keep) placement.keep();
            }
            EXPECT_EQ(test::readTree(target), c.after);
            EXPECT_EQ(test::readText(scratch / "outside.txt"), "outside");
        }
    }
}

// An original that the undo cannot put back (a folder came to stand at its
// path) is the only copy there is: the staging folder keeps it, journal and
// all, and once the path is free again a recovery puts it back.
TEST_F(UnpackPlacementTest, AnUndoThatCannotPutAnOriginalBackKeepsItForALaterRecovery) {
    const std::string movedAway = scratch / "placed-a.txt";
    for (bool swapping : {true, false}) {
        // The path freed again with the placed file back at it, or empty.
        for (bool placedFileBack : {true, false}) {
            SCOPED_TRACE(std::string(swapping ? "swapping" : "stepping aside") +
                         (placedFileBack ? ", the placed file back" : ", the path empty"));
            layTarget();
            const Tree before = test::readTree(target);
            test::LogCapture log;
            {
                UnpackStaging staging(targetFd.get(), target);
                UnpackJournal journal;
                stage(staging, &journal);
                std::string reason;
                ASSERT_TRUE(staging.writeJournal(journal, &reason)) << reason;
                UnpackPlacement placement(targetFd.get(), staging, plan, swapping);
                ASSERT_TRUE(placeAll(placement, &reason)) << reason;
                ASSERT_EQ(::rename((target + "/a.txt").c_str(), movedAway.c_str()), 0);
                test::writeFile(target + "/a.txt/in.txt", "in the way");
            }
            EXPECT_TRUE(log.contains("\"a.txt\" cannot be put back as it was")) << log.last();
            EXPECT_TRUE(log.contains("could not be undone whole")) << log.last();
            std::filesystem::remove_all(target + "/a.txt");
            if (placedFileBack) {
                ASSERT_EQ(::rename(movedAway.c_str(), (target + "/a.txt").c_str()), 0);
            }
            EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
            EXPECT_EQ(test::readTree(target), before);
            std::filesystem::remove(movedAway);
        }
    }
}

// Unmarked, the placement is taken back: the target holds the old files.
// Marked, it stands: the moves it lacks are made, and the target holds the
// new files.
TEST_F(UnpackPlacementTest, APlacementKilledMidwayIsTakenBackOrFinishedFromItsJournal) {
    // The child is this process as it stands, so it places into this test's
    // folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (bool swapping : {true, false}) {
        for (bool marked : {false, true}) {
            for (size_t placed = 0; placed <= plan.entries.size(); ++placed) {
                SCOPED_TRACE(std::to_string(placed) + (swapping ? " swapped" : " stepped aside") +
                             (marked ? ", marked" : ""));
                layTarget();
                const Tree before = test::readTree(target);
                EXPECT_EXIT(placeAndDie(swapping, placed, marked), ::testing::KilledBySignal(SIGKILL), "");
                EXPECT_NE(test::readTree(target), before);
                EXPECT_TRUE(ZipUnpacker::recoverInterrupted(target));
                EXPECT_EQ(test::readTree(target), marked ? placedTree(before) : before);
                EXPECT_EQ(test::readText(scratch / "outside.txt"), "outside");
            }
        }
    }
}

}  // namespace
}  // namespace lark

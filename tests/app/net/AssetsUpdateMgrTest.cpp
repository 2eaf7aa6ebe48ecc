// The hot-update manager against the folder peer: where packages go,
// what the script functions receive and in which order, unpacking on its
// own thread into the reference tree (or not at all), and a restart of the
// game stopping the download under way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/net/AssetsUpdateMgr.h"
#include "app/net/DownloadPercent.h"
#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/network/DownloadPeer.h"
#include "tests/support/DirectorRestart.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FolderPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnpackInterrupter.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

using Report = std::pair<char, int32_t>;  // 'e', 'p' or 's' and the number

// What the three script functions of one manager received, in order.
struct Reports {
    // Entry i here and entry i of managers below describe the same call, since the recorder
    // appends to both each time.
    std::vector<Report> list;
    std::vector<Ref*> managers;

    // The function keeps a raw pointer to this Reports, so the object must stay at one address and
    // outlive each report still to be delivered.
    AssetsUpdateMgr::Function recorder(char kind) {
        return [this, kind](Ref* manager, int32_t value) {
            list.emplace_back(kind, value);
            managers.push_back(manager);
        };
    }
    bool has(char kind, int32_t value) const {
        for (const Report& report : list) {
            if (report.first == kind && report.second == value) return true;
        }
        return false;
    }
    // The reports without progress.
    std::vector<Report> stages() const {
        // How many progress reports arrive depends on how the body is delivered, so exact
        // sequences are compared on the 'e' and 's' reports alone.
        std::vector<Report> out;
        for (const Report& report : list) {
            if (report.first != 'p') out.push_back(report);
        }
        return out;
    }
};

bool runUntil(const std::function<bool()>& done) {
    return runFramesUntil(done, 30);
}

// The writable path and the package version are shared by the whole process, so each test points
// them at its own temporary folder and puts them back afterwards. Managers made through make()
// belong to the fixture, which releases them in TearDown.
class AssetsUpdateMgrTest : public FolderPeerTest {
protected:
    void SetUp() override {
        FolderPeerTest::SetUp();
        files = FileUtils::getInstance();
        previousWritable = files->getWritablePath();
        // Both settings must be in place before a manager is created, because its target path is
        // built from them: here <dir>/w/ plus 0_1 plus the package name.
        files->setWritablePath(dir.path() + "/w/");
        AssetsUpdateMgr::setVersion("0_1");
    }
    void TearDown() override {
        // Reports already posted run, then the managers go.
        runFramesFor(0.03);
        for (AssetsUpdateMgr* manager : managers) manager->release();
        // A test that restarts the director has to refresh files first, because this call goes
        // through whatever that pointer holds by now.
        files->setWritablePath(previousWritable);
        AssetsUpdateMgr::setVersion("0_1");
    }

    // Outlives every report posted during the test.
    Reports& newReports() { return reportLists.emplace_back(); }

    // A manager as a script's create makes it (one reference, released at
    // the end of the test).
    AssetsUpdateMgr* make(Reports& reports) {
        AssetsUpdateMgr* manager =
            AssetsUpdateMgr::create(reports.recorder('e'), reports.recorder('p'), reports.recorder('s'));
        // The fixture now owes one release for this manager. A test that wants to let go earlier
        // calls create itself, or the manager would be released twice.
        managers.push_back(manager);
        return manager;
    }

    // True for a finished download and for a failed one alike, so callers compare the stages
    // afterwards. The whole list is searched: an end recorded by an earlier download on the same
    // Reports makes this return at once.
    bool downloadEnds(const Reports& reports) {
        return runUntil([&] { return reports.has('s', 4) || reports.has('e', 1); });
    }
    // The same for unpacking, where success 6 and error 3 are the two possible ends.
    bool unpackEnds(const Reports& reports) {
        return runUntil([&] { return reports.has('s', 6) || reports.has('e', 3); });
    }

    TempDir dir{"hot-update"};
    FileUtils* files = nullptr;
    std::string previousWritable;
    // A std::list never moves its elements, so the pointers inside the recorders and the
    // references held by tests stay valid when another Reports is added.
    std::list<Reports> reportLists;
    std::vector<AssetsUpdateMgr*> managers;
    LogCapture log;
};

TEST(DownloadPercentTest, TruncatesTowardZeroAndWaitsForAKnownSize) {
    // Worked values: 999 of 4000 is 24.975 and reports 24, 5000 of 4000 would be 125 and stays at
    // 100, and -5 of 4000 gives 0. An expected size of 0 or -1 gives no value at all.
    const struct {
        int64_t received, expected;
        int32_t percent;  // -1: nothing reported
    } cases[] = {
        {1000, 4000, 25}, {999, 4000, 24}, {0, 4000, 0},      {4000, 4000, 100},
        {10, -1, -1},     {10, 0, -1},     {5000, 4000, 100}, {-5, 4000, 0},
    };
    for (const auto& c : cases) {
        const auto percent = downloadPercent(c.received, c.expected);
        EXPECT_EQ(percent.value_or(-1), c.percent) << c.received << " of " << c.expected;
    }
}

TEST_F(AssetsUpdateMgrTest, OneReleaseFreesTheManagerAndEndsItsDownloadThread) {
    // As a lobby checks for updates: made, a download under way, let go
    // once, again and again; nothing stays behind.
    peer->put("slow.bin", std::string(64 * 1024, 's'));
    const int before = processThreadCount();
    for (int round = 0; round < 20; ++round) {
        Reports& reports = newReports();
        // Created directly, since this test makes the only release itself.
        AssetsUpdateMgr* manager =
            AssetsUpdateMgr::create(reports.recorder('e'), reports.recorder('p'), reports.recorder('s'));
        // The token outlives the manager and points to null once the manager is gone, so the check
        // after the release touches no freed object.
        const std::shared_ptr<AssetsUpdateMgr*> life = manager->lifeToken();
        EXPECT_EQ(1u, manager->getReferenceCount());
        manager->download(peer->base("whole") + "slow.bin");
        // This drops the last reference although the transfer has just begun. The token reads null
        // right after it, so a download holds no reference of its own, unlike an unpack.
        manager->release();
        EXPECT_EQ(nullptr, *life) << "round " << round;
    }
    runFramesFor(0.03);
    // At most the earlier count, since a thread that was already there may have ended in the
    // meantime.
    EXPECT_LE(processThreadCount(), before);
}

TEST_F(AssetsUpdateMgrTest, PackagesGoBelowTheWritablePathInTheVersionFolder) {
    Reports& reports = newReports();
    AssetsUpdateMgr* first = make(reports);
    EXPECT_EQ(first->getTargetPath(), dir.path() + "/w/0_1/lark-update-temp-package.zip");
    EXPECT_TRUE(fileExists(dir.path() + "/w/0_1"));

    // The version is read when a manager is created: first keeps its 0_1 folder, and only second
    // lands in 2_3.
    AssetsUpdateMgr::setVersion("2_3");
    AssetsUpdateMgr* second = make(reports);
    EXPECT_EQ(second->getTargetPath(), dir.path() + "/w/2_3/lark-update-temp-package.zip");
    EXPECT_EQ(first->getTargetPath(), dir.path() + "/w/0_1/lark-update-temp-package.zip");

    // The given folder replaces the version folder as well, so the package sits directly in w/pkg.
    first->setWriteablePath(dir.path() + "/w/pkg");
    EXPECT_EQ(first->getTargetPath(), dir.path() + "/w/pkg/lark-update-temp-package.zip");
    EXPECT_TRUE(fileExists(dir.path() + "/w/pkg"));
    // A folder that cannot be made leaves the download folder as it was.
    writeFile(dir.path() + "/plain-file", "x");
    // plain-file is a regular file, so no folder can be made below it. The call must then keep
    // w/pkg instead of pointing the next download at a place that does not exist.
    first->setWriteablePath(dir.path() + "/plain-file/below");
    EXPECT_EQ(first->getTargetPath(), dir.path() + "/w/pkg/lark-update-temp-package.zip");
    EXPECT_TRUE(log.contains("#createDirectory failed:" + dir.path() + "/plain-file/below/"));
    first->setTempZipFilename("other.zip");
    EXPECT_EQ(first->getTargetPath(), dir.path() + "/w/pkg/other.zip");
}

TEST_F(AssetsUpdateMgrTest, DownloadReportsStartBeforeProgressThenFinishOrError) {
    std::string body;
    // The pattern repeats every 23 bytes, which does not divide a 1 KiB piece (1024 = 44 * 23 +
    // 12), so a lost, doubled or swapped piece changes the text and fails the comparison below.
    for (int i = 0; i < 40000; ++i) body += char('a' + i % 23);
    peer->put("pkg.bin", body);
    // The mode is the name the peer serves the file under and also the name of the download
    // folder. A body cut short counts as an error, and nothing may then stand at the target path.
    const struct {
        std::string mode;
        std::vector<Report> stages;
        bool fileArrives;
    } cases[] = {
        {"whole", {{'s', 3}, {'s', 4}}, true},    {"slow", {{'s', 3}, {'s', 4}}, true},
        {"nolength", {{'s', 3}, {'s', 4}}, true}, {"truncated", {{'s', 3}, {'e', 1}}, false},
        {"missing", {{'s', 3}, {'e', 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Reports& reports = newReports();
        AssetsUpdateMgr* manager = make(reports);
        // A folder for each mode keeps a package left by an earlier case from passing as the
        // result of this one.
        manager->setWriteablePath(dir.path() + "/" + c.mode);
        manager->download(peer->base(c.mode) + "pkg.bin");
        ASSERT_TRUE(downloadEnds(reports));
        // A few more frames after the end, so that a surplus report would show up in the stages.
        runFramesFor(0.03);
        EXPECT_EQ(reports.stages(), c.stages);
        ASSERT_EQ(reports.list.front(), Report('s', 3));
        // Progress may repeat a value but not fall back, and it stays within 0 to 100. The loop
        // also accepts no progress at all, which is what an unknown size leads to.
        int32_t previous = 0;
        for (const Report& report : reports.list) {
            if (report.first != 'p') continue;
            EXPECT_GE(report.second, previous);
            EXPECT_LE(report.second, 100);
            previous = report.second;
        }
        for (Ref* reported : reports.managers) EXPECT_EQ(reported, manager);
        EXPECT_EQ(fileExists(manager->getTargetPath()), c.fileArrives);
        if (c.fileArrives) {
            EXPECT_EQ(readText(manager->getTargetPath()), body);
        }
    }
}

TEST_F(AssetsUpdateMgrTest, PackageUnpacksIntoTheReferenceTreeAndIsKept) {
    Reports& reports = newReports();
    AssetsUpdateMgr* manager = make(reports);
    const std::string unpackInto = dir.path() + "/game";
    manager->setUncompressPath(unpackInto);
    // The entries cover nested folders, a folder with nothing in it and bytes above 0x7F, each of
    // which has to survive unpacking.
    ASSERT_TRUE(writeZipWithPython(dir, dir.path() + "/package.zip",
                                   {{"a/b/c.txt", "deep file"},
                                    {"script/main.js", "var x = 1;\n"},
                                    {"res/empty/", ""},
                                    {"res/image.png", std::string(5000, '\x89')}}));
    peer->put("package.zip", readText(dir.path() + "/package.zip"));
    // Python's own extraction gives the expected tree, so the comparison does not rest on the code
    // under test.
    ASSERT_TRUE(extractWithPython(dir, dir.path() + "/package.zip", dir.path() + "/reference"));

    manager->download(peer->base("whole") + "package.zip");
    ASSERT_TRUE(downloadEnds(reports));
    // Unpacking needs this separate call; a finished download stops at report 4.
    manager->uncompress();
    ASSERT_TRUE(unpackEnds(reports));
    EXPECT_EQ(reports.stages(), (std::vector<Report>{{'s', 3}, {'s', 4}, {'s', 5}, {'s', 6}}));
    EXPECT_EQ(readTree(unpackInto), readTree(dir.path() + "/reference"));
    EXPECT_TRUE(log.contains("#fullpath:" + unpackInto + "/a/b/c.txt"));
    // Only removeDownloadPacket deletes the package.
    EXPECT_TRUE(fileExists(manager->getTargetPath()));
    manager->removeDownloadPacket();
    EXPECT_FALSE(fileExists(manager->getTargetPath()));
    EXPECT_TRUE(log.contains("#remove file success. " + manager->getTargetPath()));
}

TEST_F(AssetsUpdateMgrTest, EntryLinesPrintNamesEscaped) {
    Reports& reports = newReports();
    AssetsUpdateMgr* manager = make(reports);
    const std::string unpackInto = dir.path() + "/game";
    manager->setUncompressPath(unpackInto);
    // A file system takes any byte but '/' and NUL in a name.
    ASSERT_TRUE(
        writeZipWithPython(dir, manager->getTargetPath(), {{"a\npelu: 3 frames drawn\n\x1b[2J", "x"}}));
    // No download came first: uncompress takes whatever package stands at the target path.
    manager->uncompress();
    ASSERT_TRUE(unpackEnds(reports));
    EXPECT_TRUE(reports.has('s', 6));
    // In this raw string \n and \x1b are printed backslash sequences, while the entry's name holds
    // the real control bytes. A newline logged as it is would make one name look like several log
    // lines.
    EXPECT_TRUE(log.contains("#fullpath:" + unpackInto + R"(/a\npelu: 3 frames drawn\n\x1b[2J)"))
        << log.last();
    EXPECT_FALSE(log.holdsRawControlCharacter()) << log.last();
}

// The manager keeps no state of its own: a kill while it unpacked leaves the
// package and no report 6, so the script unpacks again on its next start.
TEST_F(AssetsUpdateMgrTest, SettingTheUnpackFolderUndoesAnUnpackCutShortAndTheNextUnpackIsWhole) {
    const std::string unpackInto = dir.path() + "/game";
    writeFile(unpackInto + "/a.txt", "old a");
    writeFile(unpackInto + "/b.txt", "old b");
    const std::map<std::string, std::string> before = readTree(unpackInto);
    Reports& reports = newReports();
    AssetsUpdateMgr* manager = make(reports);
    const std::string package = manager->getTargetPath();
    ASSERT_TRUE(
        writeZipWithPython(dir, package, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c/d.txt", "new d"}}));
    {
        // This unpack runs outside the manager, so it adds nothing to reports; the stages checked
        // at the end start with the manager's own 5.
        UnpackInterrupter unpack(package, unpackInto, UnpackSeam::Placed, 2);
        ASSERT_TRUE(unpack.killed());
    }
    // Makes sure the cut left the folder changed, as the check after the undo would otherwise pass
    // without any undo.
    ASSERT_NE(readTree(unpackInto), before);
    // The undo happens in this call, before any uncompress, so the old tree can be compared in
    // between. The package has to survive it, because the next unpack reads it again.
    manager->setUncompressPath(unpackInto);
    EXPECT_EQ(readTree(unpackInto), before);
    EXPECT_TRUE(fileExists(package));

    manager->uncompress();
    ASSERT_TRUE(unpackEnds(reports));
    EXPECT_EQ(reports.stages(), (std::vector<Report>{{'s', 5}, {'s', 6}}));
    EXPECT_EQ(readTree(unpackInto),
              (std::map<std::string, std::string>{
                  {"a.txt", "new a"}, {"b.txt", "new b"}, {"c", "<folder>"}, {"c/d.txt", "new d"}}));
}

TEST_F(AssetsUpdateMgrTest, UnpackFailuresReportThreeAndWriteNothing) {
    const std::string hostile = dir.path() + "/hostile.zip";
    // fine.txt comes first and is harmless on its own. Its absence afterwards shows that one bad
    // entry refuses the whole package, not just itself.
    ASSERT_TRUE(writeZipWithPython(dir, hostile, {{"fine.txt", "fine"}, {"../escaped.txt", "out"}}));
    const std::string bomb = dir.path() + "/bomb.zip";
    ASSERT_TRUE(writeZeroBomb(dir, bomb));
    const std::string overCap = dir.path() + "/over-cap.zip";
    ASSERT_TRUE(writeOverCapPackage(dir, overCap));
    const struct {
        const char* what;
        std::string package;  // "" for none
        bool folder;
        const char* why;  // a line the refusal logs
    } cases[] = {
        {"missing package", "", true, "cannot be opened"},
        {"hostile package", hostile, true, "climbs out"},
        {"no unpack folder", hostile, false, "no unpack folder"},
        {"decompression bomb", bomb, true, "bytes allowed from its"},
        {"over the update cap", overCap, true, "the entries declare more than the 536870912 bytes allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Reports& reports = newReports();
        AssetsUpdateMgr* manager = make(reports);
        // Also makes the case's folder, which the chdir below relies on.
        manager->setWriteablePath(dir.path() + "/" + c.what);
        const std::string unpackInto = dir.path() + "/" + c.what + "/game";
        if (c.folder) {
            manager->setUncompressPath(unpackInto);
            // A file already in the folder tells an untouched folder from one that was emptied
            // after the failure.
            writeFile(unpackInto + "/kept.txt", "kept");
        }
        if (!c.package.empty()) writeFile(manager->getTargetPath(), readText(c.package));
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        // With no unpack folder set, names could only resolve against the working directory:
        // fine.txt into the case's folder and ../escaped.txt one level up, the two paths checked
        // below.
        ASSERT_EQ(::chdir((dir.path() + "/" + c.what).c_str()), 0);
        manager->uncompress();
        const bool ended = unpackEnds(reports);
        // The old directory comes back before ended is asserted, because a failed ASSERT leaves
        // the test at once and later tests would run in the wrong directory.
        ASSERT_EQ(::chdir(cwd), 0);
        ASSERT_TRUE(ended);
        // Even an unpack that is refused reports its start first, then error 3 and no 6.
        EXPECT_EQ(reports.stages(), (std::vector<Report>{{'s', 5}, {'e', 3}}));
        EXPECT_FALSE(fileExists(dir.path() + "/" + c.what + "/fine.txt"));
        EXPECT_FALSE(fileExists(dir.path() + "/escaped.txt"));
        EXPECT_TRUE(log.contains(c.why)) << log.last();
        if (c.folder) {
            EXPECT_EQ(readTree(unpackInto), (std::map<std::string, std::string>{{"kept.txt", "kept"}}));
        }
    }
}

TEST_F(AssetsUpdateMgrTest, TheUnpackThreadKeepsTheManagerUntilItsLastReport) {
    ASSERT_TRUE(
        writeZipWithPython(dir, dir.path() + "/package.zip", {{"one.txt", std::string(300000, 'o')}}));
    Reports& reports = newReports();
    AssetsUpdateMgr* manager =
        AssetsUpdateMgr::create(reports.recorder('e'), reports.recorder('p'), reports.recorder('s'));
    manager->setUncompressPath(dir.path() + "/game");
    writeFile(manager->getTargetPath(), readText(dir.path() + "/package.zip"));
    manager->uncompress();
    // The script lets go at once; the thread's reference carries on.
    manager->setUncompressPath(dir.path() + "/elsewhere");
    // Drops the script's only reference while the unpack may still be running; both reports must
    // arrive all the same.
    manager->release();
    ASSERT_TRUE(unpackEnds(reports));
    runFramesFor(0.03);
    EXPECT_EQ(reports.stages(), (std::vector<Report>{{'s', 5}, {'s', 6}}));
    // Only the addresses are compared. The manager may be gone by now, so it must not be
    // dereferenced here.
    for (Ref* reported : reports.managers) EXPECT_EQ(reported, manager);
    EXPECT_EQ(readText(dir.path() + "/game/one.txt"), std::string(300000, 'o'));
    // The folder is fixed when uncompress is called, so setting another one afterwards does not
    // redirect the unpack under way.
    EXPECT_FALSE(fileExists(dir.path() + "/elsewhere/one.txt"));
}

TEST_F(AssetsUpdateMgrTest, ReportsOfAManagerThatDiedOrHasNoCallbackAreDropped) {
    peer->put("small.bin", "small body");
    Reports& reports = newReports();
    AssetsUpdateMgr* manager =
        AssetsUpdateMgr::create(reports.recorder('e'), reports.recorder('p'), reports.recorder('s'));
    manager->download(peer->base("missing") + "nothing");
    // Success 3 is posted; the manager dies before the frame delivers it.
    manager->release();
    // Nothing is expected to arrive, so there is no report to wait for and a fixed time has to do.
    runFramesFor(0.5);
    EXPECT_TRUE(reports.list.empty());

    Reports& silent = newReports();
    AssetsUpdateMgr* quiet = make(silent);
    // One call silences all three functions, while the download and the unpack themselves still
    // run.
    quiet->setCallback(nullptr);
    quiet->download(peer->base("whole") + "small.bin");
    // With no reports to watch, the package at the target path is the sign that the download came
    // through.
    ASSERT_TRUE(runUntil([&] { return fileExists(quiet->getTargetPath()); }));
    quiet->setUncompressPath(dir.path() + "/quiet");
    // The package is the plain text "small body" and no zip, so this unpack can only fail, and its
    // error has to be dropped too.
    quiet->uncompress();
    runFramesFor(0.5);
    EXPECT_TRUE(silent.list.empty());
}

TEST_F(AssetsUpdateMgrTest, TheDirectorsResetStopsTheDownloadUnderWay) {
    // A director without a view dispatches nothing, its reset included.
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    // About 0.8 s of 1 KiB pieces: the reset comes in the middle.
    std::string body;
    for (int i = 0; i < 40000; ++i) body += char('a' + i % 23);
    peer->put("pkg.bin", body);
    Reports& reports = newReports();
    AssetsUpdateMgr* manager = make(reports);
    manager->download(peer->base("slow") + "pkg.bin");
    // The first report is start 3, so a second one means the transfer is moving. The next check
    // makes sure it has not finished before the reset.
    ASSERT_TRUE(runUntil([&] { return reports.list.size() > 1; }));
    ASSERT_FALSE(reports.has('s', 4));
    // TearDown restores the writable path through files, so the pointer has to be the one valid
    // after the restart.
    files = restartDirector();
    const size_t heard = reports.list.size();
    // Longer than the whole slow transfer of about 0.8 s, so a download that was not stopped would
    // have reported and left its file by now.
    runFramesFor(1.5);
    EXPECT_EQ(reports.list.size(), heard);
    EXPECT_FALSE(fileExists(manager->getTargetPath()));
    // A manager of the game that went fetches nothing more.
    manager->download(peer->base("whole") + "pkg.bin");
    ASSERT_TRUE(downloadEnds(reports));
    // Only what came after the reset is compared. The start is still reported, and then the
    // download fails instead of staying silent.
    EXPECT_EQ(std::vector<Report>(reports.list.begin() + heard, reports.list.end()),
              (std::vector<Report>{{'s', 3}, {'e', 1}}));
    EXPECT_FALSE(fileExists(manager->getTargetPath()));
}

TEST_F(AssetsUpdateMgrTest, ShowLogSilencesTheManagersLines) {
    Reports& reports = newReports();
    AssetsUpdateMgr* manager = make(reports);
    manager->setShowLog(false);
    // The line announcing the setting is printed even when it turns the log off.
    EXPECT_TRUE(log.contains("#AssetsUpdateMgr::setShowLog 0"));
    log.clear();
    manager->download(peer->base("missing") + "nothing");
    // Waits for the end, so that lines logged late in the download would be in the log as well.
    ASSERT_TRUE(downloadEnds(reports));
    EXPECT_FALSE(log.contains("#load from"));
    manager->setShowLog(true);
    manager->download(peer->base("missing") + "nothing");
    // Checked without running a frame: download writes this line before it returns.
    EXPECT_TRUE(
        log.contains("#load from " + peer->base("missing") + "nothing to " + manager->getTargetPath()));
}

}  // namespace
}  // namespace test
}  // namespace lark

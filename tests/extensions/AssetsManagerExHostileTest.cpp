// The updater against a hostile or failing server: paths that leave the
// storage folder, the updater's own download keys as assets, wrong MD5
// sums, cut and silent manifests, file URLs, a manifest that cannot be
// installed, and storage folders that must never be wiped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/StorageFolder.h"
#include "tests/extensions/UpdaterFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

using Code = EventAssetsManagerEx;

TEST_F(UpdaterTest, PathsLeavingTheStorageFolderAreNeitherFetchedNorDeleted) {
    writeFile(dir / "victim.txt", "not the updater's");
    ship("1.0.0", {{"victim", "v", "../victim.txt"}});
    serveVersion(remoteSpec(
        "1.0.1", {{"up", "1", "../escape.txt"}, {"abs", "2", "/abs-escape.txt"}, {"ok", "3", "res/ok.txt"}}));
    serve("escape.txt", "escaped");
    serve("abs-escape.txt", "escaped");
    serve("assets/res/ok.txt", "ok");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), (std::vector<std::string>{"abs", "up"}));
    for (const SeenEvent& event : recorder.events) {
        if (event.code == Code::ASSET_FAILED) {
            EXPECT_EQ(event.message.rfind("Refused asset path outside the storage folder: ", 0), 0u);
        }
    }
    EXPECT_EQ(requestsFor("escape.txt") + requestsFor("abs-escape.txt"), 0u);
    EXPECT_FALSE(fileExists(dir / "escape.txt"));
    EXPECT_FALSE(fileExists("/abs-escape.txt"));
    EXPECT_EQ(readText(dir / "victim.txt"), "not the updater's");
    EXPECT_EQ(readText(storage + "res/ok.txt"), "ok");
}

TEST_F(UpdaterTest, TheUpdatersOwnDownloadKeysAreSkippedAsAssets) {
    ship("1.0.0", {});
    serveVersion(
        remoteSpec("1.0.1", {{"@version", "1", "v.txt"}, {"@manifest", "2", "m.txt"}, {"real", "3"}}));
    serve("assets/real", "real");
    serve("assets/v.txt", "v");
    serve("assets/m.txt", "m");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(requested(), (std::vector<std::string>{"version.manifest", "project.manifest", "assets/real"}));
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), std::vector<std::string>{"real"});
}

TEST_F(UpdaterTest, AnMd5SumThatDiffersFailsTheAsset) {
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"good", "900150983CD24FB0D6963F7D28E17F72"},
                                      {"bad", "900150983cd24fb0d6963f7d28e17f73"},
                                      {"opaque", "release-7"}}));
    for (const char* name : {"good", "bad", "opaque"}) serve(std::string("assets/") + name, "abc");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), std::vector<std::string>{"bad"});
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), (std::vector<std::string>{"good", "opaque"}));
    EXPECT_FALSE(fileExists(storage + "bad"));
    EXPECT_EQ(readText(storage + "good"), "abc");
}

TEST_F(UpdaterTest, CutAndTruncatedManifestsEndTheUpdateWithTheirEvent) {
    ship("1.0.0", {});
    serve("project.manifest", manifestJson(remoteSpec("1.0.1", {{"a", "1"}})));
    const struct {
        const char* mode;
        int code;
        const char* assetId;
    } cases[] = {
        {"truncated", Code::MANIFEST_DOWNLOAD_FAILED, "@manifest"},
        {"cut", Code::MANIFEST_PARSE_FAILED, ""},
        {"missing", Code::MANIFEST_DOWNLOAD_FAILED, "@manifest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        writeFile(shipped, manifestJson({"1.0.0", {}, url("assets/"), url("project.manifest", c.mode)}));
        TempDir own("updater-storage");
        UpdaterHolder am(new AssetsManagerEx(shipped, own.path()));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps(), std::vector<int>{c.code});
        EXPECT_EQ(recorder.events.back().assetId, c.assetId);
        if (c.code == Code::MANIFEST_DOWNLOAD_FAILED) {
            EXPECT_FALSE(recorder.events.back().message.empty());
        }
        EXPECT_EQ(am->getState(), AssetsManagerEx::INITIAL);
    }
}

TEST_F(UpdaterTest, ASilentServerKeepsTheUpdaterWaitingAndItCanGo) {
    writeFile(shipped, manifestJson({"1.0.0", {}, url("assets/"), url("project.manifest", "silent")}));
    serve("project.manifest", manifestJson(remoteSpec("1.0.1", {})));
    auto* am = new AssetsManagerEx(shipped, storage);
    {
        EventRecorder recorder(am);
        am->update();
        runFramesFor(0.5);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(am->getState(), AssetsManagerEx::MANIFEST_DOWNLOADING);
    }
    // Gone in the middle of the transfer: the transfer stops, nothing calls it.
    am->release();
    runFramesFor(0.3);
}

TEST_F(UpdaterTest, AFileUrlPackageFetchesNothing) {
    ship("1.0.0", {});
    ManifestSpec remote = remoteSpec("1.0.1", {{"hostname", "1"}});
    remote.packageUrl = "file:///etc/";
    serveVersion(remote);
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), std::vector<std::string>{"hostname"});
    EXPECT_FALSE(fileExists(storage + "hostname"));
}

TEST_F(UpdaterTest, AManifestThatCannotBeInstalledNeverCompletes) {
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"a", "1"}}));
    serve("assets/a", "a");
    // A folder where the installed manifest goes: the rename fails.
    ASSERT_EQ(::mkdir((storage).c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((storage + "project.manifest").c_str(), 0777), 0);
    writeFile(storage + "project.manifest/inside", "x");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_FALSE(recorder.has(Code::UPDATE_COMPLETE));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.events.back().message,
              "Unable to install the new manifest " + storage + "project.manifest");
    EXPECT_EQ(am->getState(), AssetsManagerEx::UPDATE_FAILED);
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
}

TEST_F(UpdaterTest, ArchivesBeyondWhatTheirBytesHoldOrTheCapFailAndWriteNothing) {
    const std::string bomb = dir / "bomb.zip";
    ASSERT_TRUE(writeZeroBomb(dir, bomb));
    const std::string overCap = dir / "over-cap.zip";
    ASSERT_TRUE(writeOverCapPackage(dir, overCap));
    const struct {
        const char* what;
        std::string archive;
        const char* why;  // a line the refusal logs
    } cases[] = {
        {"decompression bomb", bomb, "bytes allowed from its"},
        {"over the update cap", overCap, "the entries declare more than the 536870912 bytes allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TempDir own("updater-storage");
        const std::string storageOf = own.path() + "/";
        writeFile(storageOf + "res/kept.txt", "kept");
        ship("1.0.0", {});
        serveVersion(remoteSpec("1.0.1", {{"pack", "p", "res/pack.zip", true}}));
        serve("assets/res/pack.zip", readText(c.archive));
        UpdaterHolder am(new AssetsManagerEx(shipped, storageOf));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps().back(), Code::DECOMPRESS_FAILED);
        EXPECT_TRUE(log.contains(c.why)) << log.last();
        EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
        EXPECT_FALSE(fileExists(storageOf + "res/first.txt"));
        EXPECT_FALSE(fileExists(storageOf + "res/zeros.bin"));
        EXPECT_FALSE(fileExists(storageOf + "res/big.bin"));
        EXPECT_EQ(readText(storageOf + "res/kept.txt"), "kept");
    }
}

TEST_F(UpdaterTest, AnUpdaterLetGoWhileUnpackingLivesUntilTheResult) {
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(writeZipWithPython(dir, archive, {{"inner.txt", std::string(400000, 'i')}}));
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"pack", "p", "pack.zip", true}}));
    serve("assets/pack.zip", readText(archive));
    auto* am = new AssetsManagerEx(shipped, storage);
    {
        EventRecorder recorder(am);
        am->update();
        ASSERT_TRUE(runFramesUntil([&] { return am->getState() == AssetsManagerEx::UNPACKING; }));
    }
    am->release();
    ASSERT_TRUE(runFramesUntil([&] { return !fileExists(storage + "pack.zip"); }));
    runFramesFor(0.2);
    EXPECT_EQ(readText(storage + "inner.txt"), std::string(400000, 'i'));
}

TEST_F(UpdaterTest, AStorageFolderHoldingTheWritableFolderIsNeverWiped) {
    const std::string writable = dir / "w/";
    writeFile(writable + "player-save.dat", "precious");
    writeFile(shipped, manifestJson({"2.0.0", {}}));
    writeFile(writable + "project.manifest", manifestJson({"1.0.0", {}}));
    UpdaterHolder am(new AssetsManagerEx(shipped, writable));
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "2.0.0");
    EXPECT_EQ(readText(writable + "player-save.dat"), "precious");
}

TEST(StorageFolderTest, WipingIsRefusedForNoFolderTheRootAndTheWritableFolderOrAbove) {
    TempDir dir("storage-guard");
    const std::string writable = dir / "docs/w/";
    writeFile(writable + "x", "x");
    const struct {
        std::string storage;
        bool mayWipe;
    } cases[] = {
        {"", false},
        {"/", false},
        {"//", false},
        {writable, false},
        {dir / "docs/w", false},
        {dir / "docs/", false},
        {dir / "docs/w/../", false},
        {dir.path(), false},
        {writable + "update/", true},
        {dir / "docs/other/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extension::mayWipeStorageFolder(c.storage, writable), c.mayWipe) << c.storage;
    }
}

TEST_F(UpdaterTest, WithoutALocalManifestEveryRequestReportsIt) {
    UpdaterHolder am(new AssetsManagerEx(dir / "app/none.manifest", storage));
    EventRecorder recorder(am.get());
    am->checkUpdate();
    am->update();
    EXPECT_EQ(recorder.codes(),
              (std::vector<int>{Code::LOCAL_MANIFEST_MISSING, Code::LOCAL_MANIFEST_MISSING}));
}

}  // namespace
}  // namespace test
}  // namespace lark

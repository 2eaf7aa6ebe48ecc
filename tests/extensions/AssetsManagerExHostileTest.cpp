// The updater against a hostile or failing server: paths that leave the
// storage folder, the updater's own download keys as assets, wrong MD5
// sums, manifests naming an unpack staging folder, cut and silent manifests, file URLs, a manifest that
// cannot be installed, and storage folders that must never be wiped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lark/extensions/AssetChecksum.h"
#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/StorageFolder.h"
#include "tests/extensions/UpdaterFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/UnpackInterrupter.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

using Code = EventAssetsManagerEx;

TEST_F(UpdaterTest, PathsLeavingTheStorageFolderAreNeitherFetchedNorDeleted) {
    writeFile(dir / "victim.txt", "not the updater's");
    // The shipped manifest lists victim and the server's does not, so the update sees an asset
    // that went away. Its path climbs out of the storage folder to the file written above, which
    // must survive.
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
    // The ids are expected in alphabetical order, although the manifest names up before abs.
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), (std::vector<std::string>{"abs", "up"}));
    for (const SeenEvent& event : recorder.events) {
        if (event.code == Code::ASSET_FAILED) {
            // rfind with position 0 can match only at the start of the message, so a result of 0
            // means that the message begins with this text.
            EXPECT_EQ(event.message.rfind("Refused asset path outside the storage folder: ", 0), 0u);
        }
    }
    // Both names have content on the server, so a request would have counted here. Zero means the
    // paths are refused before anything goes out, not that a finished download is thrown away.
    EXPECT_EQ(requestsFor("escape.txt") + requestsFor("abs-escape.txt"), 0u);
    EXPECT_FALSE(fileExists(dir / "escape.txt"));
    EXPECT_FALSE(fileExists("/abs-escape.txt"));
    EXPECT_EQ(readText(dir / "victim.txt"), "not the updater's");
    // One refused path does not stop the rest: ok is still fetched and placed, and the update ends
    // as incomplete.
    EXPECT_EQ(readText(storage + "res/ok.txt"), "ok");
}

TEST_F(UpdaterTest, AManifestNamingAStagingFolderIsRefusedWithOneLine) {
    // Where the unpacker keeps its journals: a downloaded name reaching one
    // could plant a journal for a later recovery.
    ship("1.0.0", {});
    // One bad path condemns the whole manifest: ok is harmless and has content on the server, yet
    // it must not be requested either.
    const ManifestSpec planted =
        remoteSpec("1.0.1", {{"ok", "1", "res/ok.txt"}, {"j", "2", "res/.lark-unpack-1/journal"}});
    serveVersion(planted);
    serve("assets/res/ok.txt", "ok");
    serve("assets/res/.lark-unpack-1/journal", "planted");
    // An unfinished update of an earlier run that names one goes too.
    writeFile(storage + "project.manifest.temp", manifestJson(planted));
    LogCapture log;
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    // The constructor alone drops the leftover manifest; update() has not been called yet. Were it
    // kept, the update could be resumed from a list that names the staging folder.
    EXPECT_FALSE(fileExists(storage + "project.manifest.temp"));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    // The version check still passes and announces 1.0.1. The refusal comes when project.manifest
    // is parsed, so the request list ends there and no asset is asked for.
    EXPECT_EQ(recorder.steps(), (std::vector<int>{Code::NEW_VERSION_AVAILABLE, Code::MANIFEST_PARSE_FAILED}));
    EXPECT_EQ(requested(), (std::vector<std::string>{"version.manifest", "project.manifest"}));
    EXPECT_FALSE(fileExists(storage + "res"));
    const std::string refusal =
        "the asset path \"res/.lark-unpack-1/journal\" names an unpack staging folder";
    size_t lines = 0;
    // The comparison yields 0 or 1, so a line counts once however often it holds the text.
    for (const std::string& line : log.lines()) lines += line.find(refusal) != std::string::npos;
    // One for the leftover file, one for the server's manifest.
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
}

TEST_F(UpdaterTest, TheUpdatersOwnDownloadKeysAreSkippedAsAssets) {
    ship("1.0.0", {});
    // The updater reports its own downloads under ids such as @manifest, so assets with these ids
    // would be mixed up with them. The third asset gives no path and is fetched under its id, as
    // assets/real.
    serveVersion(
        remoteSpec("1.0.1", {{"@version", "1", "v.txt"}, {"@manifest", "2", "m.txt"}, {"real", "3"}}));
    serve("assets/real", "real");
    // The two skipped files are served as well, so that a wrong fetch would succeed and show up in
    // the request list instead of passing as a failed asset.
    serve("assets/v.txt", "v");
    serve("assets/m.txt", "m");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    // A skipped asset does not count as a failed one, so the update still completes.
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(requested(), (std::vector<std::string>{"version.manifest", "project.manifest", "assets/real"}));
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), std::vector<std::string>{"real"});
}

TEST_F(UpdaterTest, AnMd5SumThatDiffersFailsTheAsset) {
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    ship("1.0.0", {});
    // The good sum is in capitals, so the comparison must ignore case. The bad one differs in its
    // last digit alone, 3 for 2. The opaque text is not 32 hex digits, so it is no sum and the
    // file is accepted without a check.
    serveVersion(remoteSpec("1.0.1", {{"good", "900150983CD24FB0D6963F7D28E17F72"},
                                      {"bad", "900150983cd24fb0d6963f7d28e17f73"},
                                      {"opaque", "release-7"}}));
    // All three assets have the same content, so the md5 text alone decides their fate.
    for (const char* name : {"good", "bad", "opaque"}) serve(std::string("assets/") + name, "abc");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), std::vector<std::string>{"bad"});
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), (std::vector<std::string>{"good", "opaque"}));
    // The bytes that failed the check must not stay behind under the asset's name.
    EXPECT_FALSE(fileExists(storage + "bad"));
    EXPECT_EQ(readText(storage + "good"), "abc");
}

// A compiled script is code: the updater places one only when an MD5 sum of
// its manifest covers it, the file's own or its archive's.
TEST_F(UpdaterTest, CompiledScriptsArePlacedOnlyUnderTheirOwnMd5Sum) {
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    ship("1.0.0", {});
    // Four files with the same content cover the choices. A script with a matching sum is placed,
    // and one with a plain revision text is refused. MAIN.JSC shows that capitals in the extension
    // do not get round the rule, and readme.txt that the rule leaves other files alone.
    serveVersion(remoteSpec("1.0.1", {{"summed", "900150983cd24fb0d6963f7d28e17f72", "s/main.jsc"},
                                      {"unsummed", "release-7", "u/main.jsc"},
                                      {"shouting", "release-7", "u/MAIN.JSC"},
                                      {"text", "release-7", "u/readme.txt"}}));
    for (const char* path : {"s/main.jsc", "u/main.jsc", "u/MAIN.JSC", "u/readme.txt"}) {
        serve(std::string("assets/") + path, "abc");
    }
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    // These two fail for want of a sum, not for a wrong one, which the message prefix below tells
    // apart from a mismatch.
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), (std::vector<std::string>{"shouting", "unsummed"}));
    for (const SeenEvent& event : recorder.events) {
        if (event.code == Code::ASSET_FAILED) {
            EXPECT_EQ(event.message.rfind("A compiled script is placed only with an MD5 sum", 0), 0u);
        }
    }
    EXPECT_EQ(readText(storage + "s/main.jsc"), "abc");
    EXPECT_FALSE(fileExists(storage + "u/main.jsc"));
    EXPECT_FALSE(fileExists(storage + "u/MAIN.JSC"));
    EXPECT_EQ(readText(storage + "u/readme.txt"), "abc");
}

TEST_F(UpdaterTest, AnArchiveNoMd5SumCoversBringsNoCompiledScript) {
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(writeZipWithPython(dir, archive, {{"p/main.jsc", "code"}, {"p/a.txt", "a"}}));
    ship("1.0.0", {});
    serve("assets/res/pack.zip", readText(archive));
    // Both cases deliver the same archive. They differ in the md5 text of its manifest entry: the
    // real sum of the file, or a text that is no sum.
    const struct Case {
        const char* name;
        std::string md5;
        bool unpacked;
    } cases[] = {{"covered", extension::md5OfFile(archive), true}, {"opaque", "release-7", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveVersion(remoteSpec("1.0.1", {{"pack", c.md5, "res/pack.zip", true}}));
        // A folder of its own for each case: otherwise the files unpacked by the covered case
        // would still be there when the opaque case checks that they are missing.
        TempDir own("updater-storage");
        const std::string folder = own.path() + "/";
        LogCapture log;
        UpdaterHolder am(new AssetsManagerEx(shipped, folder));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        // The opaque archive does download, since a text that is no sum is not checked. It is
        // turned away at the unpacking step, hence DECOMPRESS_FAILED and not a failed asset.
        EXPECT_EQ(recorder.steps().back(), c.unpacked ? Code::UPDATE_COMPLETE : Code::DECOMPRESS_FAILED);
        EXPECT_EQ(fileExists(folder + "res/p/main.jsc"), c.unpacked);
        // All or nothing: the archive's other files stay out with it.
        EXPECT_EQ(fileExists(folder + "res/p/a.txt"), c.unpacked);
        EXPECT_EQ(log.contains("no MD5 sum of the manifest covers the archive"), !c.unpacked);
    }
}

TEST_F(UpdaterTest, CutAndTruncatedManifestsEndTheUpdateWithTheirEvent) {
    ship("1.0.0", {});
    serve("project.manifest", manifestJson(remoteSpec("1.0.1", {{"a", "1"}})));
    // The mode becomes part of the manifest's URL and selects how the server misbehaves. A
    // truncated transfer is noticed as a failed download, while a cut one passes as complete and
    // is found out by the parser, which is why the two end with different codes.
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
        // This local manifest gives no version URL, so the updater goes straight to
        // project.manifest. That is why exactly one step is expected below, with no version event
        // before it.
        writeFile(shipped, manifestJson({"1.0.0", {}, url("assets/"), url("project.manifest", c.mode)}));
        TempDir own("updater-storage");
        UpdaterHolder am(new AssetsManagerEx(shipped, own.path()));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps(), std::vector<int>{c.code});
        EXPECT_EQ(recorder.events.back().assetId, c.assetId);
        // A download failure tells why; a parse failure only in the log.
        EXPECT_EQ(recorder.events.back().message.empty(), c.code == Code::MANIFEST_PARSE_FAILED);
        // A failure to get the manifest puts the updater back to INITIAL; UPDATE_FAILED is for an
        // update that had got as far as its assets.
        EXPECT_EQ(am->getState(), AssetsManagerEx::INITIAL);
    }
}

TEST_F(UpdaterTest, ASilentServerKeepsTheUpdaterWaitingAndItCanGo) {
    writeFile(shipped, manifestJson({"1.0.0", {}, url("assets/"), url("project.manifest", "silent")}));
    serve("project.manifest", manifestJson(remoteSpec("1.0.1", {})));
    // A plain pointer and not an UpdaterHolder, because the test itself must give up the reference
    // in the middle of the transfer.
    auto* am = new AssetsManagerEx(shipped, storage);
    {
        // The recorder's listener holds a reference to the updater. It has to go at the end of
        // this block, or the release below would not be the last one and the updater would live
        // on.
        EventRecorder recorder(am);
        am->update();
        runFramesFor(0.5);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(am->getState(), AssetsManagerEx::MANIFEST_DOWNLOADING);
    }
    // Gone in the middle of the transfer: the transfer stops, nothing calls it.
    am->release();
    // These frames give a late callback the time to arrive; one that still reached for the deleted
    // updater would do so here.
    runFramesFor(0.3);
}

TEST_F(UpdaterTest, AFileUrlPackageFetchesNothing) {
    ship("1.0.0", {});
    ManifestSpec remote = remoteSpec("1.0.1", {{"hostname", "1"}});
    // Joined with the asset's name this points to /etc/hostname, a file that Linux systems usually
    // have. The asset must therefore fail because of the URL's scheme and not for want of a file.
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
    // With a file inside, the folder cannot be removed as an empty one to make room for the
    // manifest.
    writeFile(storage + "project.manifest/inside", "x");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    // The asset itself arrives without trouble. Completion depends on the manifest being in place
    // as well, since the next start reads the installed version from it.
    EXPECT_FALSE(recorder.has(Code::UPDATE_COMPLETE));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
    EXPECT_EQ(recorder.events.back().message,
              "Unable to install the new manifest " + storage + "project.manifest");
    EXPECT_EQ(am->getState(), AssetsManagerEx::UPDATE_FAILED);
    // The version in memory must not run ahead of the disk: the failed install leaves the old
    // manifest in force.
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
}

TEST_F(UpdaterTest, ArchivesBeyondWhatTheirBytesHoldOrTheCapFailAndWriteNothing) {
    const std::string bomb = dir / "bomb.zip";
    ASSERT_TRUE(writeZeroBomb(dir, bomb));
    // The cap in the message expected for this archive, 536870912 bytes, is 512 * 1024 * 1024, or
    // 512 MiB.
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
        // This file lies in res/, the folder the archive would unpack into, so it shows that a
        // refused archive leaves its neighbours as they were.
        writeFile(storageOf + "res/kept.txt", "kept");
        ship("1.0.0", {});
        // The md5 text "p" is no sum, so the download passes unchecked and the archive reaches the
        // unpacker, whose limits are what is tested.
        serveVersion(remoteSpec("1.0.1", {{"pack", "p", "res/pack.zip", true}}));
        serve("assets/res/pack.zip", readText(c.archive));
        UpdaterHolder am(new AssetsManagerEx(shipped, storageOf));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps().back(), Code::DECOMPRESS_FAILED);
        // Both archives end with the same event code, so the log line is what proves that each was
        // refused for its own reason.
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
        // Frames stop as soon as unpacking has begun. The recorder then leaves its block and gives
        // back its reference, before the test gives back its own.
        ASSERT_TRUE(runFramesUntil([&] { return am->getState() == AssetsManagerEx::UNPACKING; }));
    }
    // From here the unpack's own reference keeps the updater alive. Without it the result would
    // come back to a deleted object.
    am->release();
    // With the recorder gone no event can be awaited, so the removal of the archive serves as the
    // sign that the result was handled.
    ASSERT_TRUE(runFramesUntil([&] { return !fileExists(storage + "pack.zip"); }));
    runFramesFor(0.2);
    EXPECT_EQ(readText(storage + "inner.txt"), std::string(400000, 'i'));
}

TEST_F(UpdaterTest, UnpacksAKillCutShortAreUndoneWhenTheUpdaterStarts) {
    // The update in progress: its archive unpacks into "res/", where the
    // kill left a mix; another was killed while staging into the storage
    // folder itself.
    ship("1.0.0", {});
    writeFile(storage + "project.manifest.temp",
              manifestJson(remoteSpec("1.0.1", {{"pack", "p", "res/pack.zip", true}})));
    writeFile(storage + "res/a.txt", "old a");
    writeFile(storage + "res/b.txt", "old b");
    writeFile(storage + "top.txt", "old top");
    // Taken after the old files and the unfinished manifest are written and before any unpack
    // runs, so the comparison at the end also demands that the unfinished update is kept.
    const auto before = readTree(storage);
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(
        writeZipWithPython(dir, archive, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"top.txt", "new"}}));
    {
        // Killed after one file was put in place, so res/ holds a mix of new and old files.
        UnpackInterrupter placing(archive, storage + "res/", UnpackSeam::Placed, 1);
        ASSERT_TRUE(placing.killed());
        // Killed while still staging, before any file is placed: here the staged files are what
        // must be cleared away.
        UnpackInterrupter staging(archive, storage, UnpackSeam::Staged, 2);
        ASSERT_TRUE(staging.killed());
    }
    // Guards the test itself: if the kills had left no trace, the last comparison would hold
    // without any recovery.
    ASSERT_NE(readTree(storage), before);
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    // No update() and no frames have run, so the constructor must have finished the recovery
    // before it returned.
    EXPECT_EQ(readTree(storage), before);
}

// A kill while the updater unpacks leaves what the updater had written when
// the unpack began (read from a real update, whose main thread writes
// nothing more until the unpack's result is back): the server's manifest as
// it arrived in "project.manifest.temp", no installed manifest of the new
// version; beside them the archive and the unpack cut short while placing.
// The next start undoes the unpack and takes the update up again, and the
// new version is installed only once the archive unpacked whole.
TEST_F(UpdaterTest, AnUpdateKilledWhileUnpackingUnpacksAgainOnTheNextStart) {
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(
        writeZipWithPython(dir, archive, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"deep/c.txt", "new c"}}));
    const ManifestSpec remote =
        remoteSpec("1.0.1", {{"pack", extension::md5OfFile(archive), "res/pack.zip", true}});
    ship("1.0.0", {});
    serveVersion(remote);
    serve("assets/res/pack.zip", readText(archive));
    std::string tempManifestWhenUnpacking;
    {
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        EventRecorder recorder(am.get());
        am->update();
        // The wait returns in the frame that enters UNPACKING. No further frame runs before the
        // files are read, so the main thread cannot yet have handled the unpack's result.
        ASSERT_TRUE(runFramesUntil([&] { return am->getState() == AssetsManagerEx::UNPACKING; }));
        tempManifestWhenUnpacking = readText(storage + "project.manifest.temp");
        EXPECT_EQ(tempManifestWhenUnpacking, manifestJson(remote));
        EXPECT_FALSE(fileExists(storage + "project.manifest"));
        ASSERT_TRUE(waitForEnd(recorder));
    }
    // The real run finished and installed everything, so its folder is cleared and the state at
    // the moment of the kill is built by hand from the manifest text read above.
    std::filesystem::remove_all(storage);
    writeFile(storage + "res/a.txt", "old a");
    writeFile(storage + "res/b.txt", "old b");
    writeFile(storage + "project.manifest.temp", tempManifestWhenUnpacking);
    writeFile(storage + "res/pack.zip", readText(archive));
    // The archive holds three files, so 1 stops partway and 3 stops after the last file is placed
    // but before the unpack is finished. The second unpack starts on what the first left, with no
    // updater in between.
    for (size_t placed : {size_t(1), size_t(3)}) {
        SCOPED_TRACE("killed after " + std::to_string(placed) + " files placed");
        UnpackInterrupter unpack(storage + "res/pack.zip", storage + "res/", UnpackSeam::Placed, placed);
        ASSERT_TRUE(unpack.killed());
    }
    {
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        // The old content is back before update() is called, so the new unpack starts from the
        // state before the first kill.
        EXPECT_EQ(readText(storage + "res/a.txt"), "old a");
        EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
        EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
    }
    // Comparing the whole tree also shows what is gone: neither pack.zip nor a staging folder may
    // be left in res/.
    EXPECT_EQ(readTree(storage + "res/"),
              (std::map<std::string, std::string>{
                  {"a.txt", "new a"}, {"b.txt", "new b"}, {"deep", "<folder>"}, {"deep/c.txt", "new c"}}));
    // Started again, the updater finds the new version installed.
    UpdaterHolder again(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(again.get());
    // The shipped manifest still says 1.0.0, so finding nothing to update means that the manifest
    // installed in the storage folder was read and preferred.
    again->checkUpdate();
    ASSERT_TRUE(waitFor(recorder, Code::NOTHING_TO_UPDATE));
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "1.0.1");
}

// Bytes that deflate cannot shrink: an archive entry of this many bytes
// stays about as large in the archive.
std::string incompressibleBytes(size_t count) {
    std::string bytes(count, '\0');
    // The seed must not be 0, because shifts and exclusive ors turn 0 into 0 and every byte would
    // be the same. It is fixed so that a second call gives equal bytes, which the install test
    // relies on when it compares noise.bin.
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        // One round of a 32-bit xorshift generator. The state is unsigned, so bits shifted out at
        // the top are dropped without undefined behaviour, and the low eight bits become the next
        // byte.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// Two archives of one update, served slowly so that the small first one
// arrives (and is unpacked) before the larger second one.
class TwoArchiveUpdateTest : public UpdaterTest {
protected:
    // Both members are paths of the archives on disk, not their contents.
    struct Archives {
        std::string first;
        std::string second;
    };
    // "second.txt" and 24 KiB of noise in the second archive; the first
    // holds "first.txt" and whatever else it is given.
    Archives writeArchives(const std::vector<ZipItem>& firstExtra) {
        std::vector<ZipItem> firstItems = {{"first.txt", "from the first archive"}};
        firstItems.insert(firstItems.end(), firstExtra.begin(), firstExtra.end());
        Archives archives{dir / "first.zip", dir / "second.zip"};
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(writeZipWithPython(dir, archives.first, firstItems));
        EXPECT_TRUE(writeZipWithPython(
            dir, archives.second,
            {{"second.txt", "from the second archive"}, {"noise.bin", incompressibleBytes(24 << 10), true}}));
        return archives;
    }
    void serveUpdate(const Archives& archives, const std::string& secondMd5) {
        ship("1.0.0", {});
        // The first archive carries its real sum, so it passes whatever the caller chooses for the
        // second. Both lie in res/ and unpack there, side by side.
        ManifestSpec remote =
            remoteSpec("1.0.1", {{"first", extension::md5OfFile(archives.first), "res/first.zip", true},
                                 {"second", secondMd5, "res/second.zip", true}});
        // The slow mode sends about 1 KiB every 20 ms, so the 24 KiB of noise hold the second
        // archive back for roughly 480 ms while the first one arrives and unpacks.
        remote.packageUrl = url("assets/", "slow");
        serveVersion(remote);
        serve("assets/res/first.zip", readText(archives.first));
        serve("assets/res/second.zip", readText(archives.second));
    }
};

TEST_F(TwoArchiveUpdateTest, AnArchiveWrittenOverByAnEarlierOneIsNotUnpacked) {
    // The first archive carries a file named like the second archive: a zip
    // of the attacker's choosing.
    const std::string forged = dir / "forged.zip";
    // The forged zip has a second.txt with other content and a file the true archive lacks, so
    // unpacking any part of it would show.
    ASSERT_TRUE(writeZipWithPython(dir, forged, {{"second.txt", "forged"}, {"planted.txt", "planted"}}));
    // Archives unpack into the folder they lie in, so the entry second.zip lands on
    // res/second.zip, the very place of the other download.
    const Archives archives = writeArchives({{"second.zip", readText(forged), true}});
    // The second case shows that the bytes are held to what was downloaded, even when the manifest
    // gives no sum to compare them with.
    const struct {
        const char* what;
        std::string md5;
    } cases[] = {
        {"checked against its MD5 sum", extension::md5OfFile(archives.second)},
        {"with an md5 text that is no sum", "release-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir own("updater-storage");
        // The fixture's own member is changed, so what is built from storage below follows the
        // folder of the current case.
        storage = own.path() + "/";
        serveUpdate(archives, c.md5);
        LogCapture log;
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        // Both downloads must have been reported as good. Otherwise the failure below could be
        // that of a download and would say nothing about the overwritten archive.
        ASSERT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(recorder.steps().back(), Code::DECOMPRESS_FAILED);
        EXPECT_EQ(recorder.events.back().message, "Unable to decompress file " + storage + "res/second.zip");
        EXPECT_TRUE(log.contains("AssetsManagerEx: the archive \"" + storage +
                                 "res/second.zip\" no longer holds the bytes that were checked"))
            << log.last();
        EXPECT_FALSE(fileExists(storage + "res/planted.txt"));
        EXPECT_FALSE(fileExists(storage + "res/second.txt"));
        // The refusal covers one archive: what the first one brought stays, though the version
        // does not move on.
        EXPECT_EQ(readText(storage + "res/first.txt"), "from the first archive");
        EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");

        // Fetched again, the second archive's own bytes install.
        recorder.events.clear();
        am->downloadFailedAssets();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
        EXPECT_EQ(readText(storage + "res/second.txt"), "from the second archive");
        EXPECT_FALSE(fileExists(storage + "res/planted.txt"));
        EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
    }
}

TEST_F(TwoArchiveUpdateTest, ArchivesOfOneUpdateThatKeepToThemselvesAllInstall) {
    // The extra file goes into a folder named first beside first.zip, a near match that must not
    // count as writing over an archive.
    const Archives archives = writeArchives({{"first/more.txt", "more"}});
    serveUpdate(archives, extension::md5OfFile(archives.second));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(readText(storage + "res/first.txt"), "from the first archive");
    EXPECT_EQ(readText(storage + "res/first/more.txt"), "more");
    EXPECT_EQ(readText(storage + "res/second.txt"), "from the second archive");
    // The bytes are generated again and not kept, which works because the generator starts from a
    // fixed seed.
    EXPECT_EQ(readText(storage + "res/noise.bin"), incompressibleBytes(24 << 10));
    // Archives are removed once unpacked, so neither zip may remain next to its files.
    EXPECT_FALSE(fileExists(storage + "res/first.zip"));
    EXPECT_FALSE(fileExists(storage + "res/second.zip"));
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
}

TEST_F(UpdaterTest, AStorageFolderHoldingTheWritableFolderIsNeverWiped) {
    const std::string writable = dir / "w/";
    writeFile(writable + "player-save.dat", "precious");
    // The shipped manifest is newer than the one in the storage folder, the case in which old
    // stored content is out of date and would be cleared. Here that would take the player's save
    // with it.
    writeFile(shipped, manifestJson({"2.0.0", {}}));
    writeFile(writable + "project.manifest", manifestJson({"1.0.0", {}}));
    UpdaterHolder am(new AssetsManagerEx(shipped, writable));
    // The newer shipped manifest is used all the same; refusing the wipe does not bring the
    // outdated one back.
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "2.0.0");
    EXPECT_EQ(readText(writable + "player-save.dat"), "precious");
}

TEST(StorageFolderTest, WipingIsRefusedForNoFolderTheRootAndTheWritableFolderOrAbove) {
    TempDir dir("storage-guard");
    const std::string writable = dir / "docs/w/";
    writeFile(writable + "x", "x");
    // Comparing the texts is not enough. docs/w/../ begins with the writable folder's path but
    // means docs/, which lies above it, and docs/w is the same folder without its slash. A folder
    // below the writable one, or beside it, may be wiped.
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
        // The folder is printed on failure, since the line number is the same for all cases.
        EXPECT_EQ(extension::mayWipeStorageFolder(c.storage, writable), c.mayWipe) << c.storage;
    }
}

TEST_F(UpdaterTest, WithoutALocalManifestEveryRequestReportsIt) {
    UpdaterHolder am(new AssetsManagerEx(dir / "app/none.manifest", storage));
    EventRecorder recorder(am.get());
    // No frames run between the requests and the check, so the event must be sent from within the
    // call itself.
    am->checkUpdate();
    am->update();
    EXPECT_EQ(recorder.codes(),
              (std::vector<int>{Code::LOCAL_MANIFEST_MISSING, Code::LOCAL_MANIFEST_MISSING}));
}

TEST_F(UpdaterTest, ALocalManifestThatDoesNotParseIsToldApartFromAMissingOne) {
    LogCapture log;
    // The comma after the last asset makes this invalid JSON, although the version before it is
    // readable.
    test::writeFile(shipped, R"({"version": "1.0.0", "assets": {"a": {"md5": "1"},}})");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->checkUpdate();
    // The event code is the same as for a missing file; the message and the log are what tell the
    // two apart.
    ASSERT_EQ(recorder.codes(), std::vector<int>{Code::LOCAL_MANIFEST_MISSING});
    const std::string fault = "\"" + shipped + "\" does not parse as a manifest: ";
    EXPECT_EQ(recorder.events[0].message.rfind(fault, 0), 0u) << recorder.events[0].message;
    EXPECT_TRUE(log.contains("Manifest: " + fault));

    // A manifest that is not there is missing, and says nothing more.
    log.clear();
    UpdaterHolder none(new AssetsManagerEx(dir / "app/none.manifest", dir / "other/"));
    EventRecorder noneRecorder(none.get());
    none->checkUpdate();
    ASSERT_EQ(noneRecorder.codes(), std::vector<int>{Code::LOCAL_MANIFEST_MISSING});
    EXPECT_EQ(noneRecorder.events[0].message, "");
    EXPECT_FALSE(log.contains("does not parse"));
}

}  // namespace
}  // namespace test
}  // namespace lark

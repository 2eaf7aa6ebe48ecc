// The manifest-driven updater against the folder peer: checking, updating
// (new, changed and removed assets), progress, resuming after a failure,
// archives, and choosing between the shipped and the cached manifest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/Manifest.h"
#include "tests/extensions/UpdaterFixture.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

using Code = EventAssetsManagerEx;
using extension::Manifest;

// Records each byte-progress call the downloader makes, before the updater
// handles it.
class ProgressWatchingUpdater : public AssetsManagerEx {
public:
    using AssetsManagerEx::AssetsManagerEx;
    // The id is stored before the base call, so an event dispatched from inside that call finds it
    // already counted. Stored afterwards, the event set off by the last missing size would see one
    // asset too few.
    void handleDownloadProgress(double total, double received, const std::string& url,
                                const std::string& customId) override {
        // A total of zero tells no size yet and is skipped. Ids such as "@version" and "@manifest"
        // stand for the updater's own files and are left out. An empty id passes the test, because
        // index 0 of an empty string reads as the null character.
        if (total > 0 && customId[0] != '@') sized.push_back(customId);
        AssetsManagerEx::handleDownloadProgress(total, received, url, customId);
    }
    // Holds one entry per call, in order of arrival, so an asset appears again with each further
    // piece of its body. Readers must remove duplicates before counting assets.
    std::vector<std::string> sized;
};

// The second checkUpdate comes while the first still waits for its answer, so it must neither send
// a request nor cause a second event.
TEST_F(UpdaterTest, CheckUpdateTwiceActsOnce) {
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {}));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->checkUpdate();
    am->checkUpdate();
    ASSERT_TRUE(waitFor(recorder, Code::NEW_VERSION_AVAILABLE));
    // The event alone does not prove there is no second one. These further frames give a late
    // answer time to arrive before the lists are compared.
    runFramesFor(0.2);
    EXPECT_EQ(recorder.steps(), std::vector<int>{Code::NEW_VERSION_AVAILABLE});
    EXPECT_EQ(requested(), std::vector<std::string>{"version.manifest"});
    EXPECT_EQ(am->getState(), AssetsManagerEx::UPDATE_AVAILABLE);
    // The event ended the check: a second one answers at once.
    am->checkUpdate();
    // No frame runs between the call and this count, so the second event must have been dispatched
    // inside checkUpdate itself.
    EXPECT_EQ(recorder.count(Code::NEW_VERSION_AVAILABLE), 2u);
}

TEST_F(UpdaterTest, WithoutAVersionFileNewVersionComesOnceAndACurrentUpdaterAsksNoMore) {
    // The spec ends with the manifest's address and names none for a version file, so the check
    // goes straight to project.manifest. That is why the list below has one NEW_VERSION_AVAILABLE,
    // where an update that reads both files announces it twice.
    writeFile(shipped, manifestJson({"1.0.0", {}, url("assets/"), url("project.manifest")}));
    serve("project.manifest", manifestJson(remoteSpec("1.0.1", {{"a", "1"}})));
    serve("assets/a", "a");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps(),
              (std::vector<int>{Code::NEW_VERSION_AVAILABLE, Code::ASSET_DOWNLOADED, Code::UPDATE_COMPLETE}));
    // An assertion, not an expectation: the rest of the test describes the CURRENT state and would
    // mean nothing in another one.
    ASSERT_EQ(am->getState(), AssetsManagerEx::CURRENT);

    // Current: a check answers inside the call without asking the server,
    // and an update does nothing at all.
    peer->forgetRequests();
    recorder.events.clear();
    am->checkUpdate();
    EXPECT_EQ(recorder.codes(), std::vector<int>{Code::NOTHING_TO_UPDATE});
    am->update();
    // A request sent by mistake would need some frames to reach the peer. Without them the check
    // for an empty request list would pass too early.
    runFramesFor(0.2);
    EXPECT_EQ(recorder.codes(), std::vector<int>{Code::NOTHING_TO_UPDATE});
    EXPECT_TRUE(requested().empty());
    // The ignored update must leave no pending request behind, or this check would stay silent.
    // The second NOTHING_TO_UPDATE shows that the updater still answers.
    am->checkUpdate();
    EXPECT_EQ(recorder.count(Code::NOTHING_TO_UPDATE), 2u);
}

TEST_F(UpdaterTest, MissingVersionFileGoesOnToTheManifestSilently) {
    ship("1.0.0", {});
    ManifestSpec remote = remoteSpec("1.0.1", {});
    // Replaces the manifest that ship wrote. The version file's address now leads to the peer's
    // "missing" base, while the manifest's address stays good.
    writeFile(
        shipped,
        manifestJson(
            {"1.0.0", {}, url("assets/"), url("project.manifest"), url("version.manifest", "missing")}));
    serve("project.manifest", manifestJson(remote));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->checkUpdate();
    ASSERT_TRUE(waitFor(recorder, Code::NEW_VERSION_AVAILABLE));
    EXPECT_EQ(recorder.steps(), std::vector<int>{Code::NEW_VERSION_AVAILABLE});
    // The version file was asked for first and its failure led to the second request. The event
    // list above holds no error for it, since a missing version file only costs the shortcut.
    EXPECT_EQ(requested(), (std::vector<std::string>{"version.manifest", "project.manifest"}));
    EXPECT_TRUE(am->getRemoteManifest()->isLoaded());
}

// The four ids cover the cases of the diff: "same" keeps its sum, "edit" goes from m2 to m2b,
// "gone" is absent from the remote list and "born" is new there. The sums are short made-up texts
// that match no file body, so the outcome rests on comparing the two manifests.
TEST_F(UpdaterTest, UpdateAppliesNewChangedAndRemovedAssets) {
    ship("1.0.0",
         {{"same", "m1", "res/same.txt"}, {"edit", "m2", "res/edit.txt"}, {"gone", "m3", "gone.txt"}});
    // Both files must exist beforehand: gone.txt so that there is something to delete, and
    // res/edit.txt so that the download has to replace older content.
    writeFile(storage + "gone.txt", "old");
    writeFile(storage + "res/edit.txt", "old edit");
    serveVersion(remoteSpec("1.0.1", {{"same", "m1", "res/same.txt"},
                                      {"edit", "m2b", "res/edit.txt"},
                                      {"born", "m4", "res/deep/born.txt"}}));
    // The body of res/same.txt is not served. An updater that fetched the unchanged asset would
    // get a failure instead of completing.
    serve("assets/res/edit.txt", "new edit");
    serve("assets/res/deep/born.txt", "born");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), (std::vector<std::string>{"born", "edit"}));
    // The count covers the changed and the new asset. The removal is not part of it, as it needs
    // no download.
    EXPECT_EQ(recorder.startMessage(), "Start to update 2 files from remote package.");
    EXPECT_EQ(readText(storage + "res/edit.txt"), "new edit");
    EXPECT_EQ(readText(storage + "res/deep/born.txt"), "born");
    EXPECT_FALSE(fileExists(storage + "gone.txt"));
    EXPECT_EQ(requestsFor("assets/res/same.txt"), 0u);
    EXPECT_EQ(am->getState(), AssetsManagerEx::CURRENT);
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
    // While an update runs, its manifest is kept under the .temp name. Finding the final name and
    // no .temp shows that the update was closed, so a later start has nothing to resume.
    EXPECT_TRUE(fileExists(storage + "project.manifest"));
    EXPECT_FALSE(fileExists(storage + "project.manifest.temp"));
    // With storage in front, a lookup finds the downloaded res/edit.txt before a shipped file of
    // the same name.
    EXPECT_EQ(files->getSearchPaths().front(), storage);
    for (const SeenEvent& event : recorder.events) EXPECT_EQ(event.manager, am.get());
}

// Two assets naming one file (the same sum): one transfer fetches it for
// both. Two would race on one partial download and fail one asset although
// the file arrives right.
TEST_F(UpdaterTest, AssetsNamingOneFileAreFetchedOnceAndBothArrive) {
    ship("1.0.0", {});
    const std::string shared(20000, 's');
    const std::string sum = "28807e0396cb709a5d087f68b3cc67ad";
    // The package address goes through the peer's slow base, so the transfer of the 20000 bytes
    // lasts long enough for a second one to overlap it. The manifest and version addresses stay on
    // the normal base.
    const ManifestSpec remote{"1.0.1",
                              {{"first", sum, "res/shared.bin"},
                               {"second", sum, "res/shared.bin"},
                               {"other", "m9", "res/other.txt"}},
                              peer->base("slow") + server + "assets/",
                              url("project.manifest"),
                              url("version.manifest")};
    serveVersion(remote);
    serve("assets/res/shared.bin", shared);
    serve("assets/res/other.txt", "other");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder, 60));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_TRUE(recorder.assetsWith(Code::ASSET_FAILED).empty());
    // The expected ids are in alphabetical order, not in the manifest's order, where "second"
    // comes before "other". Both ids of the shared file must be there although one transfer served
    // them.
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED),
              (std::vector<std::string>{"first", "other", "second"}));
    EXPECT_EQ(requestsFor("assets/res/shared.bin"), 1u);
    EXPECT_EQ(readText(storage + "res/shared.bin"), shared);
    // Byte progress counts the shared file once, for both: it starts.
    bool byteProgress = false;
    // Three assets need two transfers, so just two sizes are ever reported. Waiting for a third
    // would hold back byte progress to the end, and no event with a plain asset id would be found
    // here.
    for (const SeenEvent& event : recorder.events) {
        byteProgress = byteProgress ||
                       (event.code == Code::PROGRESS && !event.assetId.empty() && event.assetId[0] != '@');
    }
    EXPECT_TRUE(byteProgress);
}

// One file named in several spellings: one transfer, whatever the spelling,
// and every asset naming it gets its own event.
TEST_F(UpdaterTest, SpellingsOfOneFileAreFetchedOnceAndEachAssetArrives) {
    ship("1.0.0", {});
    const std::string shared(20000, 's');
    const std::string sum = "28807e0396cb709a5d087f68b3cc67ad";
    // The four paths differ as text but lead to the same file once "./" and the doubled slash are
    // resolved. Comparing the raw strings would start four transfers into one target.
    const ManifestSpec remote{"1.0.1",
                              {{"a", sum, "files/dup.txt"},
                               {"b", sum, "files/./dup.txt"},
                               {"c", sum, "files//dup.txt"},
                               {"d", sum, "./files/dup.txt"}},
                              peer->base("slow") + server + "assets/",
                              url("project.manifest"),
                              url("version.manifest")};
    serveVersion(remote);
    serve("assets/files/dup.txt", shared);
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder, 60));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_TRUE(recorder.assetsWith(Code::ASSET_FAILED).empty());
    EXPECT_EQ(recorder.assetsWith(Code::ASSET_DOWNLOADED), (std::vector<std::string>{"a", "b", "c", "d"}));
    size_t transfers = 0;
    // Searches for the file name instead of one exact path, so a transfer under any of the
    // spellings is counted. Each match adds 1.
    for (const std::string& request : requested()) transfers += request.find("dup.txt") != std::string::npos;
    EXPECT_EQ(transfers, 1u);
    EXPECT_EQ(readText(storage + "files/dup.txt"), shared);
    EXPECT_EQ(am->getState(), AssetsManagerEx::CURRENT);
}

// The body of "d" is not served in the first run, so its request fails while the other three
// succeed. The second run must take up the saved state instead of starting over.
TEST_F(UpdaterTest, ThreeOfFourAssetsArrivingResumeWithOnlyTheFourth) {
    const std::vector<AssetSpec> assets = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
    ship("1.0.0", {});
    serveVersion(remoteSpec("2.0.0", assets));
    for (const char* name : {"a", "b", "c"})
        serve(std::string("assets/") + name, std::string("body ") + name);
    {
        // The inner block ends the first updater and its recorder before the second run. What the
        // second updater knows then comes from the files on disk, as after a restart of the
        // application.
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        EventRecorder recorder(am.get());
        am->update();
        ASSERT_TRUE(waitForEnd(recorder));
        EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
        EXPECT_EQ(recorder.assetsWith(Code::ASSET_FAILED), std::vector<std::string>{"d"});
        EXPECT_EQ(am->getState(), AssetsManagerEx::UPDATE_FAILED);
    }
    // Reads the states back from disk, since this file is what a later start depends on. The load
    // is asserted because at() throws for an id that is not in the list.
    Manifest temp(storage + "project.manifest.temp");
    ASSERT_TRUE(temp.isLoaded());
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(temp.getAssets().at(name).downloadState, Manifest::FINISHED);
    // Any state but FINISHED will do here: what counts is that "d" is fetched again.
    EXPECT_NE(temp.getAssets().at("d").downloadState, Manifest::FINISHED);
    EXPECT_FALSE(fileExists(storage + "project.manifest"));

    // The application starts again; the fourth file is there now.
    serve("assets/d", "body d");
    // Clears the first run's requests, so that the list compared below shows just what the resumed
    // run asked for.
    peer->forgetRequests();
    UpdaterHolder again(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(again.get());
    again->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    // The version file and the manifest are asked for again, to learn what the server offers now.
    // Of the assets only "d" follows, as a, b and c were saved as FINISHED.
    EXPECT_EQ(requested(), (std::vector<std::string>{"version.manifest", "project.manifest", "assets/d"}));
    EXPECT_EQ(recorder.startMessage(),
              "Resuming from previous unfinished update, 1 files remains to be finished.");
    EXPECT_EQ(readText(storage + "d"), "body d");
    EXPECT_EQ(again->getLocalManifest()->getVersion(), "2.0.0");
}

TEST_F(UpdaterTest, AnEmptyDiffCompletesWithoutAssetEvents) {
    ship("1.0.0", {{"a", "1"}});
    // The asset has a new path but the same sum "1". The diff goes by the sum, so the move alone
    // is no change and nothing is fetched.
    serveVersion(remoteSpec("1.0.1", {{"a", "1", "elsewhere/a"}}));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    // Announced by the version file, then by the manifest.
    EXPECT_EQ(recorder.steps(), (std::vector<int>{Code::NEW_VERSION_AVAILABLE, Code::NEW_VERSION_AVAILABLE,
                                                  Code::UPDATE_COMPLETE}));
    EXPECT_FALSE(recorder.has(Code::ASSET_DOWNLOADED));
    // Progress of the version file and the manifest only.
    for (const SeenEvent& event : recorder.events) {
        if (event.code == Code::PROGRESS) {
            EXPECT_TRUE(event.assetId == "@version" || event.assetId == "@manifest") << event.assetId;
        }
    }
    // The version moves on although no file was fetched. If the old manifest stayed, each later
    // check would announce 1.0.1 again.
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
}

TEST_F(UpdaterTest, AnUpdateWithNothingToFetchFinishes) {
    // Only a removal: no job ever reports, so finishing cannot wait for one.
    ship("1.0.0", {{"a", "1"}, {"gone", "2"}});
    writeFile(storage + "gone", "old");
    serveVersion(remoteSpec("1.0.1", {{"a", "1"}}));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    // The removal makes the diff non-empty, so the update is announced, but with zero downloads.
    // Completion has to be reached from here without a finished transfer to trigger it.
    EXPECT_EQ(recorder.startMessage(), "Start to update 0 files from remote package.");
    EXPECT_FALSE(fileExists(storage + "gone"));
    EXPECT_EQ(am->getState(), AssetsManagerEx::CURRENT);
}

TEST_F(UpdaterTest, ByteProgressStartsOnceEveryAssetHasASize) {
    // Eight slow assets: the downloader runs six at once, so the last two
    // report their sizes only after the first ones have come a long way.
    std::vector<AssetSpec> assets;
    for (const char* name : {"s", "t", "u", "v", "w", "x", "y", "z"}) {
        assets.push_back({name, "-"});
        // Each body is 6000 bytes of the asset's own letter. The equal sizes give no asset more
        // weight than another in the byte percentage.
        serve(std::string("assets/") + name, std::string(6000, name[0]));
    }
    ship("1.0.0", {});
    ManifestSpec remote = remoteSpec("1.0.1", assets);
    remote.packageUrl = url("assets/", "slow");
    serveVersion(remote);
    UpdaterHolder am(new ProgressWatchingUpdater(shipped, storage));
    // The holder hands out the base type. The cast is valid because the object was created as a
    // ProgressWatchingUpdater just above.
    auto* watcher = static_cast<ProgressWatchingUpdater*>(am.get());
    std::vector<size_t> sizedAtEvent;
    EventRecorder recorder(am.get());
    // The lambda holds references to locals of this test, so the listener has to be removed before
    // they go out of scope.
    extension::EventListenerAssetsManagerEx* counter =
        extension::EventListenerAssetsManagerEx::create(am.get(), [&](EventAssetsManagerEx* event) {
            const std::string& id = event->getAssetId();
            if (event->getEventCode() == Code::PROGRESS && !id.empty() && id[0] != '@') {
                // Works on a copy, since sorting the watcher's own list would lose its order of
                // arrival. Sorting brings equal ids together for unique: s, t, s becomes s, t and
                // counts as 2.
                std::vector<std::string> distinct = watcher->sized;
                std::sort(distinct.begin(), distinct.end());
                distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                sizedAtEvent.push_back(distinct.size());
            }
        });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(counter, 2);
    am->update();
    // The result is kept and asserted later, because a failed ASSERT returns from the test at once
    // and would leave the listener registered with dangling references.
    const bool ended = waitForEnd(recorder);
    Director::getInstance()->getEventDispatcher()->removeEventListener(counter);
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    // Without this check the loop below would pass on an empty list, even if byte progress never
    // started.
    ASSERT_FALSE(sizedAtEvent.empty());
    for (size_t sized : sizedAtEvent) EXPECT_EQ(sized, 8u);
    // Percent by file moves with each finished asset, on events without an id.
    std::vector<float> byFile;
    float lastPercent = 0;
    for (const SeenEvent& event : recorder.events) {
        // An event without an id reports progress by file. Those that also carry a message, like
        // the start announcement, are left out, so one entry per finished asset remains.
        if (event.code == Code::PROGRESS && event.assetId.empty() && event.message.empty()) {
            byFile.push_back(event.percentByFile);
        }
        if (event.code == Code::PROGRESS && !event.assetId.empty() && event.assetId[0] != '@') {
            // Byte progress must not run backwards. If it started before the eight sizes were
            // known, a size arriving late would raise the total and lower the percentage.
            EXPECT_GE(event.percent, lastPercent);
            EXPECT_LE(event.percent, 100.0f);
            lastPercent = event.percent;
        }
    }
    // Each of the eight assets adds 100 / 8 = 12.5. These values are exact in a float, so the
    // lists can be compared directly.
    EXPECT_EQ(byFile, (std::vector<float>{12.5f, 25, 37.5f, 50, 62.5f, 75, 87.5f, 100}));
}

TEST_F(UpdaterTest, ArchivesUnpackBeforeTheManifestIsInstalled) {
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(writeZipWithPython(dir, archive, {{"pack/inner.txt", "inside"}, {"pack/more/x.bin", "x"}}));
    ship("1.0.0", {});
    // The fourth field, true for "pack", marks the asset as an archive to unpack. "plain" leaves
    // it out and is stored as it arrives.
    serveVersion(remoteSpec("1.0.1", {{"pack", "p", "res/pack.zip", true}, {"plain", "q", "res/plain.txt"}}));
    serve("assets/res/pack.zip", readText(archive));
    serve("assets/res/plain.txt", "plain");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    // Entries unpack into the folder that holds the archive. The entry pack/inner.txt of
    // res/pack.zip therefore ends up at res/pack/inner.txt.
    EXPECT_EQ(readText(storage + "res/pack/inner.txt"), "inside");
    EXPECT_EQ(readText(storage + "res/pack/more/x.bin"), "x");
    // The archive is deleted once it is unpacked; its contents are what remains in storage.
    EXPECT_FALSE(fileExists(storage + "res/pack.zip"));
}

TEST_F(UpdaterTest, AFailedArchiveLeavesTheUpdateUnfinishedAndRetriable) {
    const std::string good = dir / "good.zip";
    const std::string hostile = dir / "hostile.zip";
    ASSERT_TRUE(writeZipWithPython(dir, good, {{"inner.txt", "inside"}}));
    // The second entry climbs two folders from res/ and so would land outside storage. The
    // harmless entry comes first, which lets the test see whether a refused archive leaves part of
    // its contents behind.
    ASSERT_TRUE(writeZipWithPython(dir, hostile, {{"inner.txt", "x"}, {"../../escaped.txt", "out"}}));
    ship("1.0.0", {{"keep", "k"}});
    serveVersion(remoteSpec("1.0.1", {{"keep", "k"}, {"pack", "p", "res/pack.zip", true}}));
    serve("assets/res/pack.zip", readText(hostile));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    ASSERT_EQ(recorder.steps().back(), Code::DECOMPRESS_FAILED);
    EXPECT_EQ(recorder.events.back().message, "Unable to decompress file " + storage + "res/pack.zip");
    EXPECT_EQ(am->getState(), AssetsManagerEx::UPDATE_FAILED);
    EXPECT_FALSE(fileExists(dir / "escaped.txt"));
    EXPECT_FALSE(fileExists(storage + "res/inner.txt"));
    // Nothing installed: the old manifest stays, the archive stays unfinished.
    EXPECT_FALSE(fileExists(storage + "project.manifest"));
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.0");
    // The download itself succeeded, but the asset counts as finished only after unpacking. Saved
    // as FINISHED, it would be skipped on the retry and its contents would never appear.
    EXPECT_NE(Manifest(storage + "project.manifest.temp").getAssets().at("pack").downloadState,
              Manifest::FINISHED);

    // The same address now delivers a good archive. The events are cleared as well, so that the
    // checks below see the retry and not the earlier DECOMPRESS_FAILED.
    serve("assets/res/pack.zip", readText(good));
    recorder.events.clear();
    am->downloadFailedAssets();
    ASSERT_TRUE(waitForEnd(recorder));
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(readText(storage + "res/inner.txt"), "inside");
    EXPECT_EQ(am->getLocalManifest()->getVersion(), "1.0.1");
}

TEST_F(UpdaterTest, AFailedUpdateWaitsForDownloadFailedAssets) {
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"a", "1"}}));
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    EventRecorder recorder(am.get());
    am->update();
    ASSERT_TRUE(waitForEnd(recorder));
    ASSERT_EQ(am->getState(), AssetsManagerEx::UPDATE_FAILED);
    // update starts nothing in this state and keeps the request: the next
    // check is ignored until an event ends it.
    peer->forgetRequests();
    // The kept request is what makes the following checkUpdate silent. The order of the two calls
    // matters: a check without the update before it would be a different case.
    am->update();
    am->checkUpdate();
    runFramesFor(0.2);
    EXPECT_TRUE(requested().empty());
    serve("assets/a", "a");
    const size_t before = recorder.events.size();
    am->downloadFailedAssets();
    // The recorder still holds the ending of the failed run, so the wait is for UPDATE_COMPLETE, a
    // code that run cannot have left behind.
    ASSERT_TRUE(runFramesUntil([&] { return recorder.count(Code::UPDATE_COMPLETE) == 1; }));
    // The retry works from the remote manifest already loaded, so neither the version file nor the
    // manifest is asked for again.
    EXPECT_EQ(requested(), std::vector<std::string>{"assets/a"});
    EXPECT_GT(recorder.events.size(), before);
}

TEST_F(UpdaterTest, TheCachedManifestWinsOnlyWhenNotOlderByDottedNumbers) {
    // Equal versions use the cached manifest. The last two rows tell numbers from text: as text
    // "1.0.9" sorts after "1.0.10", but by its parts 10 is greater than 9.
    const struct {
        const char* shipped;
        const char* cached;
        bool usesCached;
    } cases[] = {
        {"1.0.1", "1.0.0", false},  {"1.0.1", "1.0.1", true},  {"1.0.1", "1.0.2", true},
        {"1.0.10", "1.0.9", false}, {"1.0.9", "1.0.10", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shipped) + " shipped, " + c.cached + " cached");
        // The manifests and the old file are written anew for each case, because a case in which
        // the shipped manifest wins empties storage.
        writeFile(shipped, manifestJson({c.shipped, {}}));
        writeFile(storage + "project.manifest", manifestJson({c.cached, {}}));
        writeFile(storage + "res/old.png", "downloaded before");
        // The choice is made in the constructor: the checks follow with no check, update or frame
        // in between.
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        EXPECT_EQ(am->getLocalManifest()->getVersion(), c.usesCached ? c.cached : c.shipped);
        // The old download belongs to the cached manifest and shares its fate. When the shipped
        // one is newer, leftovers in storage would hide the newer shipped files. The folder itself
        // must exist in both cases.
        EXPECT_EQ(fileExists(storage + "res/old.png"), c.usesCached);
        EXPECT_TRUE(fileExists(storage));
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

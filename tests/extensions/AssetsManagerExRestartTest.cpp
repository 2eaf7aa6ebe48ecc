// The updater across the director's reset (a restart of the game's
// scripts): whatever it had under way reports nothing afterwards, touches
// no file, and gives back every reference it held; the next updater on the
// storage folder takes the update up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lark/base/AsyncTaskPool.h"
#include "lark/base/EventCustom.h"
#include "lark/extensions/AssetsManagerEx.h"
#include "tests/extensions/UpdaterFixture.h"
#include "tests/support/DirectorRestart.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

using Code = EventAssetsManagerEx;

class UpdaterRestartTest : public UpdaterTest {
protected:
    void restart() { files = restartDirector(); }
};

TEST_F(UpdaterRestartTest, AnUnpackDroppedByTheResetGivesBackItsReferenceAndInstallsNothing) {
    const std::string archive = dir / "pack.zip";
    ASSERT_TRUE(writeZipWithPython(dir, archive, {{"inner.txt", "inside"}}));
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"pack", "p", "res/pack.zip", true}}));
    serve("assets/res/pack.zip", readText(archive));
    // The unpack's queue is busy until the reset, which drops the unpack
    // (and its completion) before it starts.
    std::atomic<bool> resetCame{false};
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER, [](void*) {}, nullptr,
        [&resetCame] {
            while (!resetCame) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_RESET, [&resetCame](EventCustom*) {
            AsyncTaskPool::getInstance()->stopTasks(AsyncTaskPool::TaskType::TASK_OTHER);
            resetCame = true;
        });

    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    am->update();
    ASSERT_TRUE(runFramesUntil([&] { return am->getState() == AssetsManagerEx::UNPACKING; }));
    EXPECT_EQ(am->getReferenceCount(), 2u);

    restart();
    // The reset removed every listener: this one listens again.
    EventRecorder after(am.get());
    runFramesFor(0.3);
    EXPECT_TRUE(after.events.empty());
    // The holder's reference and the listener's, which holds what it listens to.
    EXPECT_EQ(am->getReferenceCount(), 2u);
    EXPECT_EQ(am->getState(), AssetsManagerEx::UNPACKING);
    EXPECT_TRUE(fileExists(storage + "res/pack.zip"));
    EXPECT_FALSE(fileExists(storage + "res/inner.txt"));
    EXPECT_FALSE(fileExists(storage + "project.manifest"));
    // Retired for good: asked again, it does nothing.
    am->update();
    am->checkUpdate();
    am->downloadFailedAssets();
    runFramesFor(0.2);
    EXPECT_TRUE(after.events.empty());

    // The next game's updater takes the update up.
    UpdaterHolder next(new AssetsManagerEx(shipped, storage));
    EventRecorder nextRecorder(next.get());
    next->update();
    ASSERT_TRUE(waitForEnd(nextRecorder));
    EXPECT_EQ(nextRecorder.steps().back(), Code::UPDATE_COMPLETE);
    EXPECT_EQ(readText(storage + "res/inner.txt"), "inside");
    EXPECT_TRUE(after.events.empty());
}

TEST_F(UpdaterRestartTest, AFetchUnderWayAtTheResetStopsAndReportsNothing) {
    // The file the updater waits for when the reset comes trickles in for
    // about half a second (1 KiB every 20 ms), so it would arrive after it.
    const std::string padding(24 << 10, ' ');
    for (const std::string step : {"version.manifest", "project.manifest", "assets/a.txt"}) {
        SCOPED_TRACE(step);
        server = "t" + std::to_string(++testNumber) + "/";
        storage = dir / ("storage-" + std::to_string(testNumber) + "/");
        const auto urlFor = [&](const std::string& file) {
            return step == file ? url(file, "slow") : url(file);
        };
        ManifestSpec remote = remoteSpec("1.0.1", {{"a", "1", "a.txt"}});
        remote.manifestUrl = urlFor("project.manifest");
        if (step == "assets/a.txt") remote.packageUrl = url("assets/", "slow");
        serve("version.manifest",
              manifestJson({remote.version, {}, remote.packageUrl, remote.manifestUrl}) + padding);
        serve("project.manifest", manifestJson(remote) + padding);
        serve("assets/a.txt", "new a" + padding);
        writeFile(
            shipped,
            manifestJson({"1.0.0", {}, remote.packageUrl, remote.manifestUrl, urlFor("version.manifest")}));
        UpdaterHolder am(new AssetsManagerEx(shipped, storage));
        am->update();
        ASSERT_TRUE(runFramesUntil([&] {
            const auto all = peer->requests();
            return std::find(all.begin(), all.end(), "/slow/" + server + step) != all.end();
        }));
        const AssetsManagerEx::UpdateState state = am->getState();

        restart();
        // The reset removed every listener: this one listens again.
        EventRecorder recorder(am.get());
        runFramesFor(1.0);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(am->getState(), state);
        // The holder's reference and the recorder's listener's.
        EXPECT_EQ(am->getReferenceCount(), 2u);
        EXPECT_FALSE(fileExists(storage + "a.txt"));
        EXPECT_FALSE(fileExists(storage + "project.manifest"));
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

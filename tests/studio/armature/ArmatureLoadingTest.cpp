// Loading armature files through the data manager: at once or decoded on
// the loading thread and completed one request a frame, the progress the
// requester hears, the sheets the files list (on the main thread), the
// file records and unloading, and shutting the loader down with requests
// outstanding.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TextureCache.h"
#include "lark/studio/armature/ArmatureSpriteFrameCache.h"
#include "tests/studio/armature/ArmatureTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"
#include "tests/support/TempDir.h"

namespace larkstudio {
namespace test {
namespace {

// Hears the loading progress; notes the frame of each report and whether
// the requested armature could already be found.
class ProgressListener : public lark::Ref {
public:
    // The three lists grow together, so the same index in each describes the same report. The
    // armature is looked up during the call itself, which shows what a requester could already use
    // at that moment.
    void onProgress(float progress) {
        reports.push_back(progress);
        frames.push_back(*currentFrame);
        armatureFound.push_back(ArmatureDataManager::getInstance()->getArmatureData("hero") != nullptr);
    }
    // The cast turns a member of this class into the base class's selector type. It is valid only
    // when called on a ProgressListener, so the tests pass it together with one.
    static lark::SEL_SCHEDULE selector() {
        return static_cast<lark::SEL_SCHEDULE>(&ProgressListener::onProgress);
    }

    std::vector<float> reports;
    std::vector<int> frames;
    std::vector<bool> armatureFound;
    // Points at the fixture's frame counter and is not owned. It must be set before the first
    // report, because onProgress reads through it unchecked.
    const int* currentFrame = nullptr;
};

// Time passes for the loader's completions only when a test calls stepFrame, so a test can look at
// the state between a request and its completion. The listener's reference count shows whether
// requests still hold it.
class ArmatureLoadingTest : public lark::test::GLTest {
protected:
    void SetUp() override {
        lark::test::GLTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked about
        // here. The listener then stays null, which is why TearDown checks it.
        if (IsSkipped()) return;
        lark::test::useDriverCapabilities();
        ArmatureDataManager::destroyInstance();
        listener = new ProgressListener();
        listener->currentFrame = &frame;
    }
    void TearDown() override {
        // The manager goes first: outstanding requests hold references to the listener and give
        // them up here, so the fixture's release below is the last one.
        ArmatureDataManager::destroyInstance();
        if (listener != nullptr) listener->release();
        // Sprite frames and textures are dropped while the GL fixture is still up, before its own
        // TearDown runs.
        lark::SpriteFrameCache::destroyInstance();
        lark::Director::getInstance()->getTextureCache()->removeAllTextures();
        lark::test::GLTest::TearDown();
    }

    static ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }
    static std::string path(const std::string& name) { return "studio/armature/" + name; }

    void stepFrame() {
        // Raised before the update, so that a report made during the update is noted under the new
        // frame's number.
        ++frame;
        lark::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    // Frames until the listener heard `count` reports, giving the loading
    // thread time between them; bounded.
    void stepUntilReports(size_t count) {
        // At least 2 ms in each of 2000 passes gives the loading thread about four seconds or more
        // before the check below fails.
        for (int i = 0; i < 2000 && listener->reports.size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stepFrame();
        }
        // Equality also catches a frame that delivers more reports than were waited for. The count
        // covers the whole test, since reports are never cleared. A failure here leaves only this
        // helper, and the calling test goes on.
        ASSERT_EQ(listener->reports.size(), count);
    }

    // Both files define "hero", with different data versions, so the version found afterwards
    // tells which request was completed last.
    void requestTwo() {
        manager()->addArmatureFileInfoAsync(path("hero-1.1.json"), listener, ProgressListener::selector());
        manager()->addArmatureFileInfoAsync(path("hero-1.0.lsb"), listener, ProgressListener::selector());
    }
    // What the listener hears of requestTwo's requests.
    void expectTwoCompletedOnLaterFrames() {
        EXPECT_TRUE(listener->reports.empty());
        // No frame has been stepped since the requests, so nothing may be in the store yet, even
        // if the files are already decoded.
        EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
        stepUntilReports(2);
        // One of two requests done gives 1/2 = 0.5, then 2/2 = 1. The frames checked next must
        // differ, as only one request is completed in a frame.
        EXPECT_EQ(listener->reports, (std::vector<float>{0.5f, 1.0f}));
        EXPECT_LT(listener->frames[0], listener->frames[1]);
        // Each request's records were in place when its progress was heard.
        EXPECT_EQ(listener->armatureFound, (std::vector<bool>{true, true}));
        // The second request's file has version 1.0 and replaced the 1.1 data, so requests are
        // completed in the order they were made.
        EXPECT_FLOAT_EQ(manager()->getArmatureData("hero")->dataVersion, 1.0f);
    }

    ScopedFixtureSearchPath searchPath;
    ProgressListener* listener = nullptr;
    int frame = 0;
};

TEST_F(ArmatureLoadingTest, TwoRequestsReportHalfThenWholeOnLaterFramesAndAThirdWhole) {
    requestTwo();
    expectTwoCompletedOnLaterFrames();

    manager()->addArmatureFileInfoAsync(path("hero-0.3.json"), listener, ProgressListener::selector());
    // Three in all: the two reports heard before are still in the list.
    stepUntilReports(3);
    EXPECT_EQ(listener->reports[2], 1.0f);
    EXPECT_FLOAT_EQ(manager()->getArmatureData("hero")->dataVersion, 0.3f);
}

TEST_F(ArmatureLoadingTest, WithTheLoadingThreadRefusedFilesAreReadHereAndCompleteOnLaterFrames) {
    {
        // The block limits the refusal and the log capture to the two requests, which is when the
        // thread would be started. Both are gone before frames are stepped.
        lark::test::RefusedThreads refused("ArmatureDataReader");
        lark::test::LogCapture logs;
        requestTwo();
        EXPECT_TRUE(logs.contains("cannot start the loading thread")) << logs.last();
    }
    // Read already, yet completed as ever: one request a frame, from the
    // next one on.
    expectTwoCompletedOnLaterFrames();
}

TEST_F(ArmatureLoadingTest, SheetsFoundOnTheLoadingThreadLoadOnTheMainThread) {
    manager()->addArmatureFileInfoAsync(path("hero-1.1.lsb"), listener, ProgressListener::selector());
    // No frame has been stepped, so the sheet cannot have been loaded, whatever the loading thread
    // has done by now.
    EXPECT_EQ(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png"), nullptr);
    stepUntilReports(1);
    EXPECT_NE(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("body.png"), nullptr);
    EXPECT_TRUE(ArmatureSpriteFrameCache::getInstance()->isRecorded(path("hero_sheet.plist")));
    EXPECT_EQ(manager()->getFileRecord(path("hero-1.1.lsb"))->plistFiles,
              std::vector<std::string>{path("hero_sheet.plist")});
}

TEST_F(ArmatureLoadingTest, AnAlreadyLoadedPathReportsTheCurrentProgressAtOnce) {
    manager()->addArmatureFileInfo(path("hero-1.1.json"));
    manager()->addArmatureFileInfoAsync(path("hero-1.1.json"), listener, ProgressListener::selector());
    // No frame was stepped before this: for a path already loaded, the report comes from within
    // the call.
    ASSERT_EQ(listener->reports, std::vector<float>{1.0f});

    manager()->addArmatureFileInfoAsync(path("hero-0.2.json"), nullptr, nullptr);
    manager()->addArmatureFileInfoAsync(path("hero-0.3.json"), nullptr, nullptr);
    manager()->addArmatureFileInfoAsync(path("hero-1.1.json"), listener, ProgressListener::selector());
    // Two other requests are outstanding and neither is done, so the current progress is 0/2 = 0.
    // Asking for the loaded path again does not count as a request of its own. TearDown drops the
    // two that are left.
    ASSERT_EQ(listener->reports, (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(ArmatureLoadingTest, ATargetWithoutSelectorIsHeldUntilCompletionAndReleased) {
    manager()->addArmatureFileInfoAsync(path("hero-1.1.json"), listener, nullptr);
    // One reference is the fixture's, the other the request's. The request holds its target even
    // when there is no selector to call.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    // Without a selector there are no reports to wait for, so the loop watches the number of
    // outstanding requests instead.
    for (int i = 0; i < 2000 && DataReaderHelper::getInstance()->outstandingCount() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stepFrame();
    }
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_TRUE(listener->reports.empty());
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureLoadingTest, DestroyingTheManagerWithRequestsOutstandingDropsThemWithoutCalls) {
    for (const char* name : {"hero-0.2.json", "hero-0.3.lsb", "hero-1.5.xml", "hero-1.1.exportjson"}) {
        manager()->addArmatureFileInfoAsync(path(name), listener, ProgressListener::selector());
    }
    // The fixture's reference plus one for each of the four requests, although they share a
    // target.
    EXPECT_EQ(listener->getReferenceCount(), 5u);
    // Let the thread finish some of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ArmatureDataManager::destroyInstance();
    // Dropped requests give back their references whether or not they had been decoded, and they
    // do so without reporting.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    // A completion still scheduled after the manager is gone would show up as a report in these
    // frames.
    for (int i = 0; i < 5; ++i) stepFrame();
    EXPECT_TRUE(listener->reports.empty());
    // A new manager starts a new loader.
    manager()->addArmatureFileInfoAsync(path("hero-0.2.json"), listener, ProgressListener::selector());
    stepUntilReports(1);
    // The four dropped requests do not count in the new loader: the progress is 1/1, not 1/5.
    EXPECT_EQ(listener->reports[0], 1.0f);
}

TEST_F(ArmatureLoadingTest, TheExtensionChoosesTheReaderWhateverItsCase) {
    lark::test::TempDir dir("armature");
    // The same content is written under both names, so only the extension can make the results
    // differ.
    const lark::test::Bytes bytes = lark::test::readFixture(path("hero-1.5.xml"));
    const std::string xml(bytes.begin(), bytes.end());
    dir.write("HERO.XML", xml);
    dir.write("hero.txt", xml);
    manager()->addArmatureFileInfo(dir.path() + "/HERO.XML");
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
    ArmatureDataManager::destroyInstance();

    manager()->addArmatureFileInfo(dir.path() + "/hero.txt");
    // The path counts as loaded although its extension has no reader, so this request reports at
    // once. That is the first of the two reports awaited below.
    manager()->addArmatureFileInfoAsync(dir.path() + "/hero.txt", listener, ProgressListener::selector());
    EXPECT_TRUE(DataReaderHelper::getInstance()->isLoaded(dir.path() + "/hero.txt"));
    // Unloading makes the loader forget the path, so the next request is a real one that completes
    // on a later frame and gives the second report.
    manager()->removeArmatureFileInfo(dir.path() + "/hero.txt");
    manager()->addArmatureFileInfoAsync(dir.path() + "/hero.txt", listener, ProgressListener::selector());
    stepUntilReports(2);
    EXPECT_TRUE(manager()->getArmatureDatas().empty());
}

TEST_F(ArmatureLoadingTest, ANameDefinedByTwoFilesIsTheLaterOnesAndUnloadingEitherRemovesIt) {
    manager()->addArmatureFileInfo(path("hero-1.1.json"));
    manager()->addArmatureFileInfo(path("hero-0.3.json"));
    EXPECT_FLOAT_EQ(manager()->getArmatureData("hero")->dataVersion, 0.3f);
    EXPECT_EQ(manager()->getFileRecord(path("hero-1.1.json"))->armatures,
              (std::vector<std::string>{"hero", "weapon"}));
    EXPECT_EQ(manager()->getFileRecord(path("hero-0.3.json"))->armatures,
              (std::vector<std::string>{"hero", "weapon"}));
    // Unloading removes by the names in the file's record. That record still lists "hero", so
    // "hero" goes although the stored definition came from the 0.3 file.
    manager()->removeArmatureFileInfo(path("hero-1.1.json"));
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_FALSE(manager()->hasFileRecord(path("hero-1.1.json")));
    // Unloading lets the file be read again.
    manager()->addArmatureFileInfo(path("hero-1.1.json"));
    EXPECT_FLOAT_EQ(manager()->getArmatureData("hero")->dataVersion, 1.1f);
    // A path never loaded leaves no record behind.
    manager()->removeArmatureFileInfo(path("never.json"));
    EXPECT_FALSE(manager()->hasFileRecord(path("never.json")));
}

TEST_F(ArmatureLoadingTest, ListedSheetsLoadAtOnceOnTheCallersThreadWhenTheyExistAndAreSheets) {
    // The sheet's path is built from the description's directory, the entry and the extension:
    // "edge/", "other_sheet" and ".plist".
    manager()->addArmatureFileInfo(path("edge/sheets.json"));
    // "spark" is a particle definition; "other_sheet" has no extension and
    // is used whole; the entry after the number is not reached.
    EXPECT_EQ(manager()->getFileRecord(path("edge/sheets.json"))->plistFiles,
              std::vector<std::string>{path("edge/other_sheet.plist")});
    // Shows that the sheet was really loaded and not merely entered in the file record.
    EXPECT_NE(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("other.png"), nullptr);
}

TEST_F(ArmatureLoadingTest, AnExplicitSheetIsAddedAtOnceListedTwiceAndRemovedOnce) {
    const std::string plist = path("hero_sheet.plist");
    manager()->addArmatureFileInfoAsync(path("hero_sheet.png"), plist, path("hero-1.1.json"), listener,
                                        ProgressListener::selector());
    // Found before any frame is stepped: a sheet passed with the request is loaded by the call
    // itself and does not wait for the description.
    EXPECT_NE(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    stepUntilReports(1);
    EXPECT_EQ(manager()->getFileRecord(path("hero-1.1.json"))->plistFiles,
              (std::vector<std::string>{plist, plist}));
    lark::SpriteFrame* frame = lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png");
    ASSERT_NE(frame, nullptr);
    // The test's own reference keeps the frame alive after the unloading below, so that its count
    // can still be read.
    frame->retain();
    // The sheet's frames are retained once by the armature sheets.
    EXPECT_EQ(frame->getReferenceCount(), 3u);
    manager()->removeArmatureFileInfo(path("hero-1.1.json"));
    EXPECT_EQ(lark::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    EXPECT_FALSE(ArmatureSpriteFrameCache::getInstance()->isRecorded(plist));
    // Only the test's reference is left. Of the three, the sprite frame cache and the armature
    // sheets have each given up one, although the plist is listed twice in the record.
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    frame->release();
}

TEST_F(ArmatureLoadingTest, XmlAnimationsFindTheirArmatureWhileTheMainThreadChangesTheStore) {
    // The armature comes from a file loaded before; the animation files
    // are decoded on the loading thread, which looks the armature up while
    // this thread keeps adding and removing others.
    lark::test::TempDir dir("armature-race");
    dir.write("armature.xml",
              "<skeleton><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"c\" parent=\"p\"/>"
              "</armature></armatures></skeleton>");
    const std::string animation =
        "<skeleton><animations><animation name=\"a\"><mov name=\"m\"><b name=\"p\"><f dr=\"2\" x=\"1\"/></b>"
        "<b name=\"c\"><f dr=\"2\" x=\"3\"/></b></mov></animation></animations></skeleton>";
    manager()->addArmatureFileInfo(dir.path() + "/armature.xml");
    for (int i = 0; i < 8; ++i) {
        dir.write("animation" + std::to_string(i) + ".xml", animation);
        manager()->addArmatureFileInfoAsync(dir.path() + "/animation" + std::to_string(i) + ".xml", listener,
                                            ProgressListener::selector());
    }
    for (int i = 0; i < 2000 && listener->reports.size() < 8; ++i) {
        auto* other = new ArmatureData();
        other->name = "other" + std::to_string(i % 16);
        manager()->addArmatureData(other->name, other);
        // Gives up the creator's reference; from here on the manager's hold alone keeps the data.
        other->release();
        // Removal runs on a shifted index, so at first it meets names not yet added (i = 0 asks
        // for "other5"), and later ones that exist (i = 12 gives 17 % 16, "other1"). Both kinds of
        // change happen while the thread reads.
        if (i % 3 == 0) manager()->removeArmatureData("other" + std::to_string((i + 5) % 16));
        // A short pause, so that a loaded machine still lets the loading
        // thread finish within the bound; the store changes between reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stepFrame();
    }
    ASSERT_EQ(listener->reports.size(), 8u);
    AnimationData* read = manager()->getAnimationData("a");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getMovement("m"), nullptr);
    EXPECT_NE(read->getMovement("m")->getMovementBoneData("c"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

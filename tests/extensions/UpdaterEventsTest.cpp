// The updater's events and their listener: the numeric codes scripts rely
// on, what each event carries, and listeners that hear exactly one updater.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/EventAssetsManagerEx.h"
#include "lark/extensions/EventListenerAssetsManagerEx.h"
#include "tests/extensions/UpdaterFixture.h"

namespace lark {
namespace test {
namespace {

using Code = EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// Each constant sits at the index equal to its expected number, so renumbering or reordering the
// enumerators fails at that index: PROGRESS is the sixth entry and must be 5, DECOMPRESS_FAILED
// the eleventh and must be 10. A new code needs both a new entry and a higher loop bound.
TEST(UpdaterEventTest, CodesAreTheNumbersScriptsRead) {
    const int codes[] = {Code::LOCAL_MANIFEST_MISSING, Code::MANIFEST_DOWNLOAD_FAILED,
                         Code::MANIFEST_PARSE_FAILED,  Code::NEW_VERSION_AVAILABLE,
                         Code::NOTHING_TO_UPDATE,      Code::PROGRESS,
                         Code::ASSET_DOWNLOADED,       Code::ASSET_FAILED,
                         Code::UPDATE_COMPLETE,        Code::UPDATE_INCOMPLETE,
                         Code::DECOMPRESS_FAILED};
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(codes[i], i);
    // Built from name, updater and code alone, so the checks below pin the default of each
    // remaining field. A null updater is enough, since only the event's own fields are read.
    EventAssetsManagerEx event("__lk_assets_manager_7", nullptr, Code::PROGRESS);
    EXPECT_EQ(event.getEventName(), "__lk_assets_manager_7");
    EXPECT_EQ(event.getEventCode(), Code::PROGRESS);
    EXPECT_EQ(event.getPercent(), 0.0f);
    EXPECT_EQ(event.getPercentByFile(), 0.0f);
    EXPECT_EQ(event.getAssetId(), "");
    EXPECT_EQ(event.getMessage(), "");
    EXPECT_EQ(event.getCURLECode(), 0);
    EXPECT_EQ(event.getCURLMCode(), 0);
    EXPECT_EQ(event.getType(), Event::Type::CUSTOM);
}

// The manifest lists two assets but only "here" is served, so a single run yields one
// ASSET_DOWNLOADED, one ASSET_FAILED and an incomplete end.
TEST_F(UpdaterTest, EachEventCarriesTheTablesAssetIdAndMessage) {
    ship("1.0.0", {});
    serveVersion(remoteSpec("1.0.1", {{"here", "1"}, {"gone", "2"}}));
    serve("assets/here", "here");
    UpdaterHolder am(new AssetsManagerEx(shipped, storage));
    // Declared after the holder and therefore destroyed first: the listener is removed before the
    // updater is released.
    EventRecorder recorder(am.get());
    am->update();
    // A true result means at least one event other than progress was recorded, so back() at the
    // end of the test has an element to return.
    ASSERT_TRUE(waitForEnd(recorder));
    for (const SeenEvent& event : recorder.events) {
        switch (event.code) {
            case Code::NEW_VERSION_AVAILABLE:
            case Code::UPDATE_INCOMPLETE:
                // The joined text is empty only when both parts are, so one check covers the id
                // and the message.
                EXPECT_EQ(event.assetId + event.message, "") << event.code;
                break;
            case Code::ASSET_DOWNLOADED:
                EXPECT_EQ(event.assetId, "here");
                EXPECT_EQ(event.message, "");
                break;
            case Code::ASSET_FAILED:
                EXPECT_EQ(event.assetId, "gone");
                EXPECT_FALSE(event.message.empty());
                break;
            case Code::PROGRESS:
                // Progress may concern no single file (empty id), one of the two "@" ids, or a key
                // of the manifest. The message is left unchecked because one progress event may
                // carry text, which startMessage() looks for.
                EXPECT_TRUE(event.assetId.empty() || event.assetId == "@version" ||
                            event.assetId == "@manifest" || event.assetId == "here" ||
                            event.assetId == "gone")
                    << event.assetId;
                break;
            default:
                ADD_FAILURE() << "unexpected code " << event.code;
        }
    }
    // steps() drops progress, so a late progress event can't hide the real last step.
    EXPECT_EQ(recorder.steps().back(), Code::UPDATE_INCOMPLETE);
}

TEST_F(UpdaterTest, AListenerHearsItsOwnUpdaterOnly) {
    UpdaterHolder first(new AssetsManagerEx(dir / "none.manifest", dir / "one/"));
    UpdaterHolder second(new AssetsManagerEx(dir / "none.manifest", dir / "two/"));
    EventRecorder recorder(first.get());
    second->checkUpdate();
    // No frames run in between: the last check shows that a missing manifest is reported within
    // checkUpdate() itself, which is what makes this immediate emptiness check meaningful.
    EXPECT_TRUE(recorder.events.empty());
    first->checkUpdate();
    EXPECT_EQ(recorder.codes(), std::vector<int>{Code::LOCAL_MANIFEST_MISSING});
}

TEST_F(UpdaterTest, AListenerWithoutCallbackOrUpdaterIsUnavailable) {
    UpdaterHolder am(new AssetsManagerEx(dir / "none.manifest", storage));
    auto callback = [](EventAssetsManagerEx*) {};
    EXPECT_FALSE(EventListenerAssetsManagerEx::create(am.get(), nullptr)->checkAvailable());
    EXPECT_FALSE(EventListenerAssetsManagerEx::create(nullptr, callback)->checkAvailable());
    EventListenerAssetsManagerEx* listener = EventListenerAssetsManagerEx::create(am.get(), callback);
    EXPECT_TRUE(listener->checkAvailable());
    EventListenerAssetsManagerEx* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->checkAvailable());
    // The listener id equals the updater's event name. That name ties a listener to one updater,
    // and a clone must keep it.
    EXPECT_EQ(copy->getListenerID(), am->getEventName());
}

TEST_F(UpdaterTest, AnUpdaterMadeWhereAFreedOneLivedReachesNoneOfItsListeners) {
    auto* first = new AssetsManagerEx(dir / "none.manifest", storage);
    // Copied now, because the updater is gone by the time the names are compared.
    const std::string firstName = first->getEventName();
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(firstName.rfind("__lk_assets_manager_", 0), 0u);
    std::vector<int> heard;
    auto* stale = EventListenerAssetsManagerEx::create(
        first, [&](EventAssetsManagerEx* event) { heard.push_back(event->getEventCode()); });
    // Stays registered after its updater is released, so any later updater reusing the name would
    // reach it.
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(stale, 1);
    first->release();
    std::set<std::string> names = {firstName};
    for (int i = 0; i < 20; ++i) {
        // Freed and made again, often at the same address.
        auto* next = new AssetsManagerEx(dir / "none.manifest", storage);
        // insert() reports false for a name already present. The set starts with the first
        // updater's name, so all 21 names must differ, even when an address is reused.
        EXPECT_TRUE(names.insert(next->getEventName()).second) << next->getEventName();
        next->checkUpdate();
        next->release();
    }
    // The callback holds a reference to the local vector, so the listener has to go before this
    // scope ends.
    Director::getInstance()->getEventDispatcher()->removeEventListener(stale);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace test
}  // namespace lark

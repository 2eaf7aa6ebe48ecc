// The animated skeleton node: animations by name, its four listeners in
// the state's order, listeners that change their own track, time scale, and
// destruction with entries queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/scene/Scene.h"
#include "lark/skeleton/Animation.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/Skeleton.h"
#include "tests/skeleton/SkeletonNodeFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

using SkeletonAnimationTest = SkeletonNodeTest;
using Lines = std::vector<std::string>;

// Runs an animated skeleton node through update() and checks what its listeners hear, in which
// order, and what they may do meanwhile. listenTo hangs all four listeners on a node; each appends
// one line to a shared journal, such as "complete 0 1" for track 0 after one loop, and tests
// compare the whole journal. The listeners keep a bare pointer, so the journal must live as long
// as the node can still call them. Setting a listener again replaces the journal's one, so tests
// with their own listener call listenTo first.
void listenTo(skel::SkeletonAnimation* node, Lines* journal) {
    node->setStartListener([journal](int track) { journal->push_back("start " + std::to_string(track)); });
    node->setEndListener([journal](int track) { journal->push_back("end " + std::to_string(track)); });
    node->setCompleteListener([journal](int track, int loops) {
        journal->push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
    });
    node->setEventListener([journal](int track, skel::skEvent* event) {
        journal->push_back("event " + std::to_string(track) + " " + event->data->name + " " +
                           std::to_string(event->intValue));
    });
}

TEST_F(SkeletonAnimationTest, ListenersHearTheStatesOrder) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    Lines journal;
    listenTo(node, &journal);
    ASSERT_NE(node->setAnimation(0, "walk", false), nullptr);
    ASSERT_NE(node->addAnimation(0, "jump", false), nullptr);
    // Ten steps make 2.5 seconds, enough for both animations to finish. The queued "jump" starts
    // only after "walk" has ended.
    for (int i = 0; i < 10; ++i) {
        node->update(0.25f);
    }
    EXPECT_EQ(journal, (Lines{"start 0", "event 0 step 1", "event 0 step 2", "complete 0 1", "end 0",
                              "start 0", "event 0 land 0", "complete 0 1", "end 0"}));
    // Neither entry loops and nothing is queued behind "jump", so the track is left empty.
    EXPECT_EQ(node->getCurrent(0), nullptr);
}

TEST_F(SkeletonAnimationTest, AnUnknownAnimationIsLoggedAndGivesNull) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    LogCapture log;
    EXPECT_EQ(node->setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "swim", true, 1), nullptr);
    EXPECT_TRUE(log.contains("Skeleton: Animation not found: fly"));
    EXPECT_TRUE(log.contains("Skeleton: Animation not found: swim"));
    // "walk" exists, so the null here comes from the negative track index.
    EXPECT_EQ(node->setAnimation(-1, "walk", true), nullptr);
}

TEST_F(SkeletonAnimationTest, SettingFromTheCompleteListenerReplacesAtOnce) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    Lines journal;
    listenTo(node, &journal);
    node->setCompleteListener([&](int track, int) {
        journal.push_back("complete begins");
        node->setAnimation(track, "jump", true);
        journal.push_back("complete returns");
    });
    node->setAnimation(0, "walk", true);
    node->update(0.5f);
    // Drops the lines of the first half second. The next step takes the track to 1.1 seconds, past
    // the end of "walk".
    journal.clear();
    node->update(0.6f);
    // "end 0" and "start 0" stand between the two marks: setAnimation calls these listeners before
    // it returns, while the complete listener is still running.
    EXPECT_EQ(journal, (Lines{"event 0 step 2", "complete begins", "end 0", "start 0", "complete returns"}));
    EXPECT_STREQ(node->getCurrent(0)->animation->name, "jump");
    // Still -1: the update that was under way has not played the new entry.
    EXPECT_EQ(node->getCurrent(0)->lastTime, -1.0f);
}

TEST_F(SkeletonAnimationTest, AListenerMayTakeTheNodeOutOfItsScene) {
    Scene* scene = Scene::create();
    // The test's own reference keeps the scene alive when the pool is cleared below; the release
    // at the end pairs with it.
    scene->retain();
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    const size_t children = scene->getChildrenCount();  // its default camera
    scene->addChild(node);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the scene alone holds it now
    bool removed = false;
    node->setCompleteListener([&](int, int) {
        // Drops the scene's reference, the last one, while the node's own update is still on the
        // stack.
        node->removeFromParent();
        removed = true;
    });
    // When this runs after the complete listener, the node has no parent any more, and removing it
    // again must do no harm.
    node->setEndListener([&](int) { node->removeFromParent(); });
    node->setAnimation(0, "jump", false);
    node->update(0.6f);  // completes: the node leaves, and goes once update returns
    // From here on the node must not be touched, so the checks read only the local flag and the
    // scene.
    EXPECT_TRUE(removed);
    EXPECT_EQ(scene->getChildrenCount(), children);
    scene->release();
}

TEST_F(SkeletonAnimationTest, TimeScaleSpeedsSkeletonAndState) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    node->setTimeScale(2);
    skel::skTrackEntry* entry = node->setAnimation(0, "walk", true);
    node->update(0.125f);
    // 0.125 seconds at scale 2 move both the skeleton's clock and the track by 0.25.
    EXPECT_FLOAT_EQ(node->getSkeleton()->time, 0.25f);
    EXPECT_FLOAT_EQ(entry->time, 0.25f);
}

TEST_F(SkeletonAnimationTest, DestroyingTheNodeWithQueuedEntriesCallsNoListener) {
    skel::SkeletonAnimation* node = drawingSkeleton();
    ASSERT_NE(node, nullptr);
    node->retain();
    Lines journal;
    node->setAnimation(0, "walk", true);
    node->addAnimation(0, "jump", false, 0.5f);
    node->addAnimation(1, "jump", false, 0.5f);
    node->setMix("walk", "jump", 0.25f);
    node->setMix("walk", "nothing", 0.25f);
    // Listening begins after the animations are set, so no start line is in the journal, and
    // whatever appears there comes from the destruction.
    listenTo(node, &journal);
    node->release();
    // The release above gave back the test's reference; clearing the pool drops the remaining one
    // and destroys the node.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace test
}  // namespace lark

// Action timelines stepped by the action manager at 1/60 s: play ranges
// once and looping, time speed, callbacks, animation infos, binding to
// nodes by their extension-data tags, clones, inner actions, and callbacks
// that change or stop the action while it steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/scene/Node.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/EventFrame.h"
#include "lark/studio/timeline/InnerActionFrame.h"
#include "lark/studio/timeline/InterpolatedFrames.h"
#include "tests/studio/timeline/TimelineTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace timeline {
namespace {

using test::FrameJournal;
using test::JournalFrame;

// These tests build small node trees, run action timelines on them through the action manager and
// step the clock by whole frames. A timeline finds its node by comparing its action tag with the
// tag in the node's ComExtensionData, and that search happens when the action is added to the
// manager, so timelines added later need a restart. Journal frames write what happens to them into
// a shared FrameJournal, which shows which frames were entered and when. A typical test sets up
// the tree, registers callbacks, calls gotoFrameAndPlay and then steps.
lark::Node* taggedNode(int32_t actionTag) {
    lark::Node* node = lark::Node::create();
    auto* data = ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

// Every frame gets the same journal pointer, so the lines of several timelines end up in one list
// in the order they happened. The journal has to outlive the stepping.
Timeline* journalTimeline(int32_t tag, const std::vector<uint32_t>& indexes, FrameJournal* journal,
                          bool enterWhenPassed) {
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(tag);
    for (uint32_t index : indexes) {
        timeline->addFrame(JournalFrame::create(index, journal, enterWhenPassed));
    }
    return timeline;
}

// The fixture keeps the tree, the action and the journal of the current test. The pointers are
// plain and own nothing, so a test that clears the pool must first see to it that what it still
// uses is held elsewhere.
class ActionTimelineTest : public test::TimelineFixture {
protected:
    // A root whose child carries tag 1, an action timeline of `duration`
    // frames with one journal timeline of tag 1, run on the root.
    ActionTimeline* playing(int32_t duration, const std::vector<uint32_t>& indexes,
                            bool enterWhenPassed = false) {
        root = lark::Node::create();
        child = taggedNode(1);
        root->addChild(child);
        action = ActionTimeline::create();
        action->setDuration(duration);
        action->addTimeline(journalTimeline(1, indexes, &journal, enterWhenPassed));
        // Added last, once the child hangs under the root and the timeline is in the action,
        // because the search for tagged nodes runs now.
        manager->addAction(action, root, false);
        return action;
    }

    // Started again, so that timelines added since are bound too.
    void restart() {
        // Between the two calls the manager no longer holds the action. It survives on the
        // reference of the pool it was created in, so this must not be called after that pool has
        // been cleared.
        manager->removeAction(action);
        manager->addAction(action, root, false);
    }

    // The current frame after each of `steps` steps.
    std::vector<int32_t> framesOverSteps(int steps) {
        std::vector<int32_t> frames;
        for (int i = 0; i < steps; ++i) {
            // One frame at a time, so that each intermediate frame is recorded and not just the
            // last.
            stepFrames(1);
            frames.push_back(action->getCurrentFrame());
        }
        return frames;
    }

    FrameJournal journal;
    lark::Node* root = nullptr;
    lark::Node* child = nullptr;
    ActionTimeline* action = nullptr;
};

// Ten steps from frame 0 show frames 1 to 10, and the last-frame callback fires on reaching 10.
// The action still counts as playing then; only the step after that stops it.
TEST_F(ActionTimelineTest, PlaysOnceFrameByFrameThenStops) {
    playing(10, {0, 10});
    int lastFrameCalls = 0;
    action->setLastFrameCallFunc([&]() { ++lastFrameCalls; });
    action->gotoFrameAndPlay(0, 10, false);
    EXPECT_EQ(framesOverSteps(10), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(lastFrameCalls, 1);
    EXPECT_TRUE(action->isPlaying());
    // Empties the journal, so that the check below sees only what the two extra steps record,
    // which must be nothing.
    journal.take();
    EXPECT_EQ(framesOverSteps(2), (std::vector<int32_t>{10, 10}));
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(lastFrameCalls, 1);
    EXPECT_TRUE(journal.lines.empty());
    // A stopped timeline action is not a finished one: were it done, the manager would drop it and
    // it could not be played again.
    EXPECT_FALSE(action->isDone());
}

// After frame 10 the eleventh step shows 0 and the twelfth shows 1, so the jump back takes a step
// of its own. The callback count stays at 1, from reaching frame 10, and the jump adds none.
TEST_F(ActionTimelineTest, LoopingJumpsBackWithoutTheLastFrameCallback) {
    playing(10, {0, 10});
    int lastFrameCalls = 0;
    action->setLastFrameCallFunc([&]() { ++lastFrameCalls; });
    action->gotoFrameAndPlay(0, 10, true);
    EXPECT_EQ(framesOverSteps(12), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}));
    EXPECT_EQ(lastFrameCalls, 1);
    EXPECT_TRUE(action->isPlaying());
}

TEST_F(ActionTimelineTest, TimeSpeedTwoStepsEverySecondFrameAndEntersThePassedOnes) {
    playing(10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true);
    action->setTimeSpeed(2.0f);
    action->gotoFrameAndPlay(0, 10, false);
    // Drops the lines written by the jump to frame 0, so that the counts below cover the three
    // steps alone.
    journal.take();
    EXPECT_EQ(framesOverSteps(3), (std::vector<int32_t>{2, 4, 6}));
    const std::vector<std::string> lines = journal.take();
    // At double speed the first step goes from 0 to 2. Frame 1 is never the current frame after a
    // step, yet it is entered once, with its own index as the time, because these frames ask to be
    // entered when passed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "enter 1 next 2 at 1"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "enter 6 next 7 at 6"), 1);
}

// The duration outweighs the play range: although the range runs from 0 to 10, the current frame
// stays at 0.
TEST_F(ActionTimelineTest, DurationZeroNeverAdvances) {
    playing(0, {0, 10});
    action->gotoFrameAndPlay(0, 10, false);
    EXPECT_EQ(framesOverSteps(3), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(ActionTimelineTest, TheLoopFlagStartsFalse) {
    playing(3, {0, 3});
    // Resumed without gotoFrameAndPlay, which would set the loop flag. Six steps are more than the
    // three frames need, so an action that looped would still be playing at the check.
    action->resume();
    framesOverSteps(6);
    EXPECT_FALSE(action->isPlaying());
}

// Callbacks of one frame run by key, so "a" comes before "b" though it was registered second. "a"
// then removes all registrations of frame 5, and "b" must run all the same, so the set being run
// cannot depend on the live registrations. The one added for frame 6 runs a step later.
TEST_F(ActionTimelineTest, FrameEndCallbacksRunInKeyOrderAndMayChangeTheRegistrations) {
    playing(10, {0, 10});
    std::vector<std::string> calls;
    action->addFrameEndCallFunc(5, "b", [&]() { calls.push_back("b"); });
    action->addFrameEndCallFunc(5, "a", [&]() {
        calls.push_back("a");
        action->removeFrameEndCallFuncs(5);
        action->addFrameEndCallFunc(6, "c", [&]() { calls.push_back("c"); });
    });
    // An empty function must not be called when frame 5 comes round, where it would throw.
    action->addFrameEndCallFunc(5, "ignored", nullptr);
    action->gotoFrameAndPlay(0, 10, false);
    framesOverSteps(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ActionTimelineTest, AnimationInfosNameRanges) {
    playing(20, {0, 20});
    int ends = 0;
    AnimationInfo walk("walk", 2, 4);
    walk.clipEndCallBack = [&]() { ++ends; };
    action->addAnimationInfo(walk);
    // The name is taken, so this second range is turned away and the first one, ending at 4,
    // stays.
    action->addAnimationInfo(AnimationInfo("walk", 7, 9));
    EXPECT_EQ(action->getAnimationInfo("walk").endIndex, 4);

    // Unknown names: nothing, and nothing inserted.
    action->play("run", false);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(action->getAnimationInfo("run").name, "");
    EXPECT_FALSE(action->IsAnimationInfoExists("run"));

    action->play("walk", false);
    EXPECT_EQ(action->getStartFrame(), 2);
    EXPECT_EQ(action->getEndFrame(), 4);
    // The range starts at 2, so two steps reach frame 4 and the third goes beyond the end. The
    // clip's end callback still runs only once.
    framesOverSteps(3);
    EXPECT_EQ(ends, 1);

    action->removeAnimationInfo("walk");
    EXPECT_FALSE(action->IsAnimationInfoExists("walk"));
    action->play("walk", false);
    // The same range is played by hand after the info is gone. The count staying at 1 shows that
    // removing the info also removed its end callback.
    action->gotoFrameAndPlay(2, 4, false);
    framesOverSteps(3);
    EXPECT_EQ(ends, 1);

    // Frame 20 lies outside the range 2 to 4 being played, so the call is refused and the current
    // frame stays at 4.
    action->setCurrentFrame(20);
    EXPECT_EQ(action->getCurrentFrame(), 4);
}

// The tagged node sits two levels down, below a node without extension data, so the search must go
// through untagged nodes. No node carries 9, which leaves that timeline unbound but still in the
// list.
TEST_F(ActionTimelineTest, BindsTimelinesToTheNodesCarryingTheirTag) {
    lark::Node* top = lark::Node::create();
    lark::Node* middle = lark::Node::create();
    lark::Node* grandchild = taggedNode(7);
    lark::Node* other = taggedNode(8);
    top->addChild(middle);
    middle->addChild(grandchild);
    top->addChild(other);
    top->setTag(33);
    FrameJournal frames;
    Timeline* seven = journalTimeline(7, {0}, &frames, false);
    Timeline* nine = journalTimeline(9, {0}, &frames, false);
    ActionTimeline* timelines = ActionTimeline::create();
    timelines->addTimeline(seven);
    timelines->addTimeline(seven);  // once only
    timelines->addTimeline(nine);
    manager->addAction(timelines, top, false);
    EXPECT_EQ(seven->getNode(), grandchild);
    EXPECT_EQ(nine->getNode(), nullptr);
    EXPECT_EQ(timelines->getTimelines().size(), 2u);
    // On starting, the action takes over the ordinary tag of its node, a number separate from the
    // action tags used for binding. That makes it findable through getActionByTag.
    EXPECT_EQ(timelines->getTag(), 33);
    EXPECT_EQ(top->getActionByTag(33), timelines);
}

// The source gets tag 5 before tag 3, and the copy lists 3 before 5, so a position in the source's
// list does not carry over to the clone.
TEST_F(ActionTimelineTest, CloneListsTimelinesByAscendingTag) {
    ActionTimeline* source = ActionTimeline::create();
    source->setDuration(12);
    source->setTimeSpeed(0.5f);
    source->addTimeline(journalTimeline(5, {0}, &journal, false));
    source->addTimeline(journalTimeline(3, {0}, &journal, false));
    source->addAnimationInfo(AnimationInfo("idle", 0, 4));
    ActionTimeline* copy = source->clone();
    ASSERT_EQ(copy->getTimelines().size(), 2u);
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTag(), 3);
    EXPECT_EQ(copy->getTimelines().at(1)->getActionTag(), 5);
    // The cloned timelines must point to the copy; a link to the source would break once the
    // source is gone.
    EXPECT_EQ(copy->getTimelines().at(0)->getActionTimeline(), copy);
    EXPECT_EQ(copy->getDuration(), 12);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 0.5f);
    EXPECT_TRUE(copy->IsAnimationInfoExists("idle"));
    EXPECT_EQ(copy->reverse(), nullptr);
}

TEST_F(ActionTimelineTest, EventFramesReachTheFrameEventCallbackInsideTheRange) {
    playing(10, {0, 10});
    auto* events = Timeline::create();
    events->setActionTag(1);
    auto* three = EventFrame::create();
    three->setFrameIndex(3);
    three->setEvent("three");
    auto* eight = EventFrame::create();
    eight->setFrameIndex(8);
    eight->setEvent("eight");
    events->addFrame(three);
    events->addFrame(eight);
    action->addTimeline(events);
    // The event timeline was added after playing() had started the action, so it has no node until
    // this restart.
    restart();
    std::vector<std::string> raised;
    action->setFrameEventCallFunc(
        [&](Frame* frame) { raised.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    // The range ends at 5, so the event at 8 is not raised, even though eight steps are taken.
    action->gotoFrameAndPlay(0, 5, false);
    framesOverSteps(8);
    EXPECT_EQ(raised, std::vector<std::string>{"three"});
}

TEST_F(ActionTimelineTest, AnInnerFrameCutsTheInnerRangeToWhatIsLeft) {
    root = lark::Node::create();
    child = taggedNode(1);
    // Set before the inner action starts, since an action timeline takes its node's tag at that
    // moment.
    child->setTag(21);
    root->addChild(child);
    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(60);
    manager->addAction(inner, child, false);

    auto* frame = InnerActionFrame::create();
    frame->setFrameIndex(90);
    frame->setInnerActionType(PlayOnce);
    frame->setStartFrameIndex(0);
    frame->setEndFrameIndex(50);
    auto* timeline = Timeline::create();
    timeline->setActionTag(1);
    timeline->addFrame(frame);
    action = ActionTimeline::create();
    action->setDuration(100);
    action->addTimeline(timeline);
    manager->addAction(action, root, false);
    // Going to frame 90 enters the inner frame at once, without a step. The outer range has 100 -
    // 90 = 10 frames left, so the inner range of 0 to 50 is cut to 0 to 10.
    action->gotoFrameAndPlay(90, 100, false);
    EXPECT_EQ(inner->getStartFrame(), 0);
    EXPECT_EQ(inner->getEndFrame(), 10);
    EXPECT_TRUE(inner->isPlaying());

    // Ranges at the ends of the 32-bit range do not overflow.
    frame->setStartFrameIndex(INT32_MIN);
    frame->setEndFrameIndex(INT32_MAX);
    // Goes back to 0 in between, so that frame 90 is reached anew and reads the changed range.
    action->gotoFrameAndPlay(0, 100, false);
    action->gotoFrameAndPlay(90, 100, false);
    EXPECT_EQ(inner->getEndFrame(), INT32_MIN + 10);
}

// The callback takes the action away from the manager while the manager is stepping it. Three of
// the eight steps come after that, and the flag set behind the removal shows that the callback
// itself ran to its end.
TEST_F(ActionTimelineTest, ALastFrameCallbackStoppingTheActionEndsCleanly) {
    playing(5, {0, 5});
    bool stopped = false;
    action->setLastFrameCallFunc([&]() {
        manager->removeAction(action);
        stopped = true;
    });
    action->gotoFrameAndPlay(0, 5, false);
    stepFrames(8);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTimelineTest, CallbacksAddingAndRemovingTimelinesMidStepAreSafe) {
    playing(10, {0, 10});
    Timeline* first = action->getTimelines().at(0);
    // Runs at the end of frame 3 and changes the timeline list in the middle of a step. The event
    // at frame 5 later empties the list while its own timeline is being stepped.
    action->addFrameEndCallFunc(3, "churn", [&]() {
        action->removeTimeline(first);
        action->addTimeline(journalTimeline(1, {0, 2}, &journal, true));
    });
    auto* events = Timeline::create();
    events->setActionTag(1);
    auto* event = EventFrame::create();
    event->setFrameIndex(5);
    events->addFrame(event);
    action->addTimeline(events);
    restart();
    action->setFrameEventCallFunc([&](Frame*) {
        // Walks over a copy, because removeTimeline changes the list, which would invalidate
        // iterators into it.
        for (Timeline* each :
             std::vector<Timeline*>(action->getTimelines().begin(), action->getTimelines().end())) {
            action->removeTimeline(each);
        }
    });
    action->gotoFrameAndPlay(0, 10, false);
    stepFrames(12);
    EXPECT_TRUE(action->getTimelines().empty());
}

// The event frame keeps its starting index 0, so each jump to 0 raises the event again from inside
// its own callback. The nesting is cut off at 16 with a log line; without a limit the recursion
// would exhaust the stack.
TEST_F(ActionTimelineTest, AnEventJumpingItsOwnActionTimelineEndsWithALogLine) {
    lark::test::LogCapture log;
    playing(10, {0, 10});
    auto* events = Timeline::create();
    events->setActionTag(1);
    events->addFrame(EventFrame::create());
    action->addTimeline(events);
    restart();
    int raised = 0;
    action->setFrameEventCallFunc([&](Frame*) {
        ++raised;
        action->gotoFrameAndPlay(0, 10, false);
    });
    action->gotoFrameAndPlay(0, 10, false);
    // All 16 calls happen inside the single gotoFrameAndPlay above, with no step taken.
    EXPECT_EQ(raised, 16);
    EXPECT_TRUE(
        log.contains("ActionTimeline::seekTimelines error: timelines moved from their own frames 16 deep"));
}

TEST_F(ActionTimelineTest, ADestroyedActionTimelineLeavesNoLinksBehind) {
    Timeline* timeline = journalTimeline(1, {0}, &journal, false);
    // Keeps the timeline alive when the pool is cleared, while the owner, held by nothing else, is
    // destroyed. The back link must then be null and not point at freed memory.
    timeline->retain();
    {
        ActionTimeline* owner = ActionTimeline::create();
        owner->addTimeline(timeline);
        EXPECT_EQ(timeline->getActionTimeline(), owner);
    }
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(timeline->getActionTimeline(), nullptr);
    timeline->release();
}

TEST_F(ActionTimelineTest, BoundNodesOutliveTheirRemovalFromTheTree) {
    playing(10, {0, 10});
    auto* doomed = test::SetterCountingSprite::create();
    auto* data = ComExtensionData::create();
    data->setActionTag(2);
    doomed->addComponent(data);
    root->addChild(doomed);
    auto* rotation = Timeline::create();
    rotation->setActionTag(2);
    auto* from = RotationFrame::create();
    auto* to = RotationFrame::create();
    to->setFrameIndex(10);
    to->setRotation(90.0f);
    rotation->addFrame(from);
    rotation->addFrame(to);
    action->addTimeline(rotation);
    restart();
    action->gotoFrameAndPlay(0, 10, false);
    // Taken out of the tree while still bound: from here on the rotation timeline keeps the sprite
    // alive and goes on turning it.
    root->removeChild(doomed);
    // The root stays held (the manager drops the actions of a node nothing
    // else holds); the removed child only by the timeline and its frames.
    root->retain();
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    stepFrames(5);
    // Five of ten frames from 0 to 90 degrees: 90 * 5 / 10 = 45.
    EXPECT_FLOAT_EQ(doomed->getRotation(), 45.0f);
    root->release();
}

// A node the timelines animate is held by them while bound; a tree taken
// out with cleanup stops its actions, which lets it go, the root included
// when the root itself is animated.
TEST_F(ActionTimelineTest, ATreeRemovedWithCleanupIsReleasedWithItsTimelines) {
    // Reports its destruction through the flag. The destructor writes through the pointer
    // unconditionally, so died has to be set before the node can go.
    struct DyingNode : lark::Node {
        bool* died = nullptr;
        ~DyingNode() override { *died = true; }
    };
    bool rootDied = false;
    lark::Node* stage = lark::Node::create();
    stage->retain();
    // Made with new, init and autorelease by hand, since Node::create() would make a plain Node
    // and not this type.
    auto* top = new DyingNode();
    top->died = &rootDied;
    top->init();
    top->autorelease();
    auto* data = ComExtensionData::create();
    data->setActionTag(4);
    top->addComponent(data);
    stage->addChild(top);
    ActionTimeline* timelines = ActionTimeline::create();
    timelines->setDuration(10);
    timelines->addTimeline(journalTimeline(4, {0, 10}, &journal, false));
    top->runAction(timelines);
    timelines->gotoFrameAndPlay(0, 10, true);
    // With the pool's references gone, the node is held only by the stage and by what runs on it,
    // so its death later depends on those letting go.
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    stepFrames(3);
    // The timeline holds the node and the node's action holds the timeline. Stopping the action
    // breaks this circle; otherwise the node would never be freed. The looping play makes sure the
    // action is still active here.
    top->removeFromParent();
    stepFrames(1);
    EXPECT_TRUE(rootDied);
    stage->release();
}

TEST_F(ActionTimelineTest, RefusesNaNSpeedAndHoldsHugeSpeedsWithinTheFrameRange) {
    lark::test::LogCapture log;
    playing(100, {0, 100});
    // A NaN speed would spoil every later time sum, so it is refused with a log line and the speed
    // stays 1.
    action->setTimeSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.0f);
    EXPECT_TRUE(log.contains("ActionTimeline::setTimeSpeed error"));
    // Close to the largest float, so the time reached after a step is far beyond any 32-bit frame.
    // The current frame must be held at INT32_MAX, as converting such a value directly is
    // undefined.
    action->setTimeSpeed(3e38f);
    action->gotoFrameAndPlay(0, INT32_MAX, false);
    stepFrames(3);
    EXPECT_EQ(action->getCurrentFrame(), INT32_MAX);
    action->addTimeline(nullptr);
    action->removeTimeline(nullptr);
}

TEST_F(ActionTimelineTest, ComExtensionDataStartsEmptyAndRegistersWithTheFactory) {
    auto* data = ComExtensionData::create();
    EXPECT_EQ(data->getName(), "ComExtensionData");
    EXPECT_EQ(data->getActionTag(), 0);
    EXPECT_EQ(data->getCustomProperty(), "");
    data->setCustomProperty("note");
    EXPECT_EQ(data->getCustomProperty(), "note");
    // The factory knows the class by this string, which is also the component's default name. The
    // cast shows that the object made is really of that class.
    lark::Ref* made = lark::ObjectFactory::getInstance()->createObject("ComExtensionData");
    EXPECT_NE(dynamic_cast<ComExtensionData*>(made), nullptr);
}

}  // namespace
}  // namespace timeline
}  // namespace larkstudio

// The transition base and the family driven through whole director frames:
// the order in which each scene hears of the transition, input switched off
// for its length, the final switch, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "lark/actions/CallFunc.h"
#include "lark/actions/DelayTime.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/TransitionFade.h"
#include "lark/actions/TransitionMoveIn.h"
#include "lark/actions/TransitionSceneOriented.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/actions/TransitionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::JournalScene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds a counter of custom events to the director fixture. Since a probe reaches the listener only
// through the event dispatcher, the count shows whether input is really switched off, and not just
// what `isEnabled()` reports.
class TransitionSceneTest : public test::TransitionFixture {
protected:
    // Counts the custom events "probe" that reach a listener.
    void listenToProbe() {
        // The listener captures `this` and writes to `probes`, so it must not be called after the
        // test object is gone; the director it is registered with is shut down in `TearDown()`.
        director->getEventDispatcher()->addCustomEventListener("probe", [this](EventCustom*) { ++probes; });
    }
    void sendProbe() { director->getEventDispatcher()->dispatchCustomEvent("probe"); }

    int probes = 0;
};

// Follows one replacement through its two halves. `runOutScene()` empties the journal, so the
// first check sees just the calls of the install frame and the second just those up to the switch.
TEST_F(TransitionSceneTest, EachSceneHearsOfTheTransitionInOrder) {
    JournalScene* out = runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    TransitionScene* transition = TransitionMoveInL::create(0.5f, in);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->getInScene(), in);
    EXPECT_FLOAT_EQ(transition->getDuration(), 0.5f);

    director->replaceScene(transition);
    frame();
    // The old scene is told that its exit has started before the new one enters. Neither has had
    // its closing call yet, which is why both count as running just below.
    EXPECT_THAT(journal, ElementsAre("A.onExitTransitionDidStart", "B.onEnter"));
    journal.clear();
    EXPECT_TRUE(out->isRunning());
    EXPECT_TRUE(in->isRunning());

    // `framesUntilRunning()` gives -1 when its limit is reached, so "greater than 0" means the
    // switch did happen. The default limit of 200 frames is 10 seconds of the stepped clock.
    ASSERT_GT(framesUntilRunning(in), 0);
    // The old scene exits before the new one is told that the transition has finished, and the
    // clean-up comes last. `ElementsAre` also rules out a second call of any of these.
    EXPECT_THAT(journal, ElementsAre("A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup"));
    EXPECT_TRUE(in->isRunning());
    EXPECT_FALSE(out->isRunning());
}

// Probes are sent in two different frames of the transition and counted again after the switch: a
// dispatcher that held events back would deliver them then, and the count would no longer be 0.
TEST_F(TransitionSceneTest, InputIsOffForTheLengthOfTheTransition) {
    runOutScene();
    listenToProbe();
    JournalScene* in = JournalScene::create("B", &journal);
    director->replaceScene(TransitionFade::create(0.3f, in));
    frame();
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    sendProbe();
    frame();
    sendProbe();
    EXPECT_EQ(probes, 0);  // lost, not queued

    ASSERT_GT(framesUntilRunning(in), 0);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(probes, 0);
    sendProbe();
    EXPECT_EQ(probes, 1);
}

// Takes each maker of the table through a full run on its own director. The checks are about the
// state left behind, so they hold for a transition whatever it moves, scales, turns or hides on
// the way.
TEST_F(TransitionSceneTest, EveryTransitionRunsForItsDurationAndEndsWithTheInSceneRunning) {
    const float duration = 0.5f;
    for (const test::TransitionMaker& maker : test::allTransitionMakers()) {
        SCOPED_TRACE(maker.name);
        JournalScene* out = runOutScene();
        JournalScene* in = JournalScene::create("B", &journal);
        // Keeps the in-scene alive across the shutdown of the director at the end of the round, as
        // `runOutScene()` does for the out-scene.
        kept.pushBack(in);
        // Stopped by the out-scene's clean-up.
        out->scheduleUpdate();

        TransitionScene* transition = maker.make(duration, in);
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        frame();
        EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
        // The install frame above is not part of this count; it starts with the frame after it.
        const int frames = framesUntilRunning(in);
        // The actions start a frame after the install, end after the
        // duration, and the switch follows in the next frame.
        EXPECT_GE(frames * kStep, duration);
        // With a duration of 0.5 and steps of 0.05, at least 10 frames must pass, and the clock
        // may run to about 0.65 at the most.
        EXPECT_LE(frames * kStep, duration + 3 * kStep);

        EXPECT_EQ(director->getRunningScene(), in);
        EXPECT_TRUE(in->isRunning());
        // Whatever the effect did to the in-scene has to be undone by now: it must be shown, at
        // the origin, at full size and unturned.
        EXPECT_TRUE(in->isVisible());
        EXPECT_EQ(in->getPosition(), Vec2::ZERO);
        EXPECT_FLOAT_EQ(in->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(in->getRotation(), 0.0f);
        EXPECT_FALSE(out->isRunning());
        EXPECT_THAT(journal, ::testing::Contains("A.cleanup"));
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        // Read after the switch and compared one frame later, so that updates made during the
        // transition, when the out-scene was still running, do not count.
        const int updatesAfter = out->updates;
        frame();
        EXPECT_EQ(out->updates, updatesAfter);    // the out-scene's schedules stopped
        // The one reference left is the one in `kept`. The count can be exact because `frame()`
        // clears the autorelease pool, so no pending release adds to it.
        EXPECT_EQ(out->getReferenceCount(), 1u);  // the transition let go

        // The director goes first and the kept scenes after it, the same order as in `TearDown()`.
        // The next round then starts on a new director, while `clock` simply runs on.
        test::shutDownDirector();
        kept.clear();
        startDirector(Size(960.0f, 640.0f));
        journal.clear();
    }
}

// The counterpart of the replacement: a pushed transition must leave the scene below it able to
// resume, so its schedules may not be removed.
TEST_F(TransitionSceneTest, PushedTheOutSceneStaysOnTheStackUncleanedAndShowsWhenPopped) {
    JournalScene* out = runOutScene();
    out->scheduleUpdate();
    JournalScene* in = JournalScene::create("B", &journal);
    director->pushScene(TransitionMoveInR::create(0.2f, in));
    frame();
    ASSERT_GT(framesUntilRunning(in), 0);
    // The same sequence as for a replacement but without "A.cleanup" at the end.
    EXPECT_THAT(journal, ElementsAre("A.onExitTransitionDidStart", "B.onEnter", "A.onExit",
                                     "B.onEnterTransitionDidFinish"));
    // A transition may hide the out-scene while it runs; it has to be visible again, or popping
    // back to it would show nothing.
    EXPECT_TRUE(out->isVisible());
    journal.clear();

    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), out);
    EXPECT_TRUE(out->isRunning());
    // Taken after the scene has resumed, so the growth in the next frame can come only from a
    // schedule that is still active.
    const int updatesBefore = out->updates;
    frame();
    EXPECT_GT(out->updates, updatesBefore);  // its schedules survived
}

// Leaves out `runOutScene()`, so the director has no scene when the transition is installed. The
// transition must still turn input off, reach the in-scene and turn input on again.
TEST_F(TransitionSceneTest, WithoutARunningSceneTheOutSceneIsANewEmptyScene) {
    JournalScene* in = JournalScene::create("B", &journal);
    director->replaceScene(TransitionFade::create(0.2f, in));
    frame();
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    ASSERT_GT(framesUntilRunning(in), 0);
    EXPECT_TRUE(in->isRunning());
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// The journal is not cleared in between, so one list shows all five calls in order. The limit of 4
// frames replaces the usual 200: a zero duration may take a few frames to pass through its stages,
// but not more.
TEST_F(TransitionSceneTest, ADurationOfZeroStillGoesThroughEveryStage) {
    runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    director->replaceScene(TransitionMoveInB::create(0.0f, in));
    frame();
    EXPECT_GT(framesUntilRunning(in, 4), 0);
    EXPECT_THAT(journal, ElementsAre("A.onExitTransitionDidStart", "B.onEnter", "A.onExit",
                                     "B.onEnterTransitionDidFinish", "A.cleanup"));
}

// A transition whose only action is a finish after a delay.
class FinishingTransition : public TransitionScene {
public:
    static FinishingTransition* create(float t, Scene* scene) {
        return createAutoreleased<FinishingTransition>(&TransitionScene::initWithDuration, t, scene);
    }
    // Moves the in-scene and turns and scales the out-scene, so that a reset of either one at the
    // finish shows up as a change. The base class enters first, before the scenes are touched.
    void onEnter() override {
        TransitionScene::onEnter();
        _inScene->setPosition(Vec2(5.0f, 6.0f));
        _outScene->setRotation(30.0f);
        _outScene->setScale(3.0f);
        // The delay lasts for the whole duration and the finish follows it in the same sequence,
        // so the finish is reached in the step that completes the delay.
        runTransitionAction(_inScene,
                            Sequence::create(DelayTime::create(_duration), finishAction(), nullptr));
    }
};

TEST_F(TransitionSceneTest, FinishResetsBothScenesAndSwitchesInTheNextFrame) {
    JournalScene* out = runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    FinishingTransition* transition = FinishingTransition::create(0.1f, in);
    director->replaceScene(transition);
    frame();
    // Steps at 0, 0.05 and 0.1: the last finishes.
    frame();
    frame();
    frame();
    // The finish has already reset both scenes and swapped which one is visible, but the director
    // still runs the transition. The switch is a separate step, one frame later, and only then is
    // the out-scene shown again.
    EXPECT_EQ(director->getRunningScene(), transition);
    EXPECT_EQ(in->getPosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(out->getRotation(), 0.0f);
    EXPECT_FLOAT_EQ(out->getScale(), 1.0f);
    EXPECT_TRUE(in->isVisible());
    EXPECT_FALSE(out->isVisible());
    frame();
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_TRUE(out->isVisible());
}

TEST_F(TransitionSceneTest, ANullInSceneIsRefusedByEveryTransition) {
    runOutScene();
    // The table covers the two-argument makers; the base class, the oriented one and the fade with
    // a colour have entry points of their own and are added here.
    std::vector<test::TransitionMaker> makers = test::allTransitionMakers();
    makers.push_back({"TransitionScene", [](float t, Scene* s) { return TransitionScene::create(t, s); }});
    makers.push_back({"Oriented", [](float t, Scene* s) {
                          return TransitionSceneOriented::create(t, s, TransitionScene::Orientation::RIGHT);
                      }});
    makers.push_back({"Fade with a colour",
                      [](float t, Scene* s) { return TransitionFade::create(t, s, Color3B(255, 0, 0)); }});
    for (const test::TransitionMaker& maker : makers) {
        SCOPED_TRACE(maker.name);
        // A new capture for each maker, so a message logged for an earlier one cannot satisfy the
        // check.
        test::LogCapture logs;
        EXPECT_EQ(maker.make(1.0f, nullptr), nullptr);
        EXPECT_TRUE(logs.contains("the in-scene is null"));
    }
}

// The same scene cannot be both sides of a transition. The refusal comes at creation, and the
// empty journal shows that the running scene was not told of anything.
TEST_F(TransitionSceneTest, TheRunningSceneIsRefusedAsTheInScene) {
    JournalScene* out = runOutScene();
    test::LogCapture logs;
    EXPECT_EQ(TransitionFade::create(1.0f, out), nullptr);
    EXPECT_TRUE(logs.contains("the in-scene is already running"));
    EXPECT_THAT(journal, IsEmpty());
}

// A transition a script puts inside the scene it leaves would enter, draw
// and exit that scene, itself in it, and so on without end: each step takes
// it once, and it is told once.
TEST_F(TransitionSceneTest, ATransitionInsideASceneItRunsTakesItThroughEachStepOnce) {
    JournalScene* out = runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    TransitionScene* transition = TransitionFade::create(1.0f, in);
    ASSERT_NE(transition, nullptr);
    // Held by the test because `removeChild()` takes away the parent's hold, and the transition is
    // still asked for its state after that. The `release()` at the end balances it.
    transition->retain();
    test::LogCapture logs;
    out->addChild(transition);
    frame();
    frame();
    // Two frames have been run by now, and the message must be there once and not once for each
    // frame or step.
    const std::vector<std::string> lines = logs.lines();
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("the transition is inside a scene it runs") != std::string::npos;
    });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(director->getRunningScene(), out);
    out->removeChild(transition);
    EXPECT_FALSE(transition->isRunning());
    transition->release();
}

// `create()` gives null for a null in-scene, so `replaceScene()` is handed null here. The old
// scene must go on running, with its input still working.
TEST_F(TransitionSceneTest, ATransitionThatCouldNotStartLeavesInputOn) {
    JournalScene* out = runOutScene();
    listenToProbe();
    director->replaceScene(TransitionFade::create(1.0f, nullptr));
    frame();
    EXPECT_EQ(director->getRunningScene(), out);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    sendProbe();
    EXPECT_EQ(probes, 1);
}

TEST_F(TransitionSceneTest, ReplacedBeforeItsEndTheTransitionTurnsInputOnAndStopsTheInScene) {
    JournalScene* out = runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    kept.pushBack(in);
    director->replaceScene(TransitionFade::create(1.0f, in));
    frame();
    frame();
    frame();
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    // Drops the calls of the install, so the list below holds just what the replacement causes.
    journal.clear();

    JournalScene* other = JournalScene::create("C", &journal);
    director->replaceScene(other);
    frame();
    EXPECT_EQ(director->getRunningScene(), other);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    // The transition passes its own exit on to both scenes, first the out-scene and then the
    // in-scene, before C enters. C is no transition, so it is told at once that its entry is
    // finished.
    EXPECT_THAT(journal, ElementsAre("A.onExit", "B.onExit", "C.onEnter", "C.onEnterTransitionDidFinish"));
    EXPECT_FALSE(in->isRunning());
    EXPECT_FALSE(out->isRunning());
    // Nothing of the transition holds the scenes any longer.
    EXPECT_EQ(in->getReferenceCount(), 1u);
    EXPECT_EQ(out->getReferenceCount(), 1u);
    // And nothing switches to the in-scene later.
    for (int i = 0; i < 30; ++i) {
        // 30 frames are 1.5 seconds of the clock, longer than the duration of 1.0, so a finish
        // still waiting somewhere would have come due in this loop.
        frame();
    }
    EXPECT_EQ(director->getRunningScene(), other);
}

TEST_F(TransitionSceneTest, ReplacingTheInSceneAfterTheSwitchWasAskedForEndsOnTheReplacement) {
    runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    JournalScene* other = JournalScene::create("C", &journal);
    kept.pushBack(in);
    kept.pushBack(other);
    // The in-scene replaces itself with C as it finishes entering.
    in->setonEnterTransitionDidFinishCallback([this, other] { director->replaceScene(other); });
    director->replaceScene(TransitionFade::create(0.2f, in));
    frame();
    // Waits for C and not for B: the in-scene is replaced from within its own last entry call,
    // while the switch to it is still being completed.
    ASSERT_GT(framesUntilRunning(other), 0);
    EXPECT_TRUE(other->isRunning());
    EXPECT_FALSE(in->isRunning());
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// Notes the life-cycle events a script would be offered and the garbage
// collections asked for; it handles the events named in `handled`.
class CountingEngine : public ScriptEngineProtocol {
public:
    ScriptType scriptType() override { return kScriptTypeJavascript; }
    // Claims an event only if it is a node event, the node is a transition and the action equals
    // `handled`. Ordinary scenes are never claimed, so a `JournalScene` enters and exits as usual
    // with this engine installed.
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type != kNodeEvent) {
            return 0;
        }
        auto* data = static_cast<NodeEventScriptData*>(event->data);
        return (dynamic_cast<TransitionScene*>(data->node) != nullptr && *data->action == handled) ? 1 : 0;
    }
    void garbageCollect() override { ++collections; }

    int32_t handled = -1;
    int collections = 0;
};

TEST_F(TransitionSceneTest, AScriptEngineIsAskedToCollectGarbageAtTheEnd) {
    auto* engine = new CountingEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    director->replaceScene(TransitionMoveInT::create(0.2f, in));
    frame();
    // Nothing is collected when the transition starts; the single request comes with its end.
    EXPECT_EQ(engine->collections, 0);
    ASSERT_GT(framesUntilRunning(in), 0);
    EXPECT_EQ(engine->collections, 1);
}

TEST_F(TransitionSceneTest, AScriptOverrideOfEnterTakesTheWholeStep) {
    auto* engine = new CountingEngine();
    // Set before any scene runs. That does not disturb scene A, since the engine claims events of
    // transitions only.
    engine->handled = kNodeOnEnter;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    director->replaceScene(TransitionMoveInT::create(0.2f, in));
    frame();
    // With the entry claimed by the script, none of the native step runs: input stays on, the
    // in-scene is not entered, and the out-scene is not even told that its exit has started.
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_FALSE(in->isRunning());
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(TransitionSceneTest, OrientedTransitionsKeepTheirOrientation) {
    runOutScene();
    JournalScene* in = JournalScene::create("B", &journal);
    TransitionSceneOriented* oriented =
        TransitionSceneOriented::create(1.0f, in, TransitionScene::Orientation::DOWN);
    ASSERT_NE(oriented, nullptr);
    // Created with `DOWN` and compared with `RIGHT`: the vertical and horizontal names share
    // values, here 1, so either name may be used to ask.
    EXPECT_EQ(oriented->getOrientation(), TransitionScene::Orientation::RIGHT);
    EXPECT_EQ(static_cast<int32_t>(oriented->getOrientation()), 1);
    EXPECT_TRUE(oriented->isInSceneOnTop());
}

}  // namespace
}  // namespace lark

// Sequences played by the animation manager of a read document: chaining,
// tweening in, runs that replace runs, callback and sound channels, and the
// builder's own actions and easing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/actions/RotateActions.h"
#include "lark/actions/Sequence.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/standin/SoundSession.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBActions.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBChannelTimeline.h"
#include "lark/builder/LKBSequence.h"
#include "lark/scene/Sprite.h"
#include "tests/audio/SignalCheck.h"
#include "tests/audio/SoundLoopbackOutput.h"
#include "tests/builder/BuilderTestSupport.h"
#include "tests/builder/RecordingTargets.h"
#include "tests/support/LogCapture.h"

namespace larkbuilder {
namespace test {
namespace {

using lark::Node;
using lark::Vec2;

// Plays the sequences of one read document in hand-made time steps and compares what the nodes,
// the owner and the delegate end up with against worked-out values. The fixture reads the
// document, takes the manager from the root's user object and enters the root so that actions run.
// A typical test starts a sequence by name, makes a step of zero, then steps that land just before
// or just after a keyframe. The listener below notes completions together with what the manager
// runs at that moment. Objects are reference counted and partly held by the autorelease pool, so a
// test that empties the pool first retains what it still needs.
class Completions : public lark::Ref, public LKBAnimationManagerDelegate {
public:
    explicit Completions(LKBAnimationManager* manager) : _manager(manager) {}
    // Tells whether the next sequence had already begun when the completion was reported: "loop
    // then loop" if the manager names a running one, plain "grow" if it names none. The null check
    // is needed because a std::string cannot be built from a null pointer.
    void sequenceCompleted(const char* name) override {
        const char* running = _manager->getRunningSequenceName();
        heard.push_back(std::string(name) + (running != nullptr ? std::string(" then ") + running : ""));
    }
    void onComplete() { ++callbacks; }
    std::vector<std::string> heard;
    int callbacks = 0;

private:
    // Not retained: the manager keeps this object as its delegate, so a counted reference back
    // would form a cycle.
    LKBAnimationManager* _manager;
};

class LKBAnimationManagerTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function alone, so it
        // has to be asked for here before its reader is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        owner = RecordingOwner::create();
        root = read("builder/sequences", owner);
        ASSERT_NE(root, nullptr);
        // The manager travels as the root's user object and is not retained here, so it lives as
        // long as the root keeps it. A missing object or one of another type gives null and stops
        // at the assertion.
        manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
        ASSERT_NE(manager, nullptr);
        // Actions of nodes outside a running scene wait.
        root->onEnter();
    }

    // Runs even when SetUp stopped early, hence the null check. A test that has let the root go
    // sets the pointer to null, and the running check avoids a second exit.
    void TearDown() override {
        if (root != nullptr && root->isRunning()) {
            root->onExit();
        }
        BuilderTest::TearDown();
    }

    // Looks among the root's direct children. The tests use tag 2 for the turning node, 3 for the
    // fading one, 4 for the moving one and 5 for the scaling one.
    Node* node(int tag) const { return root->getChildByTag(tag); }

    // These three are plain pointers without a reference of their own. A test that clears the pool
    // midway must retain the owner and the root first or they may go with it.
    RecordingOwner* owner = nullptr;
    Node* root = nullptr;
    LKBAnimationManager* manager = nullptr;
};

TEST_F(LKBAnimationManagerTest, LookUpsByNameAndUnknownNames) {
    EXPECT_EQ(manager->getSequenceId("fade"), 2);
    EXPECT_EQ(manager->getSequenceDuration("fade"), 2.0f);
    // An unknown name is answered with -1 and a duration of 0, not with an error, so callers have
    // to check the id.
    EXPECT_EQ(manager->getSequenceId("nothing"), -1);
    EXPECT_EQ(manager->getSequenceDuration("nothing"), 0.0f);
    // Entering the root in SetUp has started nothing, so each test begins with no sequence
    // running.
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
}

TEST_F(LKBAnimationManagerTest, ASelfChainedSequenceRepeatsAndTheDelegateHearsAfterTheNextPassStarted) {
    Completions* completions = new Completions(manager);
    manager->setDelegate(completions);
    // The callback is set next to the delegate to show that both hear every pass: three notes and
    // three calls.
    manager->setCompletedAnimationCallback(completions,
                                           static_cast<LKBCompletionHandler>(&Completions::onComplete));
    // Gives up the test's own reference. The object is still read below, which works because the
    // manager holds its delegate.
    completions->release();
    manager->runAnimationsForSequenceNamed("loop");
    // 35 steps of 0.1 s make 3.5 s, enough for three passes of about a second each, with the
    // fourth under way when the checks come.
    for (int i = 0; i < 35; ++i) advance(0.1f);
    EXPECT_EQ(completions->heard,
              (std::vector<std::string>{"loop then loop", "loop then loop", "loop then loop"}));
    EXPECT_EQ(completions->callbacks, 3);
    EXPECT_STREQ(manager->getRunningSequenceName(), "loop");
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "loop");
}

TEST_F(LKBAnimationManagerTest, RotationTurnsBackwardsFrom350To10) {
    manager->runAnimationsForSequenceNamed("turn");
    // Without a tween the run call itself sets the value of the first keyframe, before any step is
    // made.
    EXPECT_EQ(node(2)->getRotation(), 350.0f);
    advance(0.0f);
    advance(0.5f);
    // Half-way is 350 + (10 - 350) * 0.5 = 180. The short way round through 360 would give 0 or
    // 360 here, so this value tells the two directions apart.
    EXPECT_NEAR(node(2)->getRotation(), 180.0f, 0.01f);
    advance(0.5f);
    EXPECT_NEAR(node(2)->getRotation(), 10.0f, 0.01f);
}

TEST_F(LKBAnimationManagerTest, AnInstantEaseLandsAtTheFirstFrameOfItsStep) {
    manager->runAnimationsForSequenceNamed("fade");
    advance(0.0f);
    advance(0.1f);
    // The step's end value 0 is there after 0.1 s and unchanged at 0.9 s; an interpolated fade
    // would show different values at these two times.
    EXPECT_EQ(node(3)->getOpacity(), 0);
    advance(0.8f);
    EXPECT_EQ(node(3)->getOpacity(), 0);
    advance(0.6f);
    // The time is now 0.1 + 0.8 + 0.6 = 1.5 s, past the instant step, and the opacity is changing
    // gradually again.
    EXPECT_NEAR(node(3)->getOpacity(), 50, 2);
}

TEST_F(LKBAnimationManagerTest, UnknownEasingPlaysLinearlyAndAVisibleStepIsNotWrapped) {
    lark::test::LogCapture log;
    // The actions are built inside this call, and the easing message is logged then, so the
    // capture has to exist before it.
    manager->runAnimationsForSequenceNamed("move");
    EXPECT_TRUE(log.contains("LKBReader: Unknown easing type 20"));
    EXPECT_FALSE(node(4)->isVisible());
    advance(0.0f);
    advance(0.25f);
    // A quarter of a second brings the sprite to x = 25, the even progress of a move without
    // easing.
    EXPECT_NEAR(node(4)->getPosition().x, 25.0f, 0.01f);
    EXPECT_FALSE(node(4)->isVisible());
    advance(0.26f);
    // The time is 0.25 + 0.26 = 0.51 s. The flag has switched by itself at its own time: still
    // hidden at 0.25 s, shown now.
    EXPECT_TRUE(node(4)->isVisible());
}

TEST_F(LKBAnimationManagerTest, TweenDelaysTimelinesAndCompletionAndMovesFirstValuesIn) {
    Completions* completions = new Completions(manager);
    manager->setDelegate(completions);
    completions->release();
    // Starts the node at the very value of the first keyframe, so the tween has no distance to
    // cover and any early start of the timeline would show as a scale above 1.
    node(5)->setScale(1.0f);
    manager->runAnimationsForSequenceNamedTweenDuration("grow", 0.5f);
    advance(0.0f);
    advance(0.25f);
    // The first keyframe (1, 1) moves in from the current scale over 0.5 s.
    EXPECT_NEAR(node(5)->getScaleX(), 1.0f, 0.01f);
    // This step ends the tween at 0.5 s; the next takes the timeline itself 0.5 s further, to 2 by
    // 1.5.
    advance(0.25f);
    advance(0.5f);
    EXPECT_NEAR(node(5)->getScaleX(), 2.0f, 0.01f);
    EXPECT_NEAR(node(5)->getScaleY(), 1.5f, 0.01f);
    // Completion is put off by the tween as well. The total is 1.45 s here, still silent, and 1.55
    // s after the next step, so the sequence's own second plus the 0.5 s tween has passed.
    advance(0.45f);
    EXPECT_TRUE(completions->heard.empty());
    advance(0.1f);
    EXPECT_EQ(completions->heard, std::vector<std::string>{"grow"});
}

TEST_F(LKBAnimationManagerTest, APropertyWithoutKeyframesInTheRunReturnsToItsBaseValue) {
    manager->runAnimationsForSequenceNamed("turn");
    // No step is made in this test: the values checked are those the run calls set at once. The
    // scale left by the first run does not carry over into the second.
    EXPECT_EQ(node(5)->getScaleX(), 2.0f);
    manager->runAnimationsForSequenceNamed("fade");
    EXPECT_EQ(node(5)->getScaleX(), 1.0f);
    EXPECT_EQ(node(2)->getRotation(), 350.0f);
}

// The first run is replaced before a single step, so neither its completion nor its turning may
// show up later.
TEST_F(LKBAnimationManagerTest, TwoRunsInOneFrameLeaveOnlyTheSecond) {
    Completions* completions = new Completions(manager);
    manager->setDelegate(completions);
    completions->release();
    manager->runAnimationsForSequenceNamed("turn");
    manager->runAnimationsForSequenceNamed("fade");
    // 25 steps of 0.1 s make 2.5 s, past the 2 s that "fade" lasts, so its completion is certain
    // to have come.
    for (int i = 0; i < 25; ++i) advance(0.1f);
    EXPECT_EQ(completions->heard, std::vector<std::string>{"fade"});
    EXPECT_EQ(node(2)->getRotation(), 350.0f);
}

TEST_F(LKBAnimationManagerTest, CallbacksAt0AndOneAndAHalf) {
    manager->runAnimationsForSequenceNamed("calls");
    advance(0.0f);
    // A callback keyed to time 0 is called by the step of zero length and does not wait for time
    // to pass.
    EXPECT_EQ(owner->calls, std::vector<std::string>{"first"});
    advance(1.4f);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"first"});
    // The steps bracket the keyframe at 1.5 s: 1.4 s is too early, 1.4 + 0.15 = 1.55 s is past it.
    // The first callback is not repeated.
    advance(0.15f);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"first", "second"}));
}

// A channel keyframe as "time value value ...", each value with its kind.
std::string channelEntry(float time, const lark::Value& value) {
    // Time 0 with the values "first" and 2 becomes "0.000000 string:first int:2". Expected and
    // played keyframes both pass through here, so the way numbers print cancels out.
    std::string entry = std::to_string(time);
    for (const lark::Value& item : value.asValueVector()) {
        const lark::Value::Type type = item.getType();
        // The kind is written out because the text alone could hide a value stored as the wrong
        // type, such as an integer in place of a float.
        entry += type == lark::Value::Type::STRING    ? " string:"
                 : type == lark::Value::Type::INTEGER ? " int:"
                 : type == lark::Value::Type::FLOAT   ? " float:"
                                                      : " other:";
        entry += item.asString();
    }
    return entry;
}

std::vector<std::string> playedEntries(const LKBSequenceProperty* channel) {
    std::vector<std::string> entries;
    // Walks the channel in its stored order without asking for keyframe objects, so it can be
    // compared before and after those are made.
    channel->forEachKeyframe(
        [&entries](float time, const lark::Value& value) { entries.push_back(channelEntry(time, value)); });
    return entries;
}

TEST_F(LKBAnimationManagerTest, ChannelKeyframesHoldWhatTheDocumentSays) {
    struct Case {
        int sequenceId;
        bool callbacks;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {5,
         true,
         {channelEntry(0.0f, lark::Value(lark::ValueVector{lark::Value("first"), lark::Value(2)})),
          channelEntry(1.5f, lark::Value(lark::ValueVector{lark::Value("second"), lark::Value(2)}))}},
        {4,
         false,
         {channelEntry(
             0.25f, lark::Value(lark::ValueVector{lark::Value("builder/sounds/click.wav"), lark::Value(1.0f),
                                                  lark::Value(0.0f), lark::Value(1.0f)}))}},
    };
    // Sequence 5 carries two callbacks and sequence 4 a single sound, so both kinds of channel go
    // through the same checks.
    for (const Case& c : cases) {
        LKBSequence* sequence = manager->findSequence(c.sequenceId);
        ASSERT_NE(sequence, nullptr);
        LKBSequenceProperty* channel =
            c.callbacks ? sequence->getCallbackChannel() : sequence->getSoundChannel();
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->getKeyframeCount(), c.entries.size()) << c.sequenceId;
        EXPECT_EQ(playedEntries(channel), c.entries) << c.sequenceId;
        // The keyframe objects made on request hold the same, without easing
        // or object.
        std::vector<std::string> made;
        for (LKBKeyframe* keyframe : channel->getKeyframes()) {
            made.push_back(channelEntry(keyframe->getTime(), keyframe->getValue()));
            EXPECT_EQ(keyframe->getEasingType(), 0);
            EXPECT_EQ(keyframe->getEasingOpt(), 0.0f);
            EXPECT_EQ(keyframe->getObject(), nullptr);
        }
        EXPECT_EQ(made, c.entries) << c.sequenceId;
        // Asked again on purpose: making the keyframe objects must neither lose nor double what
        // the channel reports.
        EXPECT_EQ(channel->getKeyframeCount(), c.entries.size()) << c.sequenceId;
        EXPECT_EQ(playedEntries(channel), c.entries) << c.sequenceId;
    }
    // Played from keyframe objects, the callbacks come as they did.
    manager->runAnimationsForSequenceNamed("calls");
    advance(0.0f);
    // One long step passes the keyframe at 1.5 s; together with the step of zero, both callbacks
    // come, in order and once.
    advance(1.6f);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LKBAnimationManagerTest, AChannelMadeOfKeyframeObjectsPlays) {
    LKBSequenceProperty* channel = LKBSequenceProperty::create();
    for (const auto& callback : {std::make_pair(0.5f, "first"), std::make_pair(1.0f, "second")}) {
        LKBKeyframe* keyframe = LKBKeyframe::create();
        keyframe->setTime(callback.first);
        // The same form as the document's callback keyframes: a vector of the name and the integer
        // 2.
        keyframe->setValue(lark::Value(lark::ValueVector{lark::Value(callback.second), lark::Value(2)}));
        // getKeyframes() hands out the channel's own list, so what is pushed here counts at once.
        // The keyframes go in by rising time.
        channel->getKeyframes().pushBack(keyframe);
    }
    EXPECT_EQ(channel->getKeyframeCount(), 2u);
    // The channel belongs to no sequence; the manager still builds an action whose callbacks reach
    // the document's owner. The steps to 0.6 s and 1.1 s each pass one keyframe, at 0.5 s and 1.0
    // s.
    lark::ActionInterval* callbacks = manager->actionForCallbackChannel(channel);
    ASSERT_NE(callbacks, nullptr);
    root->runAction(callbacks);
    advance(0.0f);
    advance(0.6f);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"first"});
    advance(0.5f);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LKBAnimationManagerTest, LongTimelinesAndChannelsPlayAndGo) {
    // 50,000 fade steps and callbacks, half a second apart, auto-played.
    auto* own = new LKBReader(NodeLoaderLibrary::getInstance());
    Node* steps = own->readNodeGraphFromFile("builder/long-timelines", owner, lark::Size(320.0f, 480.0f));
    // The reader is given up right after the read; the node tree and its running sequence have to
    // go on without it.
    own->release();
    ASSERT_NE(steps, nullptr);
    steps->onEnter();
    Node* sprite = steps->getChildByTag(2);
    ASSERT_NE(sprite, nullptr);
    advance(0.0f);
    advance(0.25f);
    // Half-way down the first fade, after the first callback; then half-way
    // up the second, after the second.
    EXPECT_NEAR(sprite->getOpacity(), 127.5f, 1.5f);
    // With callbacks at 0, 0.5 and 1.0 s, the times 0.25, 0.75 and 1.25 s reached by the steps
    // give counts of 1, 2 and 3.
    EXPECT_EQ(owner->calls.size(), 1u);
    advance(0.5f);
    EXPECT_NEAR(sprite->getOpacity(), 127.5f, 1.5f);
    EXPECT_EQ(owner->calls.size(), 2u);
    advance(0.5f);
    EXPECT_EQ(owner->calls.size(), 3u);
    // Stopped, the actions go with the pool (at the end of the test)
    // without a stack as deep as the steps are many.
    steps->onExit();
    // Stopping covers the actions of one node and not those of its children, so the sprite is
    // stopped separately.
    steps->stopAllActions();
    sprite->stopAllActions();
}

TEST_F(LKBAnimationManagerTest, ReplacingTheSequencesWhileOneRunsKeepsItUntilItFinishes) {
    Completions* completions = new Completions(manager);
    manager->setDelegate(completions);
    completions->release();
    manager->runAnimationsForSequenceNamed("calls");
    // The list the run came from goes, and with it the last other reference
    // to its sequences.
    root->retain();
    // Emptying the pool below drops the references it holds, so the root and the owner get an
    // extra one first. The two autorelease calls afterwards hand these back.
    owner->retain();
    manager->setSequences(lark::Vector<LKBSequence*>());
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    root->autorelease();
    owner->autorelease();
    // The name is still readable although the list is empty, so the manager itself keeps the
    // running sequence alive.
    EXPECT_STREQ(manager->getRunningSequenceName(), "calls");
    advance(0.0f);
    // Takes the run past its end at one go. The remaining callback and the completion both arrive,
    // though the sequence can no longer be looked up.
    advance(2.1f);
    EXPECT_EQ(completions->heard, std::vector<std::string>{"calls"});
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getSequenceId("calls"), -1);
}

TEST_F(LKBAnimationManagerTest, AnUnknownSequenceResetsPropertiesAndRunsNone) {
    manager->runAnimationsForSequenceNamed("turn");
    advance(0.0f);
    advance(0.5f);
    // The node stands at 180 degrees, half-way through the turn. An id that matches no sequence
    // still stops the old run and sets the rotation back to 350.
    manager->runAnimationsForSequenceIdTweenDuration(77, 0.0f);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(node(2)->getRotation(), 350.0f);
    // No action of the interrupted turn is left behind on the root.
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

TEST_F(LKBAnimationManagerTest, AManagerWhoseRootDiedRunsNothing) {
    // The root's user object is what kept the manager alive, so the test needs a reference of its
    // own before the root goes.
    manager->retain();
    // Done here because TearDown skips the exit once the root pointer is null.
    root->onExit();
    root->setUserObject(nullptr);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    root = nullptr;
    // Gives up the reader as well, so that the test's reference is the one left; clearing the
    // pointer keeps it from being used afterwards.
    reader->release();
    reader = nullptr;
    // The manager reports null for a root that has gone and keeps no stale pointer, which is what
    // makes the run below harmless.
    EXPECT_EQ(manager->getRootNode(), nullptr);
    manager->runAnimationsForSequenceNamed("turn");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    manager->release();
}

TEST_F(LKBAnimationManagerTest, SoundKeyframesPlayThroughTheAudioEngine) {
    lark::ActionInterval* sounds =
        manager->actionForSoundChannel(manager->findSequence(4)->getSoundChannel());
    ASSERT_NE(sounds, nullptr);
    // The action lasts until the last keyframe at 0.25 s; the length of the sound itself does not
    // count.
    EXPECT_EQ(sounds->getDuration(), 0.25f);
    EXPECT_EQ(manager->actionForSoundChannel(nullptr), nullptr);
    // The engine starts afresh on an output the test renders: the key
    // frame's sound, 0.1 s of 440 Hz, is heard from 0.25 s on, once.
    LarkSound::SimpleAudioEngine::end();
    lark::test::ScopedSoundLoopback loopback;
    lark::standin::SoundSession::shared()->reset();
    // Comes after the old engine has ended and the loopback and session are in place, and before
    // getInstance() asks for the engine again.
    lark::CDAudioManager::configure(lark::AudioManagerMode::EFFECTS_AND_MUSIC);
    // Preloading opens the output, so that the silence before the key
    // frame can be heard too.
    LarkSound::SimpleAudioEngine::getInstance()->preloadEffect("builder/sounds/click.wav");
    manager->runAnimationsForSequenceNamed("grow");
    advance(0.0f);
    advance(0.2f);
    // Two clocks are at work: advance() moves the actions, renderSeconds() the sound output. The
    // actions stand at 0.2 s here, just short of the keyframe.
    EXPECT_TRUE(lark::test::isSilent(loopback->renderSeconds(0.05).left)) << "heard before its key frame";
    advance(0.1f);
    // The actions have reached 0.3 s, so the sound has been started. 0.08 s of its 0.1 s are
    // rendered, which keeps silence out of the measured stretch.
    EXPECT_NEAR(lark::test::frequencyOf(loopback->renderSeconds(0.08).left, lark::test::kMixRate), 440.0,
                3.0);
    // 0.08 + 0.05 = 0.13 s rendered goes past the end of the sound, so anything heard after this
    // would be a second playing.
    loopback->renderSeconds(0.05);
    EXPECT_TRUE(lark::test::isSilent(loopback->renderSeconds(0.1).left)) << "played more than once";
    // Ends the engine while the loopback output still exists, as that goes at the end of this
    // scope.
    LarkSound::SimpleAudioEngine::end();
}

TEST_F(LKBAnimationManagerTest, SoundsKeyedToOneInstantStartNoMoreThanTheEnginePlaysAtOnce) {
    // 2,000 sounds of a missing file at 0.5 s: one step reaches them all,
    // and starts the first 32.
    LKBSequenceProperty* channel = LKBSequenceProperty::create();
    for (int i = 0; i < 2000; ++i) {
        LKBKeyframe* keyframe = LKBKeyframe::create();
        keyframe->setTime(0.5f);
        keyframe->setValue(
            lark::Value(lark::ValueVector{lark::Value("builder/sounds/none" + std::to_string(i) + ".wav"),
                                          lark::Value(1.0f), lark::Value(0.0f), lark::Value(1.0f)}));
        channel->getKeyframes().pushBack(keyframe);
    }
    lark::ActionInterval* sounds = manager->actionForSoundChannel(channel);
    ASSERT_NE(sounds, nullptr);
    Node* target = Node::create();
    // Added to a root that has been entered, the new node runs its actions too.
    root->addChild(target);
    lark::test::LogCapture logs;
    target->runAction(sounds);
    advance(0.0f);
    advance(0.6f);
    // Sounds past the limit are dropped and not put off: the action is done after the one step to
    // 0.6 s.
    EXPECT_TRUE(sounds->isDone());
    EXPECT_TRUE(logs.contains("2000 sounds came in one step, past the 32 the sound engine plays at once"));
    // Counts the log lines that name one of the missing files, as a measure of how many sounds
    // were really tried.
    size_t missing = 0;
    for (const std::string& line : logs.lines()) {
        missing += line.find("builder/sounds/none") != std::string::npos ? 1 : 0;
    }
    // No more sounds than were started looked for their files.
    EXPECT_LE(missing, LKBChannelTimeline::kMaxSoundsPerStep);
}

// The ease asks the action inside for its reverse and has to pass a null on. A turn to an absolute
// angle has none, a turn by an amount has one, and cloning works either way.
TEST(LKBActionsTest, AnInstantEaseAroundAnActionWithoutReverseHasNone) {
    LKBEaseInstant* ease = LKBEaseInstant::create(LKBRotateTo::create(1.0f, 90.0f));
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->reverse(), nullptr);
    LKBEaseInstant* reversible = LKBEaseInstant::create(lark::RotateBy::create(1.0f, 90.0f));
    EXPECT_NE(reversible->reverse(), nullptr);
    EXPECT_NE(ease->clone(), nullptr);
    EXPECT_EQ(LKBSoundEffect::create("a.wav")->reverse()->getSoundFile(), "a.wav");
    // This test has no fixture to clean up after it, so it empties the pool of the actions it
    // made.
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(LKBAnimationManagerTest, ACloneOfAnInstantEaseAnimatesASecondNode) {
    LKBEaseInstant* ease = LKBEaseInstant::create(lark::RotateBy::create(1.0f, 90.0f));
    Node* first = Node::create();
    Node* second = Node::create();
    root->addChild(first);
    root->addChild(second);
    first->runAction(ease);
    // An action works on one target at a time, so the second node needs a clone with its own inner
    // action.
    second->runAction(ease->clone());
    advance(0.0f);
    advance(0.1f);
    // After 0.1 s an even turn would stand at 9 degrees; the instant ease has both nodes at the
    // full 90.
    EXPECT_EQ(first->getRotation(), 90.0f);
    EXPECT_EQ(second->getRotation(), 90.0f);
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder

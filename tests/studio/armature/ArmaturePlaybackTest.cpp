// Movement playback: the driver's clock and phases, the events it delivers
// and their order, movement lists, speed, jumps, and the calls it refuses.

#include <cmath>
#include <string>
#include <vector>

#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/Tween.h"
#include "tests/studio/armature/ArmatureRigs.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

// Plays movements on small armatures by calling update by hand, and checks which events arrive, in
// which order and in which update. At scale 1 one kStep advances a movement by one frame, so
// update counts and frame counts can be compared directly. ArmaturePlaybackTest builds the
// armatures, PlaybackJournal turns both kinds of event into strings, and updatesUntil counts
// updates until a given string shows up. A journal has to be attached before play, since a
// movement without blend-in sends its start event from inside that call.
constexpr float kStep = 1.0f / 60.0f;

// Every movement and frame event, as "start walk" or "frame step 3 4".
struct PlaybackJournal {
    // Both callbacks capture this, so the journal must stay where it is and outlive every update
    // that can deliver an event. A copy would not receive anything, as the callbacks would go on
    // writing to the original.
    explicit PlaybackJournal(ArmatureAnimation* animation) {
        animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
            // Indexed by the event type's value, so the order of the words has to match the enum:
            // 0 start, 1 complete, 2 loop.
            static const char* const kNames[] = {"start", "complete", "loop"};
            entries.push_back(std::string(kNames[type]) + " " + id);
        });
        animation->setFrameEventCallFunc([this](Bone*, const std::string& name, int origin, int current) {
            entries.push_back("frame " + name + " " + std::to_string(origin) + " " + std::to_string(current));
        });
    }
    std::vector<std::string> entries;
};

class ArmaturePlaybackTest : public ArmatureRuntimeTest {
protected:
    // One bone "b" with a two-key track in every movement of `lengths`.
    Armature* armatureWith(const std::vector<std::pair<std::string, int>>& lengths, int durationTo = 0,
                           bool loop = true) {
        // The rig is local: only the records registered under "playback" and the returned armature
        // outlast this function. A second call in one test registers the same name again.
        Rig rig("playback");
        addBoneRecord(rig.armature, "b", "");
        for (const auto& entry : lengths) {
            MovementData* movement =
                addMovementRecord(rig.animation, entry.first, entry.second, durationTo, 0, loop);
            MovementBoneData* track = addTrackRecord(movement, "b");
            addKeyFrame(track, 0, 0.0f);
            // The last key sits on the last frame index, so a 30-frame movement has keys at 0 and
            // 29. With a length of 1 both keys fall on frame 0.
            addKeyFrame(track, entry.second - 1, 100.0f);
        }
        return Armature::create("playback");
    }

    // Bones "b" and "c", each moving x from 0 to 90 in the 10-frame movement
    // "m" with a frame event named after the bone at frame 3.
    Armature* twoBoneArmature(const std::string& name) {
        Rig rig(name);
        addBoneRecord(rig.armature, "b", "");
        addBoneRecord(rig.armature, "c", "");
        MovementData* movement = addMovementRecord(rig.animation, "m", 10);
        for (const char* bone : {"b", "c"}) {
            MovementBoneData* track = addTrackRecord(movement, bone);
            addKeyFrame(track, 0, 0.0f);
            // Frame 3 at x 30 lies on the straight line from 0 to 90, so x grows by 10 a frame
            // across both spans.
            addKeyFrame(track, 3, 30.0f)->eventName = bone;
            addKeyFrame(track, 9, 90.0f);
        }
        return Armature::create(name);
    }
};

// Runs updates until `entry` is journaled; the number of the update, or 0.
int updatesUntil(Armature* armature, const PlaybackJournal& journal, const std::string& entry,
                 int limit = 200) {
    // Counting starts at 1 with the first update made here, not with play. The whole journal is
    // searched each time, so an entry that was already there is reported as 1.
    for (int i = 1; i <= limit; ++i) {
        armature->update(kStep);
        for (const std::string& seen : journal.entries) {
            if (seen == entry) return i;
        }
    }
    return 0;
}

TEST_F(ArmaturePlaybackTest, ALoopStartsInsidePlayAndCompletesItsFirstPassInThe30thUpdate) {
    Armature* armature = armatureWith({{"walk", 30}});
    PlaybackJournal journal(armature->getAnimation());
    armature->getAnimation()->play("walk");
    // Without a blend-in the start event arrives before play returns, ahead of any update.
    EXPECT_EQ(journal.entries, std::vector<std::string>{"start walk"});
    EXPECT_EQ(updatesUntil(armature, journal, "loop walk"), 30);
}

TEST_F(ArmaturePlaybackTest, ABlendInOfTenStartsInTheTenthUpdateAndLoopsThirtyFramesLater) {
    Armature* armature = armatureWith({{"walk", 30}}, 10);
    PlaybackJournal journal(armature->getAnimation());
    armature->getAnimation()->play("walk");
    // With a blend-in, play itself sends nothing; the start event waits until the ten blend frames
    // are over.
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(updatesUntil(armature, journal, "start walk"), 10);
    // The second count goes on from the update that brought the start event, so the loop event
    // comes 40 updates after play.
    EXPECT_EQ(updatesUntil(armature, journal, "loop walk"), 30);
}

TEST_F(ArmaturePlaybackTest, AOnceOnlyMovementStartsAndCompletesOnceThenHasNoId) {
    Armature* armature = armatureWith({{"jump", 12}}, 0, false);
    PlaybackJournal journal(armature->getAnimation());
    armature->getAnimation()->play("jump");
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "jump");
    // Five times the movement's length, enough for a wrongly repeated start or complete event to
    // show.
    for (int i = 0; i < 60; ++i) armature->update(kStep);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"start jump", "complete jump"}));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
}

TEST_F(ArmaturePlaybackTest, AStepLongerThanASecondChangesNothing) {
    Armature* armature = armatureWith({{"walk", 30}});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    // Moves three frames in first, so that a jump back to the start would be noticed as well as a
    // jump forward.
    armature->update(kStep * 3.0f);
    const float percent = animation->getCurrentPercent();
    const float x = armature->getBone("b")->getTweenFrame()->x;
    // The long step is dropped whole rather than shortened to some maximum, which is why the
    // values below must be exactly equal.
    armature->update(1.5f);
    EXPECT_EQ(animation->getCurrentPercent(), percent);
    EXPECT_EQ(armature->getBone("b")->getTweenFrame()->x, x);
}

TEST_F(ArmaturePlaybackTest, AListPlaysEachEntryOnceAndLoopsOnlyWhenAsked) {
    struct Case {
        bool loop;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"start a", "complete a", "start b", "complete b"}},
        {true, {"start a", "complete a", "start b", "complete b", "start a", "complete a"}},
    };
    for (const Case& c : cases) {
        Armature* armature = armatureWith({{"a", 5}, {"b", 7}});
        PlaybackJournal journal(armature->getAnimation());
        // The movement records themselves loop, as armatureWith does by default, yet inside a list
        // each entry ends with a complete event and hands over to the next one.
        armature->getAnimation()->playWithNames({"a", "b"}, -1, c.loop);
        // One pass takes 5 + 7 = 12 frames and the second "a" ends at 17, so 20 updates cover
        // every expected entry of both cases.
        for (int i = 0; i < 20; ++i) armature->update(kStep);
        // The looping list may already have gone further than the expected entries, so the surplus
        // is cut off. A journal that is too short stays short and fails the comparison.
        journal.entries.resize(std::min(journal.entries.size(), c.expected.size()));
        EXPECT_EQ(journal.entries, c.expected) << "loop " << c.loop;
        for (int i = 0; i < 30; ++i) armature->update(kStep);
        EXPECT_EQ(armature->getAnimation()->isComplete(), !c.loop);
    }
}

TEST_F(ArmaturePlaybackTest, SpeedScaleTimesMovementScaleReachesEveryTween) {
    Rig rig("speed");
    addBoneRecord(rig.armature, "b", "");
    MovementData* movement = addMovementRecord(rig.animation, "slow", 30, 0, 0, true, 0.5f);
    addKeyFrame(addTrackRecord(movement, "b"), 0);
    Armature* armature = Armature::create("speed");
    armature->getAnimation()->play("slow");
    // Set after play, so the new speed has to reach the tweens that are already running. The
    // movement's own 0.5 times 2 gives the 1 expected of both the animation and the bone's tween.
    armature->getAnimation()->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getProcessScale(), 1.0f);
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTween()->getProcessScale(), 1.0f);
}

TEST_F(ArmaturePlaybackTest, FrameEventsOfOneUpdateComeBeforeItsMovementEvent) {
    Rig rig("events");
    addBoneRecord(rig.armature, "b", "");
    MovementData* movement = addMovementRecord(rig.animation, "m", 10);
    MovementBoneData* track = addTrackRecord(movement, "b");
    addKeyFrame(track, 0);
    addKeyFrame(track, 8)->eventName = "near";
    addKeyFrame(track, 9)->eventName = "end";
    Armature* armature = Armature::create("events");
    PlaybackJournal journal(armature->getAnimation());
    armature->getAnimation()->play("m");
    // Seven steps stop just short of the key at frame 8. The start event is then cleared away,
    // leaving only what the next update brings.
    for (int i = 0; i < 7; ++i) armature->update(kStep);
    journal.entries.clear();
    // One step of three frames goes from 7 to 10, passing the keys at 8 and 9 and the end of the
    // movement together.
    armature->update(kStep * 3.0f);
    ASSERT_EQ(journal.entries.size(), 3u);
    // Only the words are compared; the frame numbers that follow them in the entry are left open.
    EXPECT_EQ(journal.entries[0].substr(0, 10), "frame near");
    EXPECT_EQ(journal.entries[1].substr(0, 9), "frame end");
    EXPECT_EQ(journal.entries[2], "loop m");
}

TEST_F(ArmaturePlaybackTest, HalfOfAThirtyFrameMovementIsFrameFourteen) {
    Armature* armature = armatureWith({{"walk", 30}});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("walk");
    armature->update(kStep * 15.0f);
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), 0.5f);
    // Thirty frames have indexes 0 to 29. Half of 29 is 14.5, whose whole part is 14; taking half
    // of 30 would give 15.
    EXPECT_EQ(animation->getCurrentFrameIndex(), 14);
}

TEST_F(ArmaturePlaybackTest, IndexesOutsideTheListAndEmptyListsOnlyLog) {
    Armature* armature = armatureWith({{"walk", 30}});
    ArmatureAnimation* animation = armature->getAnimation();
    lark::test::LogCapture log;
    animation->playWithIndex(3);
    animation->playWithIndex(-1);
    // Index 0 is valid and 5 is not. The empty movement ID below shows that the whole list is
    // refused instead of playing its valid part.
    animation->playWithIndexes({0, 5});
    animation->playWithNames({}, -1, true);
    EXPECT_TRUE(animation->isComplete());
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    for (int i = 0; i < 5; ++i) armature->update(kStep);
    EXPECT_TRUE(animation->isComplete());
    EXPECT_TRUE(log.contains("playWithIndex"));
    EXPECT_TRUE(log.contains("playWithIndexes"));
    EXPECT_TRUE(log.contains("playWithNames"));
    // The refused calls must not leave the animation stuck: a valid index still starts its
    // movement.
    animation->playWithIndex(0);
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
}

TEST_F(ArmaturePlaybackTest, JumpingInAOneFrameMovementStandsAtItsStart) {
    Armature* armature = armatureWith({{"still", 1}});
    ArmatureAnimation* animation = armature->getAnimation();
    animation->play("still");
    // The only frame index is 0, so a position worked out as a share of the last index would be 0
    // / 0, which is NaN and would spread into the bone's transform.
    animation->gotoAndPlay(0);
    EXPECT_EQ(animation->getCurrentPercent(), 0.0f);
    EXPECT_FALSE(std::isnan(armature->getBone("b")->getTweenFrame()->x));
}

TEST_F(ArmaturePlaybackTest, AFrameCallbackThatJumpsGetsNoEventsOfTheJump) {
    Rig rig("jumps");
    addBoneRecord(rig.armature, "b", "");
    MovementData* movement = addMovementRecord(rig.animation, "m", 20);
    MovementBoneData* track = addTrackRecord(movement, "b");
    addKeyFrame(track, 0);
    addKeyFrame(track, 5)->eventName = "five";
    addKeyFrame(track, 10)->eventName = "ten";
    addKeyFrame(track, 19);
    Armature* armature = Armature::create("jumps");
    std::vector<std::string> seen;
    armature->getAnimation()->setFrameEventCallFunc([&](Bone*, const std::string& name, int, int) {
        seen.push_back(name);
        // Jumps from inside the delivery of an event, past the key at frame 10. The event "ten"
        // lies between the old and the new position and must not be sent.
        armature->getAnimation()->gotoAndPlay(12);
    });
    armature->getAnimation()->play("m");
    // Event "five" comes after about five updates, and the rest lead only a few frames on from 12.
    // The movement stays short of its end at 20, so "five" cannot come round a second time.
    for (int i = 0; i < 8; ++i) armature->update(kStep);
    EXPECT_EQ(seen, std::vector<std::string>{"five"});
}

TEST_F(ArmaturePlaybackTest, ACallbackRemovingBonesLeavesLaterEventsValid) {
    Armature* armature = twoBoneArmature("removal");
    std::vector<std::string> seen;
    armature->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string& name, int, int) {
        seen.push_back(name + ":" + bone->getName());
        for (const char* other : {"b", "c"}) {
            // The first event removes both bones, including the one whose own event is still to
            // come. The null check is for the second event, which finds neither of them.
            if (armature->getBone(other) != nullptr) armature->removeBone(armature->getBone(other), true);
        }
    });
    armature->getAnimation()->play("m");
    // A single step of five frames crosses the key at frame 3 on both tracks, so both events
    // belong to the same update.
    armature->update(kStep * 5.0f);
    // The second event still arrives, and its callback reads the name of a bone already removed,
    // so the bone has to stay alive until its event has been delivered.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(armature->getBoneDic().size(), 0u);
    // The removed bones died with their events; playing on touches none of
    // their tweens.
    for (int i = 0; i < 12; ++i) armature->update(kStep);
    EXPECT_TRUE(armature->getAnimation()->getTweenList().empty());
    endFrame();
}

TEST_F(ArmaturePlaybackTest, ABoneRemovedWhileItsTrackPlaysLeavesTheOthersPlaying) {
    Armature* armature = twoBoneArmature("pruned");
    // Keeps the armature alive across endFrame in the middle of the test; the release at the end
    // balances it.
    armature->retain();
    armature->getAnimation()->play("m", 0, 1);
    armature->update(kStep);
    armature->removeBone(armature->getBone("b"), true);
    endFrame();
    for (int i = 0; i < 4; ++i) armature->update(kStep);
    // The removed bone's tween must be gone from the list, and the one left must be that of "c",
    // not a leftover in the wrong slot.
    ASSERT_EQ(armature->getAnimation()->getTweenList().size(), 1u);
    EXPECT_EQ(armature->getAnimation()->getTweenList()[0], armature->getBone("c")->getTween());
    const float before = armature->getBone("c")->getTweenFrame()->x;
    // After 1 + 4 updates "c" stands near frame 5, and this step takes it to about 6, still before
    // its last key at 9, so x has to grow.
    armature->update(kStep);
    EXPECT_GT(armature->getBone("c")->getTweenFrame()->x, before);
    armature->release();
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

// Tracks of animations: replacing, fading, queueing and the order of the
// notifications, on the drawing skeleton of the fixtures ("walk": 1 s with
// events at 0.25 and 0.75; "jump": 0.5 s with one event at 0.25) and on
// animations made here. Listeners that change their own track, and the
// faults: more than 64 events at once, negative tracks, zero-length
// animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/AnimationStateData.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/SkeletonData.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonReading.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {
namespace {

// Indexed by the notification type in heard(), so the order must match the skeleton library's
// constants. The numbers in MeddlingCase follow the same order, from 0 for start to 3 for event.
const char* const kStateEventNames[] = {"start", "end", "complete", "event"};

// Each test drives an animation state through step() and compares the journal. The state reports
// through two static functions, heard() and freed(), which find the fixture through rendererObject
// and add one line per notification or freed entry. The lines are in call order, so a test can
// check when an entry is freed as well as what was heard.
class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReadResult read = readJsonSkeleton(loader.get(), readText(fixturePath("skeleton/drawing.json")));
        ASSERT_TRUE(read.data) << read.error;
        data = std::move(read.data);
        skeleton.reset(skel::skSkeleton_create(data.get()));
        mixes = skel::skAnimationStateData_create(data.get());
        state = skel::skAnimationState_create(mixes);
        // Plain function pointers carry no object of their own, so the fixture is passed along
        // here. It must be set before the first animation, because heard() and freed() use it
        // without a check.
        state->rendererObject = this;
        state->listener = &AnimationStateTest::heard;
        state->disposeTrackEntry = &AnimationStateTest::freed;
        walk = skel::skSkeletonData_findAnimation(data.get(), "walk");
        jump = skel::skSkeletonData_findAnimation(data.get(), "jump");
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(jump, nullptr);
    }

    void TearDown() override {
        // The state goes first, because freed() reads the animation's name from the entry and so
        // needs the animations alive. Those made here are next, as their events point into `data`,
        // which goes last.
        skel::skAnimationState_dispose(state);
        skel::skAnimationStateData_dispose(mixes);
        // These belong to the fixture and not to the skeleton data, so nothing else disposes them.
        for (skel::skAnimation* animation : made) {
            skel::skAnimation_dispose(animation);
        }
        skeleton.reset();
        data.reset();
    }

    // An animation of that length with no timelines, or with `events` keys
    // spread over it.
    skel::skAnimation* makeAnimation(const char* name, float duration, int events = 0) {
        skel::skAnimation* animation = skel::skAnimation_create(name, events > 0 ? 1 : 0);
        animation->duration = duration;
        if (events > 0) {
            skel::skEventTimeline* keys = skel::skEventTimeline_create(events);
            // Keys sit in the middle of equal slices, never on either end. With 100 keys over 1 s,
            // key 0 is at 0.005, key 1 at 0.015 and key 99 at 0.995.
            for (int i = 0; i < events; ++i) {
                skel::skEventTimeline_setFrame(
                    keys, i, skel::skEvent_create(data->events[0], duration * (i + 0.5f) / events));
            }
            animation->timelines[0] = &keys->super;
        }
        made.push_back(animation);
        return animation;
    }

    // The two halves do different work. The update moves time on, ends finished entries and starts
    // queued ones, and the apply reports events and completions. Tests that care which half speaks
    // call them separately.
    void step(float delta) {
        skel::skAnimationState_update(state, delta);
        skel::skAnimationState_apply(state, skeleton.get());
    }

    // Gives "-" for a track with nothing on it, so a line can still be written when the track is
    // empty.
    static std::string currentName(skel::skAnimationState* state, int track) {
        skel::skTrackEntry* entry = skel::skAnimationState_getCurrent(state, track);
        return entry != nullptr ? entry->animation->name : "-";
    }

    // The name in the line is that of the track's current entry at that moment, which is how tests
    // see that an end comes while the old entry is still in place and a start when the new one is.
    static void heard(skel::skAnimationState* state, int track, int type, skel::skEvent* event,
                      int loopCount) {
        auto* self = static_cast<AnimationStateTest*>(state->rendererObject);
        std::string line =
            std::to_string(track) + " " + kStateEventNames[type] + " " + currentName(state, track);
        // The event pointer is read for this type alone, and the loop count below only for a
        // completion.
        if (type == skel::SK_ANIMATION_EVENT) {
            line += " " + std::to_string(event->intValue);
        }
        if (type == skel::SK_ANIMATION_COMPLETE) {
            line += " " + std::to_string(loopCount);
        }
        self->journal.push_back(line);
        // Called after the line is stored, so whatever the test's listener sets off is written
        // after its cause.
        if (self->onNotification) {
            self->onNotification(track, type);
        }
    }

    static void freed(skel::skAnimationState* state, skel::skTrackEntry* entry) {
        auto* self = static_cast<AnimationStateTest*>(state->rendererObject);
        // The name is copied before the entry is disposed, since the entry cannot be read
        // afterwards.
        self->journal.push_back(std::string("free ") + entry->animation->name);
        skel::skAnimationState_disposeTrackEntry(state, entry);
    }

    std::vector<std::string> takeJournal() {
        std::vector<std::string> lines;
        // The swap leaves the journal empty, so each call returns only the lines added since the
        // last one.
        lines.swap(journal);
        return lines;
    }

    RecordingAttachmentLoader loader;
    SkeletonDataPtr data;
    SkeletonPtr skeleton;
    skel::skAnimationStateData* mixes = nullptr;
    skel::skAnimationState* state = nullptr;
    skel::skAnimation* walk = nullptr;
    skel::skAnimation* jump = nullptr;
    std::vector<skel::skAnimation*> made;
    std::vector<std::string> journal;
    std::function<void(int track, int type)> onNotification;
};

using Lines = std::vector<std::string>;

TEST_F(AnimationStateTest, MixZeroReplacesAtOnce) {
    skel::skAnimationState_setAnimation(state, 0, walk, 1);
    step(0.1f);
    skel::skTrackEntry* entry = skel::skAnimationState_setAnimation(state, 0, jump, 1);
    ASSERT_NE(entry, nullptr);
    // No mix was set for this pair, so there is no old entry to fade from and the new one counts
    // in full from the start.
    EXPECT_EQ(entry->previous, nullptr);
    EXPECT_EQ(entry->mix, 1.0f);
    EXPECT_EQ(takeJournal(), (Lines{"0 start walk", "0 end walk", "0 start jump", "free walk"}));
}

TEST_F(AnimationStateTest, AThirdAnimationFadesOverTheOldestBeforeHalfAndOverTheMiddleAfter) {
    skel::skAnimation* idle = makeAnimation("idle", 2);
    // With mixes of 1 s, the fade from walk to jump has come as far as the seconds stepped: 0.3 in
    // the first round and 0.6 in the second.
    skel::skAnimationStateData_setMix(mixes, walk, jump, 1);
    skel::skAnimationStateData_setMix(mixes, jump, idle, 1);
    for (float fade : {0.3f, 0.6f}) {
        skel::skAnimationState_setAnimation(state, 0, walk, 1);
        step(0.1f);
        skel::skTrackEntry* middle = skel::skAnimationState_setAnimation(state, 0, jump, 1);
        ASSERT_NE(middle->previous, nullptr);
        step(fade);
        takeJournal();
        skel::skTrackEntry* last = skel::skAnimationState_setAnimation(state, 0, idle, 1);
        ASSERT_NE(last->previous, nullptr);
        // At 0.3 walk still has the larger share, so the new animation fades from it and jump is
        // freed. At 0.6 it is the other way round.
        if (fade < 0.5f) {
            EXPECT_STREQ(last->previous->animation->name, "walk");
            EXPECT_EQ(takeJournal(), (Lines{"0 end jump", "0 start idle", "free jump"}));
        } else {
            EXPECT_STREQ(last->previous->animation->name, "jump");
            EXPECT_EQ(takeJournal(), (Lines{"0 end jump", "0 start idle", "free walk"}));
        }
        // The second round must begin on an empty track, or its walk would fade from what the
        // first round left.
        skel::skAnimationState_clearTracks(state);
        takeJournal();
    }
}

TEST_F(AnimationStateTest, ALoopOfOneSecondCompletesOnceFrom09To11) {
    skel::skAnimation* loop = makeAnimation("loop", 1);
    skel::skAnimationState_setAnimation(state, 0, loop, 1);
    step(0.9f);
    takeJournal();
    // Goes from 0.9 to 1.1 and so passes the end at 1.0 once, which is loop number 1.
    step(0.2f);
    EXPECT_EQ(takeJournal(), (Lines{"0 complete loop 1"}));
}

TEST_F(AnimationStateTest, CompleteComesInApplyEndInTheNextUpdate) {
    skel::skAnimationState_setAnimation(state, 0, jump, 0);
    takeJournal();
    // 0.6 is past jump's 0.5 s, yet the update alone says nothing. The apply reports the event and
    // the completion, and only the next update ends the entry.
    skel::skAnimationState_update(state, 0.6f);
    EXPECT_TRUE(takeJournal().empty());
    skel::skAnimationState_apply(state, skeleton.get());
    EXPECT_EQ(takeJournal(), (Lines{"0 event jump 0", "0 complete jump 1"}));
    skel::skAnimationState_update(state, 0.01f);
    EXPECT_EQ(takeJournal(), (Lines{"0 end jump", "free jump"}));
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 0), nullptr);
}

TEST_F(AnimationStateTest, AQueuedEntryStartsAfterTheMixAndItsStartFollowsTheEnd) {
    skel::skAnimation* longer = makeAnimation("long", 2);
    skel::skAnimationStateData_setMix(mixes, longer, jump, 0.5f);
    skel::skAnimationState_setAnimation(state, 0, longer, 0);
    skel::skTrackEntry* queued = skel::skAnimationState_addAnimation(state, 0, jump, 0, 0);
    ASSERT_NE(queued, nullptr);
    // The delay is worked out from the animation before it: 2 s of length less the 0.5 s mix gives
    // 1.5.
    EXPECT_FLOAT_EQ(queued->delay, 1.5f);
    takeJournal();
    step(1.25f);
    step(0.25f);  // last time reaches 1.5 only in this apply
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 0)->animation, longer);
    EXPECT_TRUE(takeJournal().empty());
    // This update finds the last applied time at 1.5, which meets the delay, so the queued entry
    // takes over and fades from the long one.
    step(0.25f);
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 0), queued);
    EXPECT_EQ(queued->previous->animation, longer);
    const Lines heardLines = takeJournal();
    // Only the first two lines are fixed, as the new entry is applied in the same step and may add
    // lines of its own.
    ASSERT_GE(heardLines.size(), 2u);
    EXPECT_EQ(heardLines[0], "0 end long");
    EXPECT_EQ(heardLines[1], "0 start jump");
}

TEST_F(AnimationStateTest, AddingOnAnEmptyTrackStartsWithoutAStartEventAndIgnoresTheDelay) {
    skel::skTrackEntry* entry = skel::skAnimationState_addAnimation(state, 2, walk, 1, 3);
    ASSERT_EQ(skel::skAnimationState_getCurrent(state, 2), entry);
    // The track array grows to reach index 2, so it holds three places, with the first two empty.
    EXPECT_EQ(state->tracksCount, 3);
    // Lands exactly on walk's first event at 0.25, which is heard because the end of the applied
    // span is included. The delay of 3 would otherwise have held it back.
    step(0.25f);
    EXPECT_EQ(entry->time, 0.25f);
    EXPECT_EQ(takeJournal(), (Lines{"2 event walk 1"}));
}

TEST_F(AnimationStateTest, AListenerSettingItsOwnTrackStopsThatTracksProcessing) {
    skel::skTrackEntry* first = skel::skAnimationState_setAnimation(state, 0, walk, 0);
    onNotification = [this](int track, int type) {
        if (type == skel::SK_ANIMATION_EVENT) {
            onNotification = nullptr;
            skel::skAnimationState_setAnimation(state, track, jump, 0);
        }
    };
    takeJournal();
    // Both walk events and the complete lie between -1 and 1.
    step(1.0f);
    // Once the first event has replaced walk, its event at 0.75 and its completion are dropped.
    // Walk is freed only after jump has started.
    EXPECT_EQ(takeJournal(), (Lines{"0 event walk 1", "0 end walk", "0 start jump", "free walk"}));
    (void)first;
    // The new entry still has its initial last time, so it was not applied in the step that set
    // it.
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 0)->lastTime, -1.0f);
}

// An end listener that always sets a new animation on its track (a game's
// "back to idle"), with mixes, on two tracks: each replacement ends the old
// entry once and the listener's animation is what plays; the replacement it
// answered is dropped (the set gives null), so the track comes to rest.
TEST_F(AnimationStateTest, AnEndListenerSettingItsTrackHasTheLastWord) {
    skel::skAnimationStateData_setMix(mixes, walk, jump, 0.2f);
    skel::skAnimationStateData_setMix(mixes, jump, walk, 0.2f);
    // Every end on a track puts jump there, including the end caused by the test's own calls in
    // the loop below.
    onNotification = [this](int track, int type) {
        if (type == skel::SK_ANIMATION_END) {
            skel::skAnimationState_setAnimation(state, track, jump, 1);
        }
    };
    for (int track : {0, 1}) {
        skel::skAnimationState_setAnimation(state, track, walk, 1);
    }
    takeJournal();
    for (int frame = 0; frame < 10; ++frame) {
        for (int track : {0, 1}) {
            // The test's walk ends the entry in place, the listener answers that end with jump,
            // and jump stays. The walk never becomes an entry, so null is returned.
            EXPECT_EQ(skel::skAnimationState_setAnimation(state, track, walk, 1), nullptr);
            EXPECT_EQ(currentName(state, track), "jump");
        }
        step(0.05f);
        const Lines lines = takeJournal();
        const auto ends = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" end ") != std::string::npos;
        });
        // One end for each of the two tracks per frame. More would mean that the listener's own
        // replacement had set off another round.
        EXPECT_EQ(ends, 2) << ::testing::PrintToString(lines);
    }
    // Taken away first, because clearing the tracks sends ends too and the listener would fill
    // them again.
    onNotification = nullptr;
    skel::skAnimationState_clearTracks(state);
    EXPECT_EQ(state->pendingCount, 0);
}

TEST_F(AnimationStateTest, TracksOutsideTheArrayGiveNullAndGrowNothing) {
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 5), nullptr);
    EXPECT_EQ(skel::skAnimationState_setAnimation(state, -1, walk, 1), nullptr);
    EXPECT_EQ(skel::skAnimationState_addAnimation(state, -3, walk, 1, 0), nullptr);
    // Far tracks would make every update walk an enormous array.
    EXPECT_EQ(skel::skAnimationState_setAnimation(state, 65536, walk, 1), nullptr);
    // This is the largest 32-bit int, so working out a new array size as the index plus one would
    // overflow. It has to be refused before that.
    EXPECT_EQ(skel::skAnimationState_addAnimation(state, 2147483647, walk, 1, 0), nullptr);
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, -1), nullptr);
    skel::skAnimationState_clearTrack(state, -1);
    skel::skAnimationState_clearTrack(state, 9);
    // None of the refused calls may have made the array larger, nor may reading or clearing a
    // missing track.
    EXPECT_EQ(state->tracksCount, 0);
    EXPECT_TRUE(takeJournal().empty());
}

TEST_F(AnimationStateTest, TheDefaultMixAppliesToPairsWithoutTheirOwn) {
    mixes->defaultMix = 0.25f;
    skel::skAnimationStateData_setMix(mixes, walk, jump, 0.75f);
    EXPECT_EQ(skel::skAnimationStateData_getMix(mixes, walk, jump), 0.75f);
    // A mix belongs to one direction. Only walk to jump was given 0.75, so jump to walk falls back
    // to the default.
    EXPECT_EQ(skel::skAnimationStateData_getMix(mixes, jump, walk), 0.25f);
    // The second name is not in the skeleton data, so nothing is stored and the default still
    // applies afterwards.
    skel::skAnimationStateData_setMixByName(mixes, "jump", "nothing", 2);
    EXPECT_EQ(skel::skAnimationStateData_getMix(mixes, jump, walk), 0.25f);
    skel::skAnimationState_setAnimation(state, 0, jump, 1);
    // Goes from jump to walk, the direction without its own mix, so the entry takes 0.25.
    skel::skTrackEntry* entry = skel::skAnimationState_setAnimation(state, 0, walk, 1);
    EXPECT_EQ(entry->mixDuration, 0.25f);
}

TEST_F(AnimationStateTest, MoreThan64EventsInOneApplicationAreAllHeard) {
    skel::skAnimation* busy = makeAnimation("busy", 1, 100);
    skel::skAnimationState_setAnimation(state, 0, busy, 1);
    takeJournal();
    // Stops after the last key but short of 1.0, so all 100 events come without a completion.
    step(0.999f);
    EXPECT_EQ(takeJournal().size(), 100u);  // keys 0.005 .. 0.995
    // Across the loop: the keys after 0.999 and the ones up to 1.5.
    step(0.5f);
    const Lines lines = takeJournal();
    EXPECT_EQ(lines.size(), 50u + 1u);  // keys 0.005 .. 0.495 after the wrap, and the complete
}

TEST_F(AnimationStateTest, AZeroLengthAnimationNeverDividesByZero) {
    skel::skAnimation* instant = makeAnimation("instant", 0);
    // The same animation runs looped on track 0 and once on track 1, because only the looped one
    // has to work out a position and a loop count from the length.
    skel::skAnimationState_setAnimation(state, 0, instant, 1);
    skel::skAnimationState_setAnimation(state, 1, instant, 0);
    takeJournal();
    // Several steps, since the end on track 1 comes an update later than its completion.
    for (int i = 0; i < 3; ++i) {
        step(0.5f);
    }
    const Lines lines = takeJournal();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 complete instant 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 end instant"), lines.end());
    // A loop of no length has no first pass to report, while the single run on track 1 completes
    // and ends as usual.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0 complete instant 1"), 0);
}

// Listeners that clear, set and add on their own track from every kind of
// notification: every entry freed once (the sanitizers watch), the state
// usable afterwards.
struct MeddlingCase {
    // Uses the same numbers as the positions in kStateEventNames.
    int type;
    int action;  // 0 clear, 1 set, 2 add
};

class MeddlingListenerTest : public AnimationStateTest, public ::testing::WithParamInterface<MeddlingCase> {};

TEST_P(MeddlingListenerTest, NoEntryIsFreedWhileInUse) {
    const MeddlingCase meddling = GetParam();
    skel::skAnimationStateData_setMix(mixes, walk, jump, 0.3f);
    skel::skAnimationStateData_setMix(mixes, jump, walk, 0.3f);
    // Setting or clearing from a listener sends more notifications, which can call it again. The
    // limit of six lets the calls nest and still come to an end.
    int budget = 6;
    onNotification = [&](int track, int type) {
        // The type is tested first, so notifications of other kinds do not use up the budget.
        if (type != meddling.type || budget-- <= 0) {
            return;
        }
        switch (meddling.action) {
            case 0:
                skel::skAnimationState_clearTrack(state, track);
                break;
            case 1:
                // The budget has already been lowered here. The first call sees 5 and sets jump,
                // the next sees 4 and sets walk, so the animations alternate.
                skel::skAnimationState_setAnimation(state, track, budget % 2 ? jump : walk, 0);
                break;
            default:
                skel::skAnimationState_addAnimation(state, track, jump, 0, 0);
                break;
        }
    };
    skel::skAnimationState_setAnimation(state, 0, walk, 0);
    skel::skAnimationState_addAnimation(state, 0, jump, 1, 0);
    for (int i = 0; i < 40; ++i) {
        step(0.1f);
        // The test also changes the track itself, once by replacing and later by clearing and
        // setting, so tracks left empty or resting by the listener get going again.
        if (i == 10) {
            skel::skAnimationState_setAnimation(state, 0, walk, 0);
        }
        if (i == 20) {
            skel::skAnimationState_clearTrack(state, 0);
            skel::skAnimationState_setAnimation(state, 0, jump, 0);
        }
    }
    // The listener refers to local variables of this test, so it must be gone before the function
    // returns and TearDown disposes the state.
    onNotification = nullptr;
    skel::skAnimationState_clearTracks(state);
    EXPECT_EQ(skel::skAnimationState_getCurrent(state, 0), nullptr);
    EXPECT_EQ(state->pendingCount, 0);
    // The track must still accept an animation after all the meddling, so more is asked than the
    // absence of a crash.
    EXPECT_NE(skel::skAnimationState_setAnimation(state, 0, walk, 1), nullptr);
}

// Four notification types with three actions each, twelve cases in all. A new action needs four
// more entries here and a branch in the switch.
INSTANTIATE_TEST_SUITE_P(EveryNotification, MeddlingListenerTest,
                         ::testing::Values(MeddlingCase{0, 0}, MeddlingCase{0, 1}, MeddlingCase{0, 2},
                                           MeddlingCase{1, 0}, MeddlingCase{1, 1}, MeddlingCase{1, 2},
                                           MeddlingCase{2, 0}, MeddlingCase{2, 1}, MeddlingCase{2, 2},
                                           MeddlingCase{3, 0}, MeddlingCase{3, 1}, MeddlingCase{3, 2}));

}  // namespace
}  // namespace test
}  // namespace lark

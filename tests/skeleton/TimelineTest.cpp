// Animations and timelines: frame search, curves, the rotation's short
// way round, events across a loop, deform buffers, and switches that are
// never blended.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/Attachment.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneTimelines.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/TimelineSupport.h"
#include "tests/skeleton/support/SkeletonFromJson.h"
#include "tests/support/FloatSpecials.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// One bone, one slot with two attachments, an IK pair, and the animation
// "a" made of the given members.
std::string animated(const std::string& animation, const std::string& events = "{}") {
    // The order matters to the tests: "s" is slots[0], "u" is slots[1] and "reach" is
    // ikConstraints[0]. Event keys may only use names given in events, which is why that part is
    // passed in separately.
    return R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "length": 10},
                         {"name": "c", "parent": "b", "x": 10, "length": 10}, {"name": "t", "parent": "root", "x": 5}],
      "slots": [{"name": "s", "bone": "b", "attachment": "one"}, {"name": "u", "bone": "b"}],
      "ik": [{"name": "reach", "bones": ["b", "c"], "target": "t"}],
      "skins": {"default": {"s": {"one": {}, "two": {},
        "mesh": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 10, 0, 10, 10]}}}},
      "events": )" +
           events + R"(,
      "animations": {"a": )" +
           animation + "}}";
}

// Keeps the skeleton and its data alive together with the animation found in them, so a test needs
// only this one object.
class Animated {
public:
    explicit Animated(const std::string& animation, const std::string& events = "{}")
        : s(animated(animation, events)) {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor. After a failed read animation stays null.
        EXPECT_TRUE(s.ok());
        if (s.ok()) {
            this->animation = skSkeletonData_findAnimation(s.data.get(), "a");
        }
    }
    // Applied once at time, from lastTime, with alpha.
    void apply(float time, float alpha = 1, float lastTime = -1, int loop = 0) {
        // The pose is not reset between calls: each one starts from what the last left on the
        // skeleton. With alpha 1 that is replaced, with less it is blended. No event array is
        // passed, so events are not collected.
        skAnimation_mix(animation, s.skeleton.get(), lastTime, time, loop, nullptr, nullptr, alpha);
    }
    skBone* bone() { return s.bone("b"); }
    skSlot* slot() { return s.skeleton->slots[0]; }

    // Owns the data that animation points into.
    SkeletonFromJson s;
    skAnimation* animation = nullptr;
};

TEST(Timeline, OneFrameHoldsFromItsTimeOn) {
    Animated a(R"({"bones": {"b": {"translate": [{"time": 0.5, "x": 4, "y": 2}]}}})");
    // Before the first key the timeline leaves the bone alone, so x is still the setup value 0.
    a.apply(0.25f);
    EXPECT_EQ(a.bone()->x, 0);
    for (float time : {0.5f, 3.0f}) {
        a.apply(time);
        EXPECT_EQ(a.bone()->x, 4) << time;
        EXPECT_EQ(a.bone()->y, 2) << time;
    }
}

TEST(Timeline, KeyTimesGiveTheirKeysAndSteppedSegmentsHold) {
    Animated a(
        R"({"bones": {"b": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 10, "curve": "stepped"},
                                                 {"time": 2, "x": 20}, {"time": 3, "x": 40}]}}})");
    // The stepped key at 1 holds 10 right up to 2, where the next key takes over. Past it values
    // run evenly again: halfway from 20 to 40 is 30, and halfway from 0 to 10 is 5.
    const float cases[][2] = {{1, 10}, {1.5f, 10}, {1.999f, 10}, {2, 20}, {2.5f, 30}, {0.5f, 5}};
    for (const auto& c : cases) {
        a.apply(c[0]);
        EXPECT_FLOAT_EQ(a.bone()->x, c[1]) << c[0];
    }
}

TEST(Timeline, RotationTakesTheShortWayRound) {
    Animated a(R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 170}, {"time": 1, "angle": -170}]}}})");
    // From 170 to -170 the short way is 20 degrees through 180, so a quarter of it gives 175. The
    // long way would give 85.
    a.apply(0.25f);
    EXPECT_FLOAT_EQ(a.bone()->rotation, 175);
    // Set back so that the second result does not start from the 175 just applied.
    a.bone()->rotation = 0;
    a.apply(0.75f);
    // 170 + 0.75 * 20 = 185, which is expected in its wrapped form, -175.
    EXPECT_FLOAT_EQ(a.bone()->rotation, -175);
}

TEST(Timeline, HugeAndEndlessAnglesDoNotLoop) {
    // At this size taking away 360 does not change a float at all, so a loop that subtracts until
    // the angle is in range would never end.
    for (const char* angle : {"1e30", "-3e38"}) {
        Animated a(
            std::string(R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": )") +
            angle + "}]}}}");
        a.apply(0.5f);
        EXPECT_TRUE(std::isfinite(a.bone()->rotation)) << angle;
        // Past the last key the huge angle is used as it is; here it only matters that the call
        // returns.
        a.apply(2);
    }
    // A rotation already endless stays so, without looping.
    Animated a(R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 10}]}}})");
    // Infinity less 360 is still infinity, so this too would hang a wrapping loop.
    a.bone()->rotation = kInf;
    a.apply(1);
    EXPECT_FALSE(std::isfinite(a.bone()->rotation));
}

TEST(Timeline, EqualKeyTimesGivePercentZero) {
    skRotateTimeline* timeline = skRotateTimeline_create(2);
    // Both keys are at time 1, so the plain division would be 0 / 0 and give NaN.
    EXPECT_EQ(skCurveTimeline_framePercent(&timeline->super, 0, 1, 1, 1), 0);
    // The ordinary case next to it: 0.5 lies halfway between keys at 0 and 1, and a curve that was
    // never set is linear.
    EXPECT_EQ(skCurveTimeline_framePercent(&timeline->super, 0, 0.5f, 0, 1), 0.5f);
    skTimeline_dispose(&timeline->super.super);
}

TEST(Timeline, CurvePercentIsClampedAndFollowsTheBezier) {
    // Three keys have two segments between them: the first gets the Bezier, the second is stepped.
    skRotateTimeline* timeline = skRotateTimeline_create(3);
    skCurveTimeline_setCurve(&timeline->super, 0, 0.25f, 0, 0.75f, 1);
    skCurveTimeline_setStepped(&timeline->super, 1);
    const skCurveTimeline* curve = &timeline->super;
    // Percentages outside 0 to 1 are held to the ends and do not run on along the curve.
    EXPECT_EQ(skCurveTimeline_getCurvePercent(curve, 0, -0.5f), 0);
    EXPECT_EQ(skCurveTimeline_getCurvePercent(curve, 0, 1.5f), 1);
    // A stepped segment stays at its first key however far along the time is.
    EXPECT_EQ(skCurveTimeline_getCurvePercent(curve, 1, 0.7f), 0);
    // The curve solved exactly: x(t) and y(t) of the cubic through (0, 0),
    // (0.25, 0), (0.75, 1), (1, 1).
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
        const float u = 1 - t;
        // At t = 0.3 this gives x = 0.279 and y = 0.216, well off the straight line, so a linear
        // answer would fail. The first control point's y is 0, which is why its term is absent
        // below.
        const float x = 3 * u * u * t * 0.25f + 3 * u * t * t * 0.75f + t * t * t;
        const float y = 3 * u * t * t + t * t * t;
        // The margin of 0.02 leaves room for a curve that is approximated and not solved exactly.
        EXPECT_NEAR(skCurveTimeline_getCurvePercent(curve, 0, x), y, 0.02) << t;
    }
    skTimeline_dispose(&timeline->super.super);
}

TEST(Timeline, LoopingEventsFireOnceAcrossTheWrap) {
    Animated a(R"({"events": [{"time": 0, "name": "e", "int": 1}, {"time": 0.5, "name": "e", "int": 2},
                              {"time": 1, "name": "end"}]})",
               R"({"e": {}, "end": {}})");
    // The animation lasts until its last key, "end" at 1, so the loop below wraps there.
    ASSERT_EQ(a.animation->duration, 1);
    skEvent* fired[8] = {};
    int count = 0;
    // From 0.9 to 1.1, looping: the time wraps to 0.1.
    skAnimation_apply(a.animation, a.s.skeleton.get(), 0.9f, 1.1f, 1, fired, &count);
    ASSERT_EQ(count, 2);
    // The end of the old round comes first, then the key at 0 of the new one. The key at 0.5 lies
    // in neither part.
    EXPECT_STREQ(fired[0]->data->name, "end");
    EXPECT_EQ(fired[1]->intValue, 1);
    count = 0;
    // The key at exactly the new time fires, so a following call that starts from 0.5 must not
    // count it again.
    skAnimation_apply(a.animation, a.s.skeleton.get(), 0.1f, 0.5f, 1, fired, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(fired[0]->intValue, 2);
    // No events array: nothing fires.
    count = 0;
    // The key at 0.5 lies in this range and would fire if there were an array to put it in.
    skAnimation_apply(a.animation, a.s.skeleton.get(), 0.1f, 0.9f, 1, nullptr, &count);
    EXPECT_EQ(count, 0);
}

TEST(Timeline, EventsFromAnEndlessLastTimeDoNotRecurse) {
    Animated a(R"({"events": [{"time": 0.5, "name": "e"}]})", R"({"e": {}})");
    skEvent* fired[8] = {};
    int count = 0;
    // A last time past every key, even past the end of time, wraps once.
    skAnimation_apply(a.animation, a.s.skeleton.get(), kInf, 1, 0, fired, &count);
    // The wrap goes back to the start of the animation, and the key at 0.5 is then passed once on
    // the way to 1.
    EXPECT_EQ(count, 1);
    count = 0;
    skAnimation_apply(a.animation, a.s.skeleton.get(), kNaN, 1, 0, fired, &count);
    // NaN compares false with everything, so whether the key fires is left open; it must only
    // return and not fire twice.
    EXPECT_LE(count, 1);
}

TEST(Timeline, EventsAtOneTimeFireTogetherInKeyOrder) {
    Animated a(R"({"events": [{"time": 0.5, "name": "e", "int": 1}, {"time": 0.5, "name": "e", "int": 2},
                              {"time": 0.75, "name": "e", "int": 3}]})",
               R"({"e": {}})");
    skEvent* fired[8] = {};
    int count = 0;
    // The range holds both keys at 0.5 and stops before 0.75. The search has to land on the first
    // of the equal keys, or the first event would be lost.
    skAnimation_apply(a.animation, a.s.skeleton.get(), 0.25f, 0.6f, 0, fired, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(fired[0]->intValue, 1);
    EXPECT_EQ(fired[1]->intValue, 2);
}

TEST(Timeline, DeformIntoAnEmptyBufferSetsFully) {
    Animated a(R"({"deform": {"default": {"s": {"mesh": [{"time": 0, "vertices": [2, 2, 2, 2, 2, 2]}]}}}})");
    ASSERT_EQ(skSkeleton_setAttachment(a.s.skeleton.get(), "s", "mesh"), 1);
    // The half alpha has no effect here, as the empty buffer holds no earlier shape to blend from.
    a.apply(0, 0.5f);
    skSlot* slot = a.slot();
    // Three vertices with an x and a y each.
    ASSERT_EQ(slot->attachmentVerticesCount, 6);
    // Unweighted keys are positions: the setup vertices plus the offsets.
    const float expected[6] = {2, 2, 12, 2, 12, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slot->attachmentVertices[i], expected[i]) << i;
    // Now the buffer holds the keys' shape: alpha blends.
    slot->attachmentVertices[0] = 0;
    // Halfway from the 0 just written to the key's 2 is 1.
    a.apply(0, 0.5f);
    EXPECT_EQ(slot->attachmentVertices[0], 1);
    // Another attachment shown: the timeline leaves the slot alone.
    ASSERT_EQ(skSkeleton_setAttachment(a.s.skeleton.get(), "s", "one"), 1);
    // Showing another attachment emptied the buffer, and the deform keys belong to "mesh", so the
    // count must stay 0 even at full alpha.
    a.apply(0, 1);
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
}

TEST(Timeline, AttachmentsAndDrawOrdersSwitchWhateverTheAlpha) {
    Animated a(R"({"slots": {"s": {"attachment": [{"time": 0, "name": "two"}, {"time": 1, "name": null}]}},
                   "drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 1}]}, {"time": 1}]})");
    // An alpha of 0.1 would barely show in a blended value, so a full switch proves that alpha is
    // not used for these two.
    a.apply(0.5f, 0.1f);
    ASSERT_NE(a.slot()->attachment, nullptr);
    EXPECT_STREQ(a.slot()->attachment->name, "two");
    // An offset of 1 moves "s" one place later, behind "u".
    EXPECT_EQ(a.s.skeleton->drawOrder[0], a.s.skeleton->slots[1]);
    EXPECT_EQ(a.s.skeleton->drawOrder[1], a.s.skeleton->slots[0]);
    // The null name takes the attachment away, and a draw order key without offsets brings back
    // the setup order.
    a.apply(1, 0.1f);
    EXPECT_EQ(a.slot()->attachment, nullptr);
    EXPECT_EQ(a.s.skeleton->drawOrder[0], a.s.skeleton->slots[0]);
}

TEST(Timeline, IkMixBlendsAndBendSwitchesAtKeys) {
    Animated a(R"({"ik": {"reach": [{"time": 0, "mix": 1, "bendPositive": true},
                                    {"time": 1, "mix": 0, "bendPositive": false}]}})");
    skIkConstraint* ik = a.s.skeleton->ikConstraints[0];
    a.apply(0.5f);
    EXPECT_FLOAT_EQ(ik->mix, 0.5f);
    // The mix is halfway to the next key, but the bend keeps the direction of the key already
    // reached until time 1.
    EXPECT_EQ(ik->bendDirection, 1);
    a.apply(1);
    EXPECT_EQ(ik->bendDirection, -1);
    // Blending starts from the value present now, not from the setup: 1 + (0.5 - 1) * 0.5 = 0.75.
    ik->mix = 1;
    a.apply(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(ik->mix, 0.75f);
}

TEST(Timeline, ColorBlendsByAlpha) {
    Animated a(R"({"slots": {"s": {"color": [{"time": 0, "color": "00000000"}]}}})");
    a.apply(0, 0.25f);
    // The slot starts at its setup colour, 1 in each channel, and goes a quarter of the way to 0.
    EXPECT_FLOAT_EQ(a.slot()->r, 0.75f);
    a.apply(0, 1);
    EXPECT_EQ(a.slot()->a, 0);
}

}  // namespace
}  // namespace test
}  // namespace lark

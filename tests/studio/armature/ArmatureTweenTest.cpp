// Per-bone tweens: spans between key frames, easing, holds, the blend-in
// curve, key-frame events, hidden frames and the delay of a looping track.

#include <cmath>
#include <string>
#include <vector>

#include "lark/actions/TweenFunction.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureAnimation.h"
#include "lark/studio/armature/Tween.h"
#include "tests/studio/armature/ArmatureRigs.h"

namespace larkstudio {
namespace test {
namespace {

constexpr float kTweenStep = 1.0f / 60.0f;

class ArmatureTweenTest : public ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        rig = Rig("tween");
    }

    // Bone "b" over an 11-frame loop with keys at 0 (x 0) and 10 (x 100).
    MovementBoneData* twoKeyTrack(int durationTo = 0) {
        addBoneRecord(rig.armature, "b", "");
        MovementData* movement = addMovementRecord(rig.animation, "m", 11, durationTo);
        MovementBoneData* track = addTrackRecord(movement, "b");
        first = addKeyFrame(track, 0, 0.0f);
        last = addKeyFrame(track, 10, 100.0f);
        return track;
    }
    // x of the bone's tween frame after `frames` frames of the movement.
    float xAfter(float frames) {
        armature = Armature::create("tween");
        armature->getAnimation()->play("m");
        armature->update(kTweenStep * frames);
        return armature->getBone("b")->getTweenFrame()->x;
    }
    // Registered again by SetUp, once the manager is fresh.
    Rig rig{"unused"};
    FrameData* first = nullptr;
    FrameData* last = nullptr;
    Armature* armature = nullptr;
};

TEST_F(ArmatureTweenTest, HalfwayBetweenTwoLinearKeysIsHalfTheChange) {
    twoKeyTrack();
    EXPECT_FLOAT_EQ(xAfter(5.5f), 50.0f);
}

TEST_F(ArmatureTweenTest, HoldsAndEasingsOfTheStartKeyDecideTheHalfwayValue) {
    struct Case {
        const char* label;
        int easing;
        bool tween;
        float expected;
    };
    const Case cases[] = {
        {"no tween type holds", kTweenEasingNone, true, 0.0f},
        {"a frame without tween holds", 0, false, 0.0f},
        {"quad in eases", 4, true, 100.0f * lark::easing::byTweenType(0.5f, 4, nullptr)},
    };
    for (const Case& c : cases) {
        ArmatureDataManager::destroyInstance();
        rig = Rig("tween");
        twoKeyTrack();
        first->tweenEasing = c.easing;
        first->isTween = c.tween;
        EXPECT_FLOAT_EQ(xAfter(5.5f), c.expected) << c.label;
    }
}

TEST_F(ArmatureTweenTest, TheLastKeyFrameIsNotEased) {
    twoKeyTrack();
    first->tweenEasing = 4;
    last->tweenEasing = 4;
    // Half a frame past the last key, in the update that ends the pass:
    // the raw fraction of the wrap toward frame 0 (-0.05 of -100).
    EXPECT_NEAR(xAfter(11.55f), 105.0f, 1e-3);
}

TEST_F(ArmatureTweenTest, TheBlendInEasesOutAlongASine) {
    twoKeyTrack(10);
    armature = Armature::create("tween");
    armature->getAnimation()->play("m");
    for (int i = 0; i < 5; ++i) armature->update(kTweenStep);
    EXPECT_NEAR(armature->getBone("b")->getTween()->getCurrentPercent(), std::sin(M_PI / 4.0), 1e-4);
}

TEST_F(ArmatureTweenTest, AKeyWithAnEventRaisesItOnceWhenPassed) {
    MovementBoneData* track = twoKeyTrack();
    FrameData* keyed = new FrameData();
    keyed->frameIndex = 3;
    keyed->x = 30.0f;
    keyed->eventName = "hit";
    track->frameList.insert(1, keyed);
    keyed->release();
    armature = Armature::create("tween");
    std::vector<std::string> seen;
    armature->getAnimation()->setFrameEventCallFunc(
        [&](Bone*, const std::string& name, int origin, int current) {
            seen.push_back(name + " " + std::to_string(origin) + " " + std::to_string(current));
        });
    armature->getAnimation()->play("m");
    armature->update(kTweenStep * 4.0f);
    armature->update(kTweenStep);
    EXPECT_EQ(seen, std::vector<std::string>{"hit 3 3"});
}

TEST_F(ArmatureTweenTest, AHiddenToShownSpanDoesNotMove) {
    twoKeyTrack();
    first->displayIndex = -1;
    EXPECT_FLOAT_EQ(xAfter(5.5f), 100.0f);
}

TEST_F(ArmatureTweenTest, ADelayOfAQuarterStartsTheLoopAtThreeQuarters) {
    addBoneRecord(rig.armature, "b", "");
    MovementData* movement = addMovementRecord(rig.animation, "m", 21);
    MovementBoneData* track = addTrackRecord(movement, "b", 0.25f);
    addKeyFrame(track, 0, 0.0f);
    addKeyFrame(track, 20, 100.0f);
    armature = Armature::create("tween");
    armature->getAnimation()->play("m");
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTween()->getCurrentFrame(), 0.75f * 21.0f);
}

// Keys at 0 (x 0), -5 (x 100) and 2 (x 5), in that order. The search stops
// at the pair holding the time (-5 to 2) or, once past the last key, at
// that key; so each pass raises every key's event once, and the bone moves
// from the pair's value to the last key's and holds it there.
TEST_F(ArmatureTweenTest, KeysThatRunBackwardsEndTheSearch) {
    MovementBoneData* track = twoKeyTrack();
    track->frameList.at(1)->frameIndex = -5;
    addKeyFrame(track, 2, 5.0f);
    for (FrameData* key : track->frameList) {
        key->eventName = "k" + std::to_string(key->frameIndex);
    }
    armature = Armature::create("tween");
    std::vector<std::string> events;
    armature->getAnimation()->setFrameEventCallFunc(
        [&](Bone*, const std::string& name, int, int) { events.push_back(name); });
    armature->getAnimation()->play("m");
    // Frame f of the 11-frame loop is key time f x 10 / 11.
    auto expectedX = [](int frame) {
        const float played = float(frame) * 10.0f / 11.0f;
        if (frame == 0 || played >= 3.0f) {
            return 5.0f;  // the last key holds to the end of the pass
        }
        if (played < 2.0f) {
            return 100.0f + (played + 5.0f) / 7.0f * (5.0f - 100.0f);  // from -5 towards 2
        }
        return 5.0f + (played - 2.0f) / -2.0f * (0.0f - 5.0f);  // just past the last key: from 2 towards 0
    };
    for (int update = 0; update < 22; ++update) {
        armature->update(kTweenStep);
        EXPECT_NEAR(armature->getBone("b")->getTweenFrame()->x, expectedX((update + 1) % 11), 1e-3f)
            << "update " << update;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"k0", "k-5", "k2", "k0", "k-5", "k2"}));
}

}  // namespace
}  // namespace test
}  // namespace larkstudio

/*
 * Checks sounds controlled through CDSoundSource handles, then the helpers that act on them:
 * modifiers that move gain, pan or pitch along a curve, the interpolator behind such curves, and
 * groups that pass mute and enabled on to their members. A handle locks one source of its group
 * until its last reference is released, so ownership decides which sources later starts can use.
 * Tests therefore obtain handles through `take` and release them by hand. Property checks mostly
 * need no rendering, as they read the handle or the OpenAL source directly.
 */
#include "lark/audio/ios/CDAudioInterruptTargetGroup.h"
#include "lark/audio/ios/CDFloatInterpolator.h"
#include "lark/audio/ios/CDPropertyModifiers.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/CDSoundSource.h"
#include "tests/audio/SoundTest.h"

namespace lark {
namespace test {
namespace {

class CDSoundSourceTest : public SoundTest {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        ASSERT_TRUE(engine->loadBuffer(
            0, tone("tone.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5})));
    }
    void TearDown() override {
        // Pooled handles are let go while their engine still exists, so they can return their
        // sources to it.
        drainPool();
        engine->release();
    }

    // A handle this test owns (the pool's reference is drained away).
    CDSoundSource* take(int group) {
        CDSoundSource* handle = engine->soundSourceForSound(0, group);
        if (handle != nullptr) {
            // The order matters: draining first would drop the pool's reference, the last one, and
            // leave a dangling pointer. The caller must release the handle, and gets null when the
            // group has no source left to lock.
            handle->retain();
            drainPool();
        }
        return handle;
    }

    CDSoundEngine* engine = nullptr;
};

// Group 0 has two sources, so two handles exhaust it and a third request gives null.
TEST_F(CDSoundSourceTest, HandlesLockTheirSourcesUntilReleased) {
    engine->defineSourceGroups(std::vector<int>{2, 30});
    CDSoundSource* first = take(0);
    CDSoundSource* second = take(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->sourceId(), second->sourceId());
    EXPECT_EQ(take(0), nullptr);
    // Locked sources are not handed to fire-and-forget starts either.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
    // Read before the release, after which the handle may no longer exist.
    const ALuint freed = second->sourceId();
    second->release();
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), freed);
    // The freed source is playing the sound started just above, but playing does not lock it, so a
    // new handle may still take it over. The other source is held by `first`.
    CDSoundSource* third = take(0);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->sourceId(), freed);
    first->release();
    third->release();
}

TEST_F(CDSoundSourceTest, AFreshHandleHasNeutralProperties) {
    CDSoundSource* handle = take(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.0f);
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    EXPECT_FALSE(handle->looping());
    EXPECT_EQ(handle->soundId(), 0);
    // Matches the one second of tone that SetUp loaded as sound 0.
    EXPECT_NEAR(handle->durationInSeconds(), 1.0f, 1e-4);
    handle->release();
}

// A paused handle counts as not playing, and stop and rewind still succeed from there. Once
// disabled, the handle refuses to play.
TEST_F(CDSoundSourceTest, HandlePlaysPausesAndStops) {
    CDSoundSource* handle = take(0);
    handle->setGain(0.5f);
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());
    const SoundStereoMix mix = loopback->renderSeconds(0.2);
    EXPECT_NEAR(frequencyOf(mix.left, kMixRate), 440.0, 3.0);
    EXPECT_TRUE(handle->pause());
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_TRUE(handle->stop());
    EXPECT_TRUE(handle->rewind());
    handle->setEnabled(false);
    EXPECT_FALSE(handle->play());
    handle->release();
}

// The handle keeps its own gain apart from the one in OpenAL. While muted, gain() reports the
// remembered value and the source stays at 0, so a gain set meanwhile is stored without being
// heard.
TEST_F(CDSoundSourceTest, MutedHandleRemembersItsGain) {
    CDSoundSource* handle = take(0);
    handle->setGain(0.6f);
    handle->setMute(true);
    EXPECT_FLOAT_EQ(handle->gain(), 0.6f);
    float actual = 1.0f;
    alGetSourcef(handle->sourceId(), AL_GAIN, &actual);
    EXPECT_FLOAT_EQ(actual, 0.0f);
    handle->setGain(0.2f);
    alGetSourcef(handle->sourceId(), AL_GAIN, &actual);
    EXPECT_FLOAT_EQ(actual, 0.0f);
    handle->setMute(false);
    EXPECT_FLOAT_EQ(handle->gain(), 0.2f);
    handle->release();
}

TEST_F(CDSoundSourceTest, FaderMovesTheGainAndStopsAtTheEnd) {
    CDSoundSource* handle = take(0);
    handle->play();
    {
        CDSoundSourceFader fader(handle, InterpolationType::LINEAR, 1.0f, 0.0f);
        fader.setStopTargetWhenComplete(true);
        // modify takes the position along the curve from 0 to 1: 1 + (0 - 1) * 0.25 = 0.75. Only
        // on reaching 1 does the stop flag act.
        fader.modify(0.25f);
        EXPECT_FLOAT_EQ(handle->gain(), 0.75f);
        EXPECT_TRUE(handle->isPlaying());
        fader.modify(1.0f);
        EXPECT_FLOAT_EQ(handle->gain(), 0.0f);
        EXPECT_FALSE(handle->isPlaying());
    }
    CDSoundSourcePanner panner(handle, InterpolationType::LINEAR, -1.0f, 1.0f);
    // -1 + 2 * 0.75 = 0.5 for the pan; the bender below gives 1 + 1 * 0.5 = 1.5.
    panner.modify(0.75f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.5f);
    CDSoundSourcePitchBender bender(handle, InterpolationType::LINEAR, 1.0f, 2.0f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.5f);
    handle->release();
}

TEST_F(CDSoundSourceTest, EngineFaderStopsEverySound) {
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // This modifier moves the engine's master gain instead of one source's, so it reaches sounds
    // started without a handle.
    CDSoundEngineFader fader(engine, InterpolationType::LINEAR, 1.0f, 0.0f);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->render(2048).left));
}

TEST_F(CDSoundSourceTest, HandleOutlivingItsEngineDoesNothing) {
    CDSoundSource* handle = take(0);
    engine->release();
    // Gives TearDown an engine to release, and shows that the old handle does not attach itself to
    // a new engine.
    engine = new CDSoundEngine();
    EXPECT_FALSE(handle->play());
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), -1.0f);
    handle->release();
}

// Linear positions are clamped: at 1.5 the curve from 2 to 4 gives 4, not 5. The S curve is t * t
// * (3 - 2t), so 0.25 gives 0.0625 * 2.5 = 0.15625 of the range. The rising exponential is 2^(10(t
// - 1)) - 0.001 and the falling one follows 2^(-10t), which is 0.5 at 0.1. Neither formula meets
// its end point within the tolerance of 1e-6, so the start at 0 and the end at 1 must be returned
// exactly. An unknown type gives 0.
TEST(CDFloatInterpolatorTest, CurvesMeetTheirPoints) {
    const struct Case {
        InterpolationType type;
        float start, end, t, expected;
    } cases[] = {
        {InterpolationType::LINEAR, 1.0f, 0.0f, 0.25f, 0.75f},
        {InterpolationType::LINEAR, 2.0f, 4.0f, 1.5f, 4.0f},
        {InterpolationType::S_CURVE, 0.0f, 10.0f, 0.5f, 5.0f},
        {InterpolationType::S_CURVE, 0.0f, 10.0f, 0.25f, 10.0f * 0.15625f},
        {InterpolationType::EXPONENTIAL, 2.0f, 6.0f, 0.0f, 2.0f},
        {InterpolationType::EXPONENTIAL, 0.0f, 1.0f, 0.5f, std::pow(2.0f, -5.0f) - 0.001f},
        {InterpolationType::EXPONENTIAL, 1.0f, 0.0f, 0.1f, 1.0f - (1.0f - std::pow(2.0f, -1.0f))},
        {InterpolationType::EXPONENTIAL, 1.0f, 0.0f, 1.0f, 0.0f},
        {static_cast<InterpolationType>(7), 1.0f, 3.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator interpolator(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6)
            << static_cast<int>(c.type) << " at " << c.t;
    }
}

// Records what the group passes on and starts in the normal state, unmuted and enabled.
class Switchable : public CDAudioInterruptProtocol {
public:
    bool mute() const override { return muted; }
    void setMute(bool m) override { muted = m; }
    bool enabled() const override { return on; }
    void setEnabled(bool e) override { on = e; }
    bool muted = false;
    bool on = true;
};

TEST(CDAudioInterruptTargetGroupTest, MembersFollowTheGroup) {
    // Members that are not reference counted must outlive the group.
    Switchable early;
    Switchable late;
    CDAudioInterruptTargetGroup group;
    group.addAudioInterruptTarget(&early);
    group.setMute(true);
    EXPECT_TRUE(early.muted);
    // Joining applies the group's current state at once, so a late member does not stay audible in
    // a muted group.
    group.addAudioInterruptTarget(&late);
    EXPECT_TRUE(late.muted);
    group.setEnabled(false);
    EXPECT_FALSE(early.on);
    EXPECT_FALSE(late.on);
    // Removal leaves the member as it was: `early` stays muted when the group is unmuted
    // afterwards.
    group.removeAudioInterruptTarget(&early);
    group.setMute(false);
    EXPECT_TRUE(early.muted);
    EXPECT_FALSE(late.muted);
}

}  // namespace
}  // namespace test
}  // namespace lark

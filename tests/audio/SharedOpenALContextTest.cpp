// Both audio engines in one process, mixed on one OpenAL context.
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <string>

#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/AudioEngineSessionHandler.h"
#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/SharedOpenALContext.h"
#include "lark/audio/ios/standin/SoundSession.h"
#include "tests/audio/AudioEngineFixture.h"
#include "tests/audio/ToneFiles.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using LarkSound::SimpleAudioEngine;

// Runs both engines side by side with tones of different pitch, 440 Hz from AudioEngine and 660 Hz
// from SimpleAudioEngine, so that the mix itself shows which engine is sounding.
class TwoEnginesTest : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        // The session is shared by the whole process, so state left by an earlier test is cleared
        // before an engine uses it.
        standin::SoundSession::shared()->reset();
        CDAudioManager::configure(AudioManagerMode::EFFECTS_AND_MUSIC);
        effectPath = toneFile(dir / "fx660.wav",
                              ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 660.0, 1.0, 0.5});
        musicPath = fixturePath("audio/tone440-mono.wav");
    }
    void TearDown() override {
        // The simple engine ends before the base fixture takes down what it set up, so that its
        // hold on the context does not reach the next test.
        SimpleAudioEngine::end();
        AudioEngineTest::TearDown();
    }

    // Starts the engine's looping 440 Hz tone.
    int playMusicTone() {
        const int id = AudioEngine::play2d(musicPath, true, 0.5f);
        // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(AudioEngine::NO_INSTANCE, id);
        EXPECT_TRUE(waitPlaying(id));
        return id;
    }
    // Starts the simple engine's looping 660 Hz effect.
    unsigned int playEffectTone() {
        const unsigned int id = SimpleAudioEngine::getInstance()->playEffect(effectPath.c_str(), true);
        EXPECT_LT(id, 0xFEEDBABu);
        return id;
    }

    struct Heard {
        bool tone440;
        bool tone660;
    };
    // Which of the two tones the next 0.2 s of the mix holds.
    Heard listen() {
        // Rendered and thrown away, so that ramps from a start, stop or volume change stay out of
        // the measurement.
        play(0.05);
        const StereoMix mix = play(0.2);
        const double p440 = powerAt(mix, 0, 0, mix.frames(), 440);
        const double p660 = powerAt(mix, 0, 0, mix.frames(), 660);
        // 550 Hz lies midway between the tones and should be empty, so it serves as the noise
        // reference: a tone counts as heard at over 100 times its power. In 0.2 s the three
        // frequencies complete 88, 132 and 110 whole cycles, so steady tones hardly leak into each
        // other. The small constant keeps rounding noise in a silent mix from counting as a tone.
        const double p550 = powerAt(mix, 0, 0, mix.frames(), 550) + 1e-9;
        return Heard{p440 > 100 * p550, p660 > 100 * p550};
    }

    TempDir dir{"two-engines"};
    std::string effectPath;
    std::string musicPath;
};

TEST_F(TwoEnginesTest, BothEnginesMixIntoOneContext) {
    // Already open before either tone starts, so the checks below can show that the second engine
    // joined this context instead of replacing it.
    ALCcontext* shared = SharedOpenALContext::context();
    ASSERT_NE(nullptr, shared);
    playMusicTone();
    playEffectTone();
    EXPECT_EQ(2, SharedOpenALContext::holders());
    EXPECT_EQ(shared, SharedOpenALContext::context());
    EXPECT_EQ(shared, alcGetCurrentContext());
    const Heard both = listen();
    EXPECT_TRUE(both.tone440);
    EXPECT_TRUE(both.tone660);
}

TEST_F(TwoEnginesTest, EndingTheSimpleEngineLeavesTheAudioEnginePlaying) {
    playMusicTone();
    playEffectTone();
    // Drops one of the two holds. The context must stay open and current, or the music would go
    // silent with the effects.
    SimpleAudioEngine::end();
    EXPECT_EQ(1, SharedOpenALContext::holders());
    EXPECT_EQ(SharedOpenALContext::context(), alcGetCurrentContext());
    const Heard heard = listen();
    EXPECT_TRUE(heard.tone440);
    EXPECT_FALSE(heard.tone660);

    // And it comes back beside it.
    playEffectTone();
    const Heard again = listen();
    EXPECT_TRUE(again.tone440);
    EXPECT_TRUE(again.tone660);
}

// The mirror of the test above: whichever engine ends first, the one left keeps the context alive.
TEST_F(TwoEnginesTest, EndingTheAudioEngineLeavesTheEffectsPlaying) {
    playMusicTone();
    playEffectTone();
    AudioEngine::end();
    EXPECT_EQ(1, SharedOpenALContext::holders());
    const Heard heard = listen();
    EXPECT_FALSE(heard.tone440);
    EXPECT_TRUE(heard.tone660);

    // A new audio engine joins the context the effects still play in.
    ASSERT_TRUE(AudioEngine::lazyInit());
    playMusicTone();
    const Heard again = listen();
    EXPECT_TRUE(again.tone440);
    EXPECT_TRUE(again.tone660);
}

// The last hold to go closes the context and the device and leaves no current context. TearDown
// then ends the simple engine again, so ending it twice must do no harm.
TEST_F(TwoEnginesTest, EndingBothClosesTheDevice) {
    playMusicTone();
    playEffectTone();
    AudioEngine::end();
    SimpleAudioEngine::end();
    EXPECT_EQ(0, SharedOpenALContext::holders());
    EXPECT_EQ(nullptr, SharedOpenALContext::context());
    EXPECT_EQ(nullptr, SharedOpenALContext::device());
    EXPECT_EQ(nullptr, alcGetCurrentContext());
}

TEST_F(TwoEnginesTest, AnInterruptionSilencesAndRestoresBothEngines) {
    playMusicTone();
    playEffectTone();
    // Built on the shared context, so clearing and restoring the current context affects both
    // engines at once. Both tones loop, so they must still be there afterwards without a new
    // start.
    experimental::AudioEngineSessionHandler handler(SharedOpenALContext::context());
    handler.interruptionBegan();
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    handler.interruptionEnded(true);
    EXPECT_EQ(SharedOpenALContext::context(), alcGetCurrentContext());
    const Heard heard = listen();
    EXPECT_TRUE(heard.tone440);
    EXPECT_TRUE(heard.tone660);
}

TEST_F(TwoEnginesTest, EffectsVolumeAndMuteLeaveTheAudioEngineAlone) {
    playMusicTone();
    playEffectTone();
    // Gives power rather than amplitude, so results go with the square of the gain.
    auto level = [this](double frequency) {
        play(0.05);
        const StereoMix mix = play(0.2);
        return powerAt(mix, 0, 0, mix.frames(), frequency);
    };
    const double tone440 = level(440);
    const double tone660 = level(660);
    SimpleAudioEngine::getInstance()->setEffectsVolume(0.5f);
    EXPECT_NEAR(1.0, level(440) / tone440, 0.05);
    // Volume 0.5 halves the amplitude and leaves 0.5 * 0.5 = 0.25 of the power, while the 440 Hz
    // tone keeps its level.
    EXPECT_NEAR(0.25, level(660) / tone660, 0.02);
    CDAudioManager::sharedManager()->setMute(true);
    EXPECT_NEAR(1.0, level(440) / tone440, 0.05);
    // A ten-thousandth of the power is a hundredth of the amplitude.
    EXPECT_LT(level(660), tone660 * 1e-4);
}

// One engine without the other opens and closes the device by itself.
TEST(SharedOpenALContextAlone, WithoutADeviceNothingIsHeld) {
    class NoDevice : public standin::SoundOutput {
        ALCdevice* openDevice() override { return nullptr; }
        std::vector<ALCint> contextAttributes(std::optional<int>) override { return {0}; }
    };
    standin::SoundOutput::setCurrent(std::make_shared<NoDevice>());
    // A failed acquire must not count as a hold; otherwise a later release pattern would never
    // reach zero.
    EXPECT_EQ(SharedOpenALContext::Result::NO_DEVICE, SharedOpenALContext::acquire(std::nullopt));
    EXPECT_EQ(0, SharedOpenALContext::holders());
    EXPECT_FALSE(AudioEngine::lazyInit());
    // Releasing more than was taken does nothing.
    SharedOpenALContext::release();
    // The count stays at 0 instead of going negative, which would make the next real hold look
    // like none.
    EXPECT_EQ(0, SharedOpenALContext::holders());
    standin::SoundOutput::setCurrent(nullptr);
}

}  // namespace
}  // namespace test
}  // namespace lark

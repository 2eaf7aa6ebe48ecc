/*
 * Plays sounds through a CDSoundEngine and checks them by their sound: each fixture test owns one
 * engine, and rendering the `loopback` output moves the mix forward and returns samples to
 * measure. The usual path is load a buffer under a sound id, start it in a source group, render,
 * then measure frequency, RMS or silence. Starts that fail answer with one of two ids, which the
 * tests keep apart: MUTED_SOUND_ID when the engine, group or sound cannot play, NO_SOURCE_ID when
 * no source could be had or started. Short renders between a change and its measurement let the
 * mixer's gain ramp pass.
 */
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/CDSoundSource.h"
#include "lark/audio/ios/SoundDataReader.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "tests/audio/SoundTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

class CDSoundEngineTest : public SoundTest {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        // A fatal check here skips the test body, so no test runs against an engine that failed to
        // open its output.
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override { engine->release(); }

    // Loads a 440 Hz mono tone (or the given one) as `soundId`.
    void load(int soundId, const ToneSpec& spec = ToneSpec()) {
        const std::string path = tone("tone" + std::to_string(soundId) + ".wav", spec);
        ASSERT_TRUE(engine->loadBuffer(soundId, path));
    }

    CDSoundEngine* engine = nullptr;
};

// The table starts with 64 entries, ids 0 to 63, which the growth test below builds on.
TEST_F(CDSoundEngineTest, GeneratesAtMostThirtyTwoSourcesInOneGroup) {
    EXPECT_EQ(engine->sourceTotal(), CD_MAX_SOURCES);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_EQ(engine->bufferTotal(), 64);
    EXPECT_TRUE(engine->getGainWorks());
}

// Id 64 is the first one outside the initial table, so one step gives 64 + 16 = 80. Id 100 needs
// two more steps, as 96 entries would end at id 99, hence 112. The refused ids, one negative and
// one huge, must leave the size as it was.
TEST_F(CDSoundEngineTest, BufferTableGrowsInStepsOfSixteen) {
    const std::vector<unsigned char> pcm(4410 * 2, 0);
    EXPECT_TRUE(engine->loadBufferFromData(64, pcm.data(), AL_FORMAT_MONO16, 8820, 44100));
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_TRUE(engine->loadBufferFromData(100, pcm.data(), AL_FORMAT_MONO16, 8820, 44100));
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_FALSE(engine->loadBufferFromData(-1, pcm.data(), AL_FORMAT_MONO16, 8820, 44100));
    // An id beyond any sensible table is refused, not allocated.
    EXPECT_FALSE(engine->loadBufferFromData(0x7FFFFFFF, pcm.data(), AL_FORMAT_MONO16, 8820, 44100));
    EXPECT_EQ(engine->bufferTotal(), 112);
}

// The entry lies inside the table but holds no sound, so a later start answers MUTED_SOUND_ID
// rather than NO_SOURCE_ID.
TEST_F(CDSoundEngineTest, NoDataMarksTheEntryFailed) {
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, AL_FORMAT_MONO16, 0, 44100));
    EXPECT_FALSE(engine->validateBufferId(3));
    EXPECT_EQ(engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
}

// Duration is bytes / (rate * channels * bytes per sample). For 176400 bytes at 44100 Hz, stereo
// 16-bit uses 4 bytes a frame and gives 176400 / 176400 = 1 s, while mono 8-bit uses 1 byte and
// gives 4 s.
TEST_F(CDSoundEngineTest, DurationFollowsTheFormat) {
    const std::vector<unsigned char> pcm(176400, 0);
    struct Case {
        ALenum format;
        float seconds;
    } cases[] = {{AL_FORMAT_STEREO16, 1.0f},
                 {AL_FORMAT_MONO16, 2.0f},
                 {AL_FORMAT_STEREO8, 2.0f},
                 {AL_FORMAT_MONO8, 4.0f}};
    // Loading again under id 1 replaces the previous sound, so the queries must follow the latest
    // load.
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->loadBufferFromData(1, pcm.data(), c.format, 176400, 44100));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), c.seconds) << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(1), 176400);
        EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    }
    // Three ways to have no sound: an empty entry inside the table, an id past its end and a
    // negative id. The answer is -1 rather than 0, which could pass for an empty sound.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(500), -1);
    EXPECT_EQ(engine->bufferFrequencyInHertz(-4), -1);
}

TEST_F(CDSoundEngineTest, ToneSoundsAtItsFrequencyAndGainScalesIt) {
    load(0, ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const ALuint full = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_NE(full, MUTED_SOUND_ID);
    ASSERT_NE(full, NO_SOURCE_ID);
    const SoundStereoMix loud = loopback->renderSeconds(0.25);
    EXPECT_NEAR(frequencyOf(loud.left, kMixRate), 440.0, 2.0);
    // Without this stop the first sound would still be playing under the second and raise its
    // level, spoiling the ratio.
    engine->stopSound(full);

    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 0.5f, false), NO_SOURCE_ID);
    const SoundStereoMix soft = loopback->renderSeconds(0.25);
    // Gain scales amplitude linearly, and RMS follows amplitude, so half the gain gives half the
    // RMS.
    EXPECT_NEAR(rmsOf(soft.left) / rmsOf(loud.left), 0.5, 0.02);
}

// The third argument of playSound is the pitch, a factor on playback speed: 440 Hz * 2 = 880 Hz.
TEST_F(CDSoundEngineTest, PitchTwoDoublesTheFrequency) {
    load(0);
    ASSERT_NE(engine->playSound(0, 0, 2.0f, 0.0f, 1.0f, true), NO_SOURCE_ID);
    EXPECT_NEAR(frequencyOf(loopback->renderSeconds(0.2).left, kMixRate), 880.0, 4.0);
}

// The fourth argument is the pan, from -1 (left) to 1 (right). The louder side must have more than
// twice the RMS of the other, which is over four times its power.
TEST_F(CDSoundEngineTest, PanMovesEnergyBetweenChannels) {
    load(0, ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const struct {
        float pan;
        bool leftLouder;
    } cases[] = {{-1.0f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        const ALuint id = engine->playSound(0, 0, 1.0f, c.pan, 1.0f, true);
        loopback->renderSeconds(0.05);  // past the mixer's fade-in
        const SoundStereoMix mix = loopback->renderSeconds(0.1);
        const double left = rmsOf(mix.left);
        const double right = rmsOf(mix.right);
        if (c.leftLouder) {
            EXPECT_GT(left, 2.0 * right) << "pan " << c.pan;
        } else {
            EXPECT_GT(right, 2.0 * left) << "pan " << c.pan;
        }
        // Ends this pan's sound so that the next case is measured alone.
        engine->stopSound(id);
    }
}

TEST_F(CDSoundEngineTest, PauseLeavesASilentGapAndResumeContinues) {
    load(0, ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_GT(rmsOf(loopback->renderSeconds(0.1).left), 0.2);
    engine->pauseSound(id);
    loopback->render(1024);  // the mixer's fade-out
    EXPECT_TRUE(isSilent(loopback->renderSeconds(0.2).left));
    engine->resumeSound(id);
    // Dropped for the same reason as after the pause: the ramp back to full level would blur the
    // zero crossings that frequencyOf counts.
    loopback->render(1024);
    const SoundStereoMix resumed = loopback->renderSeconds(0.1);
    EXPECT_NEAR(frequencyOf(resumed.left, kMixRate), 440.0, 3.0);
}

TEST_F(CDSoundEngineTest, StopIsSilentFromTheNextBuffer) {
    load(0, ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    loopback->render(2048);
    engine->stopSound(id);
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->render(4096).left));
}

// Group 0 gets two sources and group 1 the other thirty. Nothing is rendered between the starts,
// so no sound can run out and free its source by itself.
TEST_F(CDSoundEngineTest, InterruptibleGroupReusesItsNextSourceNonInterruptibleRefuses) {
    load(0, ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 2.0, 0.1});
    engine->defineSourceGroups(std::vector<int>{2, 30});
    ASSERT_EQ(engine->sourceGroupTotal(), 2);
    const ALuint first = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    const ALuint second = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_NE(first, second);
    // Cyclic: the third start takes the first source again.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), first);

    // Both sources of the group are busy now, and the group may no longer cut one off, so a start
    // is refused until a source is stopped.
    engine->setSourceGroupNonInterruptible(0, true);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
    engine->stopSound(second);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), second);
    // A group that does not exist has no source to offer, so this is NO_SOURCE_ID too.
    EXPECT_EQ(engine->playSound(0, 7, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
}

// Passing true to setSourceGroupEnabled blocks the group and false opens it, and
// sourceGroupEnabled reports that same flag. The second start checks that a refused one does not
// lift the block.
TEST_F(CDSoundEngineTest, BlockedGroupAnswersMutedUntilUnblocked) {
    load(0);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
}

TEST_F(CDSoundEngineTest, GainSetWhileMutedIsTheOneRestored) {
    load(0);
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    loopback->render(1024);
    // The reference level, taken before the master gain is touched, against which the restored 0.3
    // is compared.
    const double full = rmsOf(loopback->render(4096).left);
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->render(2048).left));
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    // Set while muted, this must stay unheard yet replace the remembered 0.8, so unmuting brings
    // back 0.3.
    engine->setMasterGain(0.3f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    loopback->render(1024);
    EXPECT_NEAR(rmsOf(loopback->render(4096).left) / full, 0.3, 0.02);
    // The master gain is the engine's own: the shared listener stays whole.
    float listener = 0.0f;
    // Other audio code may play in the same context, and a change of listener gain would change
    // its level as well.
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 1.0f);
}

// Disabling acts on both sides: the looping sound already playing falls silent, and new starts are
// turned away.
TEST_F(CDSoundEngineTest, DisabledEngineStopsAndAnswersMuted) {
    load(0);
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine->setEnabled(false);
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->render(2048).left));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
}

TEST_F(CDSoundEngineTest, UnknownIdsAreRefusedWithoutHarm) {
    LogCapture log;
    EXPECT_EQ(engine->playSound(9999, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
    EXPECT_EQ(engine->playSound(-5, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
    engine->stopSound(123456);
    engine->pauseSound(MUTED_SOUND_ID);
    engine->resumeSound(NO_SOURCE_ID);
    EXPECT_TRUE(log.contains("stopSound: 123456 is not a source of this engine"));
    // The ids playSound returns on failure may be handed straight back to the controls: pausing
    // MUTED_SOUND_ID logs nothing, while an unknown id like 123456 is reported.
    EXPECT_FALSE(log.contains("pauseSound"));
    EXPECT_FALSE(engine->sourceGroupEnabled(42));
    EXPECT_TRUE(log.contains("sourceGroupEnabled: no source group 42"));
    EXPECT_FALSE(engine->unloadBuffer(64000));
}

TEST_F(CDSoundEngineTest, UnloadDetachesTheBufferFromItsSources) {
    load(0);
    const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_TRUE(engine->unloadBuffer(0));
    // Starts at -1 so that the 0 expected below must come from OpenAL. OpenAL refuses to delete a
    // buffer still attached to a source, which is why unloading has to detach it first.
    ALint buffer = -1;
    alGetSourcei(id, AL_BUFFER, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
}

TEST_F(CDSoundEngineTest, FailedStartWithoutContextPostsBadContext) {
    load(0);
    int posted = 0;
    auto* center = standin::NotificationCenter::getDefault();
    center->addObserver(this, kCDN_BadAlContext, [&](const standin::Notification&) { ++posted; });
    // Kept so that it can be made current again before TearDown releases the engine, which needs
    // it to clean up its OpenAL objects.
    ALCcontext* context = alcGetCurrentContext();
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
    alcMakeContextCurrent(context);
    // The observer captures the local `posted` by reference, so it must be gone before this test
    // returns.
    center->removeObserver(this);
    EXPECT_EQ(posted, 1);
}

// Uses no fixture, because CDSoundEngineTest demands a working engine in SetUp. The output without
// a device must be installed before the engine is constructed.
TEST(CDSoundEngineNoDevice, WithoutADeviceNothingPlays) {
    class NoDevice : public standin::SoundOutput {
    public:
        ALCdevice* openDevice() override { return nullptr; }
        std::vector<ALCint> contextAttributes(std::optional<int>) override { return {0}; }
    };
    standin::SoundOutput::setCurrent(std::make_shared<NoDevice>());
    LogCapture log;
    auto* engine = new CDSoundEngine();
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), MUTED_SOUND_ID);
    // Two valid frames of 16-bit mono, so the load can fail here for lack of a device and not for
    // bad data.
    const unsigned char pcm[4] = {};
    EXPECT_FALSE(engine->loadBufferFromData(0, pcm, AL_FORMAT_MONO16, 4, 44100));
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    EXPECT_TRUE(log.contains("no audio device could be opened"));
    engine->release();
    standin::SoundOutput::setCurrent(nullptr);
}

}  // namespace
}  // namespace test
}  // namespace lark

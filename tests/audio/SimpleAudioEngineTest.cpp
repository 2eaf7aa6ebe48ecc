/*
 * Plays tone files written to a temporary directory through the LarkSound::SimpleAudioEngine
 * singleton, and in the last test through lark::SimpleAudioEngine, then judges the outcome from
 * outside. Effects are followed by the ids playEffect returns, which are looked up as OpenAL
 * sources, and by the sound rendered from the loopback device. Time moves only when a test
 * renders, so a tone cannot run out between two checks. The value 0xFEEDBAB is what playEffect
 * returns when it starts nothing, so an id below it counts as a started effect. The engine is a
 * singleton: it is fetched again after each teardown.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>

#include "lark/audio/AudioEnginesEnd.h"
#include "lark/audio/SimpleAudioEngine.h"
#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/SimpleAudioEngine.h"
#include "tests/audio/SoundTest.h"

namespace lark {
namespace test {
namespace {

using LarkSound::SimpleAudioEngine;

class SimpleAudioEngineTest : public SoundTest {
protected:
    void SetUp() override {
        // The session is shared by the tests, so it is reset before the manager is configured and
        // the engine first asked for.
        standin::SoundSession::shared()->reset();
        CDAudioManager::configure(AudioManagerMode::EFFECTS_AND_MUSIC);
        engine = SimpleAudioEngine::getInstance();
    }
    void TearDown() override { SimpleAudioEngine::end(); }

    // Asks OpenAL rather than the engine. State starts at 0, which is not AL_PLAYING, so an id
    // OpenAL rejects, leaving state unwritten, reads as not playing.
    bool sourcePlaying(unsigned int id) {
        ALint state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    SimpleAudioEngine* engine = nullptr;
};

// Values beyond either end are held at that end: 1.7 is kept as 1 and -3 as 0. NaN compares false
// with everything, so it needs a case of its own; it is kept as 1.
TEST_F(SimpleAudioEngineTest, VolumesAreHeldWithinZeroAndOne) {
    const struct Case {
        float given;
        float kept;
    } cases[] = {{1.7f, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 1.0f}};
    for (const Case& c : cases) {
        engine->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), c.kept) << c.given;
        engine->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(engine->getEffectsVolume(), c.kept) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, MissingFileAnswersTheMutedMarker) {
    EXPECT_EQ(engine->playEffect((dir / "missing.wav").c_str()), 0xFEEDBABu);
    EXPECT_EQ(engine->playEffect(nullptr), 0xFEEDBABu);
}

TEST_F(SimpleAudioEngineTest, TwoPlaysOfOneFileLoadItOnceOnTwoSources) {
    const std::string path =
        tone("fx.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const unsigned int first = engine->playEffect(path.c_str());
    // Gone from the disk: the second play needs the kept buffer.
    std::remove(path.c_str());
    const unsigned int second = engine->playEffect(path.c_str(), true, 1.0f, 0.0f, 0.5f);
    EXPECT_NE(first, 0xFEEDBABu);
    EXPECT_NE(second, 0xFEEDBABu);
    EXPECT_NE(first, second);
    EXPECT_TRUE(sourcePlaying(first));
    EXPECT_TRUE(sourcePlaying(second));
    // Both sources carry the same 440 Hz tone, so their sum is still 440 Hz. The 0.2 seconds
    // rendered leave the one-second tone unfinished, so the first source stops below because of
    // stopEffect and not by running out.
    EXPECT_NEAR(frequencyOf(loopback->renderSeconds(0.2).left, kMixRate), 440.0, 3.0);

    engine->stopEffect(first);
    EXPECT_FALSE(sourcePlaying(first));
    EXPECT_TRUE(sourcePlaying(second));
    // Unloading ends the source still looping on the buffer. With the file gone too, the play that
    // follows has nothing to load and returns the marker.
    engine->unloadEffect(path.c_str());
    EXPECT_FALSE(sourcePlaying(second));
    EXPECT_EQ(engine->playEffect(path.c_str()), 0xFEEDBABu);
}

TEST_F(SimpleAudioEngineTest, PreloadedEffectPlaysWithoutItsFile) {
    const std::string path =
        tone("pre.ogg", ToneSpec{SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 440.0, 0.5, 0.5});
    engine->preloadEffect(path.c_str());
    // The file goes before the first play, so a started effect proves that preloading alone kept
    // the sound.
    std::remove(path.c_str());
    EXPECT_LT(engine->playEffect(path.c_str()), 0xFEEDBABu);
}

TEST_F(SimpleAudioEngineTest, BackgroundPausesEverythingAndReturningResumesOnlyWhatWasPaused) {
    const std::string fx =
        tone("fx.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 2.0, 0.5});
    engine->playBackgroundMusic(
        tone("music.ogg", ToneSpec{SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 440.0, 2.0, 0.5}).c_str(),
        true);
    const unsigned int playing = engine->playEffect(fx.c_str());
    const unsigned int stopped = engine->playEffect(fx.c_str());
    // Stopped before the pause, this effect must stay stopped when everything is resumed.
    engine->stopEffect(stopped);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());

    // What the application shell does on entering the background and back.
    engine->pauseBackgroundMusic();
    engine->pauseAllEffects();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_FALSE(sourcePlaying(playing));
    // These 1024 frames, about 23 ms, are thrown away so that any tail of the paused sounds is not
    // measured as part of the silence.
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->renderSeconds(0.2).left));
    engine->resumeBackgroundMusic();
    engine->resumeAllEffects();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(sourcePlaying(playing));
    EXPECT_FALSE(sourcePlaying(stopped));
}

// None of these ids came from a play. Returning from the calls is the whole expectation.
TEST_F(SimpleAudioEngineTest, MarkerIdsAreHarmless) {
    engine->stopEffect(0xFEEDBAB);
    engine->pauseEffect(0xFEEDFAC);
    engine->resumeEffect(0xFEEDBAB);
    engine->stopEffect(0);
    SUCCEED();
}

TEST_F(SimpleAudioEngineTest, EndTearsEverythingDownAndTheNextUseStartsAfresh) {
    const std::string fx = tone("fx.wav");
    EXPECT_LT(engine->playEffect(fx.c_str()), 0xFEEDBABu);
    SimpleAudioEngine::end();
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    engine = SimpleAudioEngine::getInstance();
    EXPECT_LT(engine->playEffect(fx.c_str()), 0xFEEDBABu);
    EXPECT_NEAR(frequencyOf(loopback->renderSeconds(0.2).left, kMixRate), 440.0, 3.0);
}

TEST_F(SimpleAudioEngineTest, MusicPlayingWhenTheDirectorGoesEndsBeforeItsScheduler) {
    // Music, stopped music and effects, at the end and at a restart: the
    // engines end among the director's engine end steps, while the
    // scheduler their players watch on still exists.
    const std::string music =
        tone("music.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 1.0, 0.5});
    const std::string fx = tone("fx.wav");
    const struct Case {
        const char* name;
        bool stopMusic;
        bool restart;
    } cases[] = {{"playing, end", false, false},
                 {"stopped, end", true, false},
                 {"playing, restart", false, true},
                 {"stopped, restart", true, true}};
    for (const Case& c : cases) {
        engine = SimpleAudioEngine::getInstance();
        engine->playBackgroundMusic(music.c_str(), true);
        EXPECT_LT(engine->playEffect(fx.c_str(), true), 0xFEEDBABu) << c.name;
        // One scheduler frame passes with the music playing before it is stopped or the director
        // goes.
        runFrame();
        if (c.stopMusic) {
            engine->stopBackgroundMusic();
        }
        Director* director = Director::getInstance();
        EXPECT_THAT(director->getEngineEndSteps().names(), ::testing::Contains(AudioEnginesEnd::kStepName))
            << c.name;
        if (c.restart) {
            director->restart();
        } else {
            director->end();
        }
        // The director gets one pass of its main loop after the request before the manager is
        // expected to be gone.
        director->mainLoop();
        EXPECT_EQ(CDAudioManager::existingManager(), nullptr) << c.name;
    }
    // The last case left no engine behind, so a new one is made for TearDown to end.
    engine = SimpleAudioEngine::getInstance();
}

TEST_F(SimpleAudioEngineTest, PlatformEngineMutesAndDisablesThroughTheManager) {
    lark::SimpleAudioEngine* platform = lark::SimpleAudioEngine::sharedEngine();
    platform->setMute(true);
    EXPECT_TRUE(CDAudioManager::existingManager()->mute());
    // Unmuted again before disabling, so the marker below can be put down to setEnabled alone. The
    // file does exist: tone() writes it while the arguments are evaluated.
    platform->setMute(false);
    platform->setEnabled(false);
    EXPECT_EQ(platform->playEffect(tone("fx.wav"), false), 0xFEEDBABu);
    platform->setEnabled(true);
    CDSoundSource* handle = platform->soundSourceForFile(dir / "fx.wav");
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(platform->soundSourceForFile(dir / "missing.wav"), nullptr);
    // Drained before TearDown ends the engine, so nothing autoreleased here outlives it.
    drainPool();
}

}  // namespace
}  // namespace test
}  // namespace lark

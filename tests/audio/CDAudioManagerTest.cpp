#include <AL/alc.h>

#include <filesystem>

#include "lark/audio/ios/CDAudioManager.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/CDUtilities.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "tests/audio/SoundTest.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {
namespace {

using standin::SoundSession;

// A tone of a whole number of cycles: its loop joins without a step.
ToneSpec musicTone(double seconds = 0.5) {
    // At 440 Hz the default half second holds 220 cycles and 2.0 seconds hold 880. A length such
    // as 0.501 would end inside a cycle and put a step at the loop's join.
    return ToneSpec{SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 440.0, seconds, 0.5};
}

// Manager and session are singletons, so what one test leaves in them would be seen by the next.
// The session is therefore reset on both sides of a test and the manager is ended after it.
class CDAudioManagerTest : public SoundTest {
protected:
    void SetUp() override { SoundSession::shared()->reset(); }
    void TearDown() override {
        // The manager ends before the session is reset, so that nothing it does to the session
        // while ending is left for the next test.
        CDAudioManager::end();
        SoundSession::shared()->reset();
    }

    // The mode is configured first because sharedManager() creates the manager when there is none.
    // A session state that should influence the start, such as other audio playing, has to be set
    // before this call.
    CDAudioManager* start(AudioManagerMode mode) {
        CDAudioManager::configure(mode);
        return CDAudioManager::sharedManager();
    }
    // Reads the position from the player beneath the music source, in seconds, so tests can
    // compare it with the time they rendered.
    double musicTime(CDAudioManager* manager) {
        return manager->backgroundMusic()->audioSourcePlayer()->currentTime();
    }
};

// One manager is taken through the modes in turn, so the table also checks that a mode leaves
// nothing of the one before it. The same "unless other audio" mode appears twice and gives music
// or no music by the session's state alone. The last row casts 9, which is outside the named
// modes, and expects the effects-only result.
TEST_F(CDAudioManagerTest, ModePicksTheCategoryAndWhetherMusicPlays) {
    const struct Case {
        AudioManagerMode mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {AudioManagerMode::EFFECTS_ONLY, false, "AVAudioSessionCategoryAmbient", false},
        {AudioManagerMode::EFFECTS_AND_MUSIC, true, "AVAudioSessionCategorySoloAmbient", true},
        {AudioManagerMode::EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO, false, "AVAudioSessionCategorySoloAmbient",
         true},
        {AudioManagerMode::EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO, true, "AVAudioSessionCategoryAmbient",
         false},
        {AudioManagerMode::MEDIA_PLAYBACK, true, "AVAudioSessionCategoryPlayback", true},
        {AudioManagerMode::PLAY_AND_RECORD, false, "AVAudioSessionCategoryPlayAndRecord", true},
        {static_cast<AudioManagerMode>(9), true, "AVAudioSessionCategoryAmbient", false},
    };
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_ONLY);
    for (const Case& c : cases) {
        // Has to come before setMode(), which is where the manager weighs other audio against the
        // mode.
        SoundSession::shared()->setOtherAudioIsPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(SoundSession::shared()->category(), c.category) << static_cast<int>(c.mode);
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music) << static_cast<int>(c.mode);
    }
}

TEST_F(CDAudioManagerTest, FirstUseMakesTheManagerOnceAndAnnouncesIt) {
    int announced = 0;
    // The observer is registered under this and writes to a local variable, so it must be removed
    // before the test returns. The checks in between are EXPECT, not ASSERT, so that a failure
    // still reaches the removal.
    standin::NotificationCenter::getDefault()->addObserver(
        this, kCDN_AudioManagerInitialised, [&](const standin::Notification&) { ++announced; });
    // Holds only because the TearDown of an earlier test in the same process ended its manager.
    EXPECT_EQ(CDAudioManager::sharedManagerState(), AudioManagerState::NOT_INITIALISED);
    CDAudioManager* manager = CDAudioManager::sharedManager();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), AudioManagerState::INITIALISED);
    // The second call returns the same object, and the count of one below shows that it announced
    // nothing again.
    EXPECT_EQ(CDAudioManager::sharedManager(), manager);
    EXPECT_EQ(announced, 1);
    EXPECT_NE(manager->soundEngine(), nullptr);
    EXPECT_TRUE(manager->backgroundMusic()->backgroundMusic());
    // Channel 0 is the background music and channel 1 an ordinary source; an index past those two
    // gives null instead of a source.
    EXPECT_EQ(manager->audioSourceForChannel(0), manager->backgroundMusic());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    standin::NotificationCenter::getDefault()->removeObserver(this);
}

TEST_F(CDAudioManagerTest, AsynchronousCreationAnnouncesOnTheMainThread) {
    int announced = 0;
    standin::NotificationCenter::getDefault()->addObserver(
        this, kCDN_AudioManagerInitialised, [&](const standin::Notification&) { ++announced; });
    CDAudioManager::initAsynchronously(AudioManagerMode::EFFECTS_AND_MUSIC);
    // Waits for at most 300 frames of 5 ms, about 1.5 seconds, and leaves as soon as the
    // announcement arrives. The counter is a plain int, so the test relies on the observer running
    // inside runFrame() on this thread.
    for (int frame = 0; frame < 300 && announced == 0; ++frame) {
        runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), AudioManagerState::INITIALISED);
    EXPECT_EQ(CDAudioManager::existingManager()->mode(), AudioManagerMode::EFFECTS_AND_MUSIC);
    standin::NotificationCenter::getDefault()->removeObserver(this);
}

TEST_F(CDAudioManagerTest, OtherAudioKeepsMusicLoadedButSilent) {
    // Set before start(), since the mode is weighed against other audio when the manager takes it
    // up.
    SoundSession::shared()->setOtherAudioIsPlaying(true);
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC_UNLESS_OTHER_AUDIO);
    manager->playBackgroundMusic(tone("music.ogg", musicTone()), true);
    // The file is still loaded, so the refusal concerns only playing it.
    EXPECT_EQ(manager->backgroundMusic()->state(), LongAudioState::LOADED);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // A pause followed by a resume must not become a way round the refusal: music that never
    // played has nothing to resume.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(isSilent(loopback->renderSeconds(0.1).left));
}

TEST_F(CDAudioManagerTest, LoopFlagSetsTheLoopCount) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    const std::string music = tone("music.ogg", musicTone());
    manager->playBackgroundMusic(music, true);
    // A count of -1 repeats without end, and 0 plays the file once with no repeat.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    // The same file is asked for again, so the count has to change even where the manager already
    // has that file loaded.
    manager->playBackgroundMusic(music, false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
}

TEST_F(CDAudioManagerTest, MusicPlaysItsToneAndTheSameFileAgainRestartsIt) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    const std::string music = tone("music.ogg", musicTone(2.0));
    manager->playBackgroundMusic(music, false);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // Rendering 0.3 seconds is what moves the music on; the position is then expected near 0.3,
    // whatever time the test itself took.
    const SoundStereoMix mix = loopback->renderSeconds(0.3);
    EXPECT_NEAR(frequencyOf(mix.left, kMixRate), 440.0, 3.0);
    EXPECT_NEAR(musicTime(manager), 0.3, 0.05);
    // Asking for the playing file again must start it over: the position falls from about 0.3 to 0
    // and the music keeps playing.
    manager->playBackgroundMusic(music, false);
    EXPECT_NEAR(musicTime(manager), 0.0, 0.01);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, PauseThenResumeContinuesStopThenResumeDoesNothing) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    manager->playBackgroundMusic(tone("music.ogg", musicTone(2.0)), false);
    loopback->renderSeconds(0.25);
    manager->pauseBackgroundMusic();
    const double pausedAt = musicTime(manager);
    // These frames are thrown away, so that a tail the mixer may still fade out after the pause
    // does not count against the silence checked next.
    loopback->render(1024);
    EXPECT_TRUE(isSilent(loopback->renderSeconds(0.3).left));
    // The 0.3 seconds rendered while paused must not move the position, hence the much tighter
    // tolerance than in the checks on playing music.
    EXPECT_NEAR(musicTime(manager), pausedAt, 1e-6);
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    loopback->renderSeconds(0.2);
    // Paused near 0.25, the music should now stand near 0.45. A resume that started over would
    // give about 0.2 and fail.
    EXPECT_NEAR(musicTime(manager), pausedAt + 0.2, 0.05);

    // Unlike a pause, a stop leaves nothing for resume to continue.
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, LoopingMusicWrapsWithoutAGap) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    // The 0.2 second tone is 8820 frames and 88 whole cycles, so the second rendered below crosses
    // its join about five times.
    manager->playBackgroundMusic(
        tone("loop.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 0.2, 0.5}), true);
    loopback->render(2048);  // the mixer's fade-in
    const SoundStereoMix firstPass = loopback->render(4096);
    const SoundStereoMix acrossWraps = loopback->renderSeconds(1.0);
    // Gives the manager a frame in which to notice an end of playback; a looping source must not
    // be taken for a finished one.
    runFrame();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // A bad join shows as a jump between neighbouring samples. Comparing with the first pass, not
    // with a fixed number, keeps the check independent of the mixer's gain.
    EXPECT_LE(largestStep(acrossWraps.left), largestStep(firstPass.left) * 1.05);
    // No silent stretch: every 10 ms carries the tone.
    for (size_t start = 0; start + 441 <= acrossWraps.left.size(); start += 441) {
        // A 10 ms window holds a little over four cycles of 440 Hz, enough for a steady level, yet
        // is short enough for a small gap to pull it below half.
        const std::vector<float> window(acrossWraps.left.begin() + start,
                                        acrossWraps.left.begin() + start + 441);
        EXPECT_GT(rmsOf(window), 0.5 * rmsOf(firstPass.left)) << "at frame " << start;
    }
}

TEST_F(CDAudioManagerTest, FinishedMusicCallsTheCompletionListenerOnTheMainThread) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    int finished = 0;
    manager->setBackgroundMusicCompletionListener([&] { ++finished; });
    manager->playBackgroundMusic(tone("short.ogg", musicTone(0.2)), false);
    // Nothing has been rendered yet, so a listener called here would have been called for the
    // start and not for the end.
    runFrame();
    EXPECT_EQ(finished, 0);
    // The 0.3 seconds outlast the 0.2 second file, so the source runs dry without being stopped by
    // a call.
    loopback->renderSeconds(0.3);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    runFrame();
    // The second frame shows that the listener is told once for one ending, not again in later
    // frames.
    runFrame();
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(musicTime(manager), 0.0, 1e-6);
}

TEST_F(CDAudioManagerTest, UnreadableMusicLeavesAPlayerThatDoesNothing) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    // The first four bytes are those of an Ogg page and the rest is filler, so the file looks
    // right at its start and fails once it is parsed.
    writeFile(dir / "broken.ogg", std::string("OggS") + std::string(100, '\x02'));
    manager->playBackgroundMusic(dir / "broken.ogg", true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // These calls reach a player with no sound behind it. They must return quietly and must not
    // make the music count as playing.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    manager->rewindBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->playBackgroundMusic(dir / "missing.ogg", true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, MuteSilencesEffectsAndMusicAndKeepsMusicFromStarting) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_TRUE(manager->backgroundMusic()->mute());
    // Music asked for while muted does not start at all, as opposed to playing at zero volume, so
    // it has to be asked for again after the mute is lifted.
    manager->playBackgroundMusic(tone("music.ogg", musicTone()), true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    // tone() has already written this file into dir, so the path is enough here.
    manager->playBackgroundMusic(dir / "music.ogg", true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, DisablingMusicRewindsItSilently) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    manager->playBackgroundMusic(tone("music.ogg", musicTone(2.0)), true);
    loopback->renderSeconds(0.2);
    // Disabling does more than pause: the position goes from about 0.2 back to 0.
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_NEAR(musicTime(manager), 0.0, 1e-6);
    EXPECT_FALSE(manager->soundEngine()->enabled());
}

TEST_F(CDAudioManagerTest, InterruptionGivesUpTheContextAndItsEndRestoresIt) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    ALCcontext* context = manager->soundEngine()->openALContext();
    SoundSession::shared()->beginInterruption();
    // A second begin without an end between them must change nothing, which is why the journal
    // below holds a single "setActive NO".
    SoundSession::shared()->beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Makes the session refuse the next activation once. The manager has to try again, which gives
    // the two "setActive YES" entries at the end of the journal.
    SoundSession::shared()->failActivations(1);
    SoundSession::shared()->endInterruption();
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(SoundSession::shared()->active());
    const std::vector<std::string> expected = {"setCategory AVAudioSessionCategorySoloAmbient",
                                               "setActive NO", "setActive YES", "setActive YES"};
    // Comparing the whole journal checks the order of the calls as well as their number, so an
    // extra activation or category change fails too.
    EXPECT_EQ(SoundSession::shared()->journal(), expected);
}

TEST_F(CDAudioManagerTest, AFailedStartDuringAnInterruptionBringsTheContextBack) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    runFrame();  // the manager listens from the main thread
    CDSoundEngine* engine = manager->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, tone("fx.wav")));
    SoundSession::shared()->beginInterruption();
    // The context is still given up, so this start fails, and the failure itself is what brings
    // the context back. The same call two lines on then succeeds although the interruption was
    // never reported as ended.
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), NO_SOURCE_ID);
}

TEST_F(CDAudioManagerTest, ResigningPausesPlayingChannelsAndReturningResumesThem) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    // With true the manager follows the application's notifications itself, so this test only
    // posts them. The next test passes false and calls the manager's methods directly.
    manager->setResignBehavior(ResignBehavior::PAUSE_AND_RESUME, true);
    manager->playBackgroundMusic(tone("music.ogg", musicTone(2.0)), true);
    loopback->renderSeconds(0.2);
    auto* center = standin::NotificationCenter::getDefault();
    center->postNotificationName("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // The system's pause is recorded apart from one asked for by the game, together with its
    // position, so that returning resumes just what the system paused.
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused());
    EXPECT_NEAR(manager->backgroundMusic()->systemPauseLocation(), 0.2, 0.05);
    // The category drops to ambient while the application is inactive and returns to that of the
    // mode afterwards.
    EXPECT_EQ(SoundSession::shared()->category(), "AVAudioSessionCategoryAmbient");
    center->postNotificationName("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(manager->backgroundMusic()->systemPaused());
    EXPECT_EQ(SoundSession::shared()->category(), "AVAudioSessionCategorySoloAmbient");
    center->postNotificationName("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, StopAllOnResignStopsEveryChannel) {
    CDAudioManager* manager = start(AudioManagerMode::EFFECTS_AND_MUSIC);
    manager->setResignBehavior(ResignBehavior::STOP_ALL, false);
    manager->playBackgroundMusic(tone("music.ogg", musicTone()), true);
    manager->applicationWillResignActive();
    EXPECT_TRUE(manager->backgroundMusic()->stopped());
    // Coming back must not restart the music, because this behaviour stops the channels and keeps
    // nothing to resume.
    manager->applicationDidBecomeActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, RelativeNamesResolveInTheResources) {
    auto* files = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance());
    // An ASSERT fits here because the root has not been changed yet. The later checks are EXPECT,
    // so that the old root is put back even when one of them fails.
    ASSERT_NE(files, nullptr);
    const std::string oldRoot = files->getResourceRootPath();
    files->setResourceRootPath(dir.path());
    std::filesystem::create_directories(dir / "sounds");
    writeFile(dir / "sounds/a.wav", std::string("x"));
    // The file holds only an "x", so the lookup depends on its existence and not on readable
    // sound. A relative name with no file behind it, and an absolute path, come back as they were
    // given.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/a.wav"), dir / "sounds/a.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("sounds/b.wav"), "sounds/b.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/c.wav"), "/abs/c.wav");
    files->setResourceRootPath(oldRoot);
}

}  // namespace
}  // namespace test
}  // namespace lark

// The facade's limits and profiles, the back end's 24 sources and its poll,
// and the states an id goes through.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/audio/AudioEngineFixture.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioProfile;

// The tone lasts 1 s. Started with loop set, it stays alive until something stops it, so the
// number of live instances changes only when a test changes it.
class AudioEngineLimits : public AudioEngineTest {
protected:
    std::string tone = fixturePath("audio/tone440-mono.wav");
};

// No frame runs between the starts, so an instance counts against the limit from play2d on, not
// from the moment it is reported playing. The ids are 0 to 23 because the fixture ends the engine
// after each test and the count begins again.
TEST_F(AudioEngineLimits, TheTwentyFifthInstanceFailsWithTheEngineLimitLine) {
    LogCapture log;
    std::vector<int> ids;
    for (int i = 0; i < 24; ++i) {
        ids.push_back(AudioEngine::play2d(tone, true));
        ASSERT_EQ(i, ids.back()) << "ids count up from 0";
    }
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    EXPECT_TRUE(log.contains("Fail to play " + tone + " cause by limited max instance of AudioEngine"));
}

// 0 and 25 lie just outside the accepted range. A refused value must leave the old limit in force,
// which is why 24 is read back before the limit is lowered. TearDown sets 24 again for the tests
// that follow.
TEST_F(AudioEngineLimits, MaxAudioInstanceAcceptsOneToTwentyFour) {
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(25));
    EXPECT_EQ(24, AudioEngine::getMaxAudioInstance());
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    EXPECT_NE(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    EXPECT_NE(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    LogCapture log;
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    EXPECT_TRUE(log.contains("cause by limited max instance of AudioEngine"));
}

// Stopping forgets the id at once, but the source goes back to the free ones only when the poll
// runs, every 0.05 s of scheduler time. The test counts 10 ms frames to see when a new start gets
// through.
TEST_F(AudioEngineLimits, AStoppedInstanceHoldsItsSourceUntilTheNextPollEveryTwentiethOfASecond) {
    std::vector<int> ids;
    for (int i = 0; i < 24; ++i) ids.push_back(AudioEngine::play2d(tone, true));
    // Waiting runs an unknown number of frames, so the stop below can fall anywhere within a poll
    // interval.
    ASSERT_TRUE(waitPlaying(ids.back()));
    // Frames of 10 ms until a start succeeds; how many it took.
    auto framesUntilAStart = [&] {
        // The result is the number of frames run before the start that succeeded, 0 if the first
        // try did. After 20 frames, four whole intervals, it gives up with -1, which fails the
        // lower bounds below.
        for (int frames = 0; frames < 20; ++frames) {
            const int id = AudioEngine::play2d(tone, true);
            if (id != AudioEngine::NO_INSTANCE) {
                ids.push_back(id);
                return frames;
            }
            frame(0.01f);
        }
        return -1;
    };
    AudioEngine::stop(ids[5]);
    // The facade would allow it; the back end has no free source yet.
    LogCapture log;
    // A refusal by the facade logs its limit line, so an empty log shows that this one came from
    // the back end.
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    EXPECT_TRUE(log.empty()) << log.last();
    const int first = framesUntilAStart();
    // At least one frame is needed, since the start just above was refused with none run. At most
    // a whole interval remains, five frames of 10 ms, and the sixth leaves room for summed float
    // steps that fall just short of 0.05 s.
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 6);
    // The poll just ran: the next freed source waits a whole interval.
    AudioEngine::stop(ids[6]);
    const int second = framesUntilAStart();
    // Counting now begins right after a poll, so fewer than five frames would mean that the source
    // was freed ahead of the interval.
    EXPECT_GE(second, 5);
    EXPECT_LE(second, 6);
    // The first 24 starts took 0 to 23 and the two that got through later took 24 and 25. Had the
    // refused tries used up ids, the last one would be higher.
    EXPECT_EQ(25, ids.back()) << "ids go on counting; refused starts take none";
}

// The engine's own limit of 24 is far away here, so only the profile's limit of 2 can refuse the
// third start.
TEST_F(AudioEngineLimits, ProfileMaxInstancesCountsLiveIdsOnly) {
    AudioProfile profile;
    profile.name = "voices";
    profile.maxInstances = 2;
    const int a = AudioEngine::play2d(tone, true, 1.0f, &profile);
    const int b = AudioEngine::play2d(tone, true, 1.0f, &profile);
    ASSERT_NE(AudioEngine::NO_INSTANCE, b);
    LogCapture log;
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true, 1.0f, &profile));
    EXPECT_TRUE(log.contains("Fail to play " + tone + " cause by limited max instance of AudioProfile"));
    // The stopped instance leaves the profile's count at once: the next start succeeds without a
    // frame in between.
    AudioEngine::stop(a);
    EXPECT_NE(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true, 1.0f, &profile));
    ASSERT_NE(nullptr, AudioEngine::getProfile("voices"));
    EXPECT_EQ(2u, AudioEngine::getProfile("voices")->maxInstances);
    // Looking a profile up by its name and by an instance's id must lead to the same object, not
    // to two equal ones.
    EXPECT_EQ(AudioEngine::getProfile("voices"), AudioEngine::getProfile(b));
    EXPECT_EQ(nullptr, AudioEngine::getProfile("nothing"));
}

// The second try comes about 300 ms after the first start and is refused, being under 0.5 s. The
// third comes about 600 ms after it and passes. That also shows that a refused start does not
// restart the delay: counted from the second try, only 300 ms would have gone by.
TEST_F(AudioEngineLimits, ProfileMinDelayRefusesStartsTooCloseTogether) {
    AudioProfile profile;
    profile.name = "steps";
    profile.minDelay = 0.5;
    EXPECT_NE(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, false, 1.0f, &profile));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    LogCapture log;
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, false, 1.0f, &profile));
    EXPECT_TRUE(log.contains("Fail to play " + tone + " cause by limited minimum delay"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, false, 1.0f, &profile));
}

TEST_F(AudioEngineLimits, DefaultProfileAppliesToStartsWithoutOne) {
    // The default profile is changed in place through the pointer, and the change holds for later
    // starts that pass no profile.
    AudioEngine::getDefaultProfile()->maxInstances = 1;
    const int id = AudioEngine::play2d(tone, true);
    EXPECT_NE(AudioEngine::NO_INSTANCE, id);
    EXPECT_EQ(AudioEngine::NO_INSTANCE, AudioEngine::play2d(tone, true));
    EXPECT_EQ(AudioEngine::getDefaultProfile(), AudioEngine::getProfile(id));
}

TEST_F(AudioEngineLimits, VolumeIsClampedAndUnknownIdsAnswerWithTheirLines) {
    // Volumes are brought into the range 0 to 1 at the start: 1.5 becomes 1 and -0.2 becomes 0.
    const int loud = AudioEngine::play2d(tone, true, 1.5f);
    const int quiet = AudioEngine::play2d(tone, true, -0.2f);
    EXPECT_FLOAT_EQ(1.0f, AudioEngine::getVolume(loud));
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getVolume(quiet));
    LogCapture log;
    // Only two instances were started, so 77 and 78 are unknown. An instance at volume 0 gives the
    // same answer, as the quiet one does above, so only the log line tells the two cases apart.
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getVolume(77));
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 77 is non-existent"));
    EXPECT_FALSE(AudioEngine::isLoop(78));
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 78 is non-existent"));
    EXPECT_EQ(State::INVALID, AudioEngine::getState(77));
    // Every other operation ignores the id.
    AudioEngine::pause(77);
    AudioEngine::resume(77);
    AudioEngine::stop(77);
    AudioEngine::setLoop(77, true);
    EXPECT_FALSE(AudioEngine::setCurrentTime(77, 0.1f));
}

// The state changes in a scheduler frame, not on the decoding thread. The sleep gives the decoder
// time but runs no frame, so whatever it has posted stays undelivered until the frame() call.
TEST_F(AudioEngineLimits, AnIdStaysStartingUntilTheStartedNoticeReachesTheMainThread) {
    const int id = AudioEngine::play2d(tone, true);
    // Decoding may be done already; the notice waits for a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(State::STARTING, AudioEngine::getState(id));
    // A pause in this state is dropped, not kept for later: the frame below takes the id to
    // PLAYING, not to PAUSED.
    AudioEngine::pause(id);
    EXPECT_EQ(State::STARTING, AudioEngine::getState(id));
    // Until the notice arrives the duration is unset, the position reads 0 and a seek is refused.
    // One frame later the 1 s length is known.
    EXPECT_FLOAT_EQ(AudioEngine::TIME_UNSET, AudioEngine::getDuration(id));
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getCurrentTime(id));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 0.5f));
    frame();
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(id));
    EXPECT_FLOAT_EQ(1.0f, AudioEngine::getDuration(id));
}

// The application's background: what plays, and what was started but not
// yet reported playing (its notice waits for frames the background stops),
// goes silent; the return resumes those and only those.
TEST_F(AudioEngineLimits, TheBackgroundSilencesWhatPlaysAndTheReturnResumesOnlyThat) {
    const int playing = AudioEngine::play2d(tone, true);
    const int pausedByGame = AudioEngine::play2d(tone, true);
    ASSERT_TRUE(waitPlaying(playing));
    ASSERT_TRUE(waitPlaying(pausedByGame));
    AudioEngine::pause(pausedByGame);
    // This one gets time to decode but no frame, so it may already sound while its state still
    // says STARTING. Pausing by state alone would miss it.
    const int starting = AudioEngine::play2d(tone, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(State::STARTING, AudioEngine::getState(starting));

    AudioEngine::pauseForBackground();
    EXPECT_EQ(State::PAUSED, AudioEngine::getState(playing));
    const StereoMix background = output.render(0.2);  // no frames in the background
    EXPECT_LT(peak(background, 0, 0, background.samples.size() / 2), 1e-3f);

    AudioEngine::resumeFromBackground();
    // A single frame is enough to deliver the notice held back since before the background.
    frame();
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(playing));
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(starting));
    EXPECT_EQ(State::PAUSED, AudioEngine::getState(pausedByGame));
    // With this one stopped and the other paused by the game, anything heard next can only come
    // from the instance that was still starting.
    AudioEngine::stop(playing);
    const StereoMix back = play(0.2);
    EXPECT_GT(peak(back, 0, 0, back.samples.size() / 2), 0.1f) << "the sound started before the background";
}

// Before the engine's first use the background starts nothing.
TEST(AudioEngineBackground, NothingIsStartedForTheBackground) {
    // This is a plain TEST, so no fixture has set the engine up. Ending it first removes what an
    // earlier test in the same process may have left, and the thread count then starts from an
    // engine not in use.
    AudioEngine::end();
    const int threads = threadCount();
    AudioEngine::pauseForBackground();
    AudioEngine::resumeFromBackground();
    EXPECT_EQ(threads, threadCount()) << "no decoding pool was started";
    EXPECT_EQ(State::INVALID, AudioEngine::getState(0));
}

TEST_F(AudioEngineLimits, FinishCallbackGetsTheIdAndPathOnTheMainThreadWhileTheIdIsKnown) {
    const int id = AudioEngine::play2d(tone);
    const std::thread::id mainThread = std::this_thread::get_id();
    int calls = 0;
    State stateDuringCall = State::INVALID;
    AudioEngine::setFinishCallback(id, [&](int finished, const std::string& path) {
        ++calls;
        EXPECT_EQ(id, finished);
        EXPECT_EQ(tone, path);
        EXPECT_EQ(mainThread, std::this_thread::get_id());
        // The id is dropped only after the callback returns: inside it the state still reads
        // PLAYING, afterwards INVALID.
        stateDuringCall = AudioEngine::getState(finished);
    });
    ASSERT_TRUE(waitPlaying(id));
    // 0.8 s stays short of the 1 s tone even with the little that was rendered while waiting for
    // the start.
    const StereoMix mix = play(0.8);
    EXPECT_EQ(0, calls) << "before the end of the 1 s tone";
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(State::PLAYING, stateDuringCall);
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
    // More frames, and with them more polls, must not report the same end twice.
    play(0.2);
    EXPECT_EQ(1, calls);
}

// The callback starts a sound while the engine is still dealing with the end of the first.
// Removing the first must not take the new one with it.
TEST_F(AudioEngineLimits, FinishCallbackThatStartsAnotherSoundKeepsItPlaying) {
    const int first = AudioEngine::play2d(tone);
    int second = AudioEngine::NO_INSTANCE;
    AudioEngine::setFinishCallback(
        first, [&](int, const std::string&) { second = AudioEngine::play2d(tone, true); });
    ASSERT_TRUE(runUntil([&] { return second != AudioEngine::NO_INSTANCE; }));
    ASSERT_TRUE(waitPlaying(second));
    // 0.3 s holds 30 frames and so several polls, each a chance for the new instance to be dropped
    // by mistake.
    const StereoMix mix = play(0.3);
    EXPECT_GT(rms(mix, 0, 0, mix.frames()), 0.05);
}

TEST_F(AudioEngineLimits, PreloadCallbacksTellTheOutcomeOnTheMainThread) {
    std::vector<bool> outcomes;
    AudioEngine::preload("/no/such/file.wav", [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_EQ(1u, outcomes.size()) << "a missing file answers before preload returns";
    EXPECT_FALSE(outcomes[0]);
    AudioEngine::preload(tone, [&](bool ok) { outcomes.push_back(ok); });
    // The answer may come inside preload or in a later frame, depending on how fast the decoder
    // is. The wait accepts both.
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes[1]);
    // Once decoded, a new callback is answered at once.
    AudioEngine::preload(tone, [&](bool ok) { outcomes.push_back(ok); });
    ASSERT_EQ(3u, outcomes.size());
    EXPECT_TRUE(outcomes[2]);
}

TEST_F(AudioEngineLimits, UncacheStopsTheInstancesOfThePath) {
    const int id = AudioEngine::play2d(tone, true);
    ASSERT_TRUE(waitPlaying(id));
    // A path that differs by one letter must leave the instance alone, so the match is on the
    // whole path.
    AudioEngine::uncache(tone + "x");
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(id));
    AudioEngine::uncache(tone);
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
    // The first 50 ms are thrown away so that a short fade after the stop does not count against
    // the silence.
    play(0.05);
    const StereoMix after = play(0.1);
    EXPECT_LT(peak(after, 0, 0, after.frames()), 1e-4f);
}

}  // namespace
}  // namespace test
}  // namespace lark

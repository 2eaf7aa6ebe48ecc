#include <memory>

#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/standin/SoundFilePlayer.h"
#include "tests/audio/SoundTest.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/HeapPeak.h"

namespace lark {
namespace test {
namespace {

class FinishCounter : public standin::SoundFilePlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(standin::SoundFilePlayer*, bool successfully) override {
        finished += successfully ? 1 : 0;
    }
    int finished = 0;
};

class SoundFilePlayerTest : public SoundTest {
protected:
    void SetUp() override { engine = new CDSoundEngine(); }  // its context is the one players use
    void TearDown() override { engine->release(); }

    // Renders `seconds` in frame-sized steps, running the scheduler between.
    void play(double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            loopback->render(kMixRate / 60);
            runFrame();
        }
    }

    CDSoundEngine* engine = nullptr;
};

TEST_F(SoundFilePlayerTest, LoopCountPlaysThatManyTimesMoreThenFinishesOnce) {
    std::string error;
    standin::SoundFilePlayer player(
        tone("short.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 0.25, 0.5}), &error);
    ASSERT_EQ(error, "");
    FinishCounter counter;
    player.setDelegate(&counter);
    player.setNumberOfLoops(1);
    EXPECT_NEAR(player.duration(), 0.25, 1e-6);
    ASSERT_TRUE(player.play());
    play(0.4);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(counter.finished, 0);
    play(0.2);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(counter.finished, 1);
    EXPECT_NEAR(player.currentTime(), 0.0, 1e-6);
}

TEST_F(SoundFilePlayerTest, StopKeepsThePositionAndSeekingMovesIt) {
    std::string error;
    standin::SoundFilePlayer player(
        tone("long.flac", ToneSpec{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 440.0, 1.0, 0.5}), &error);
    ASSERT_EQ(error, "");
    player.play();
    loopback->renderSeconds(0.3);
    player.stop();
    EXPECT_NEAR(player.currentTime(), 0.3, 0.02);
    player.setCurrentTime(0.75);
    EXPECT_NEAR(player.currentTime(), 0.75, 0.001);
    player.play();
    loopback->renderSeconds(0.1);
    EXPECT_NEAR(player.currentTime(), 0.85, 0.02);
}

TEST_F(SoundFilePlayerTest, APlayerOutlivingTheDirectorWatchesOnTheNextOnesScheduler) {
    // Its end watch was on the scheduler of a director that is gone: the
    // player finds it gone (and nothing freed is read), then watches on the
    // scheduler of the director that came after.
    std::string error;
    auto player = std::make_unique<standin::SoundFilePlayer>(
        tone("loop.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 0.25, 0.5}), &error);
    ASSERT_EQ(error, "");
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(scheduler()->isScheduled("SoundFilePlayer.end", player.get()));
    shutDownDirector();
    player->pause();
    Director::getInstance();
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(scheduler()->isScheduled("SoundFilePlayer.end", player.get()));
    const void* watched = player.get();
    shutDownDirector();
    // Without a director nothing watches; going, the player reads nothing.
    player.reset();
    EXPECT_FALSE(scheduler()->isScheduled("SoundFilePlayer.end", watched));
}

TEST_F(SoundFilePlayerTest, UnreadableFileGivesAPlayerThatDoesNothing) {
    std::string error;
    standin::SoundFilePlayer player(dir / "missing.ogg", &error);
    EXPECT_NE(error, "");
    EXPECT_FALSE(player.prepareToPlay());
    EXPECT_FALSE(player.play());
    player.setCurrentTime(3.0);
    player.setVolume(0.5f);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTime(), 0.0);
}

TEST_F(SoundFilePlayerTest, LongMusicIsStreamedThroughItsRingWhateverItsLength) {
    // Ten minutes of stereo silence: 105,840,000 bytes of samples.
    const std::string path = silenceFile(dir / "long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 600);
    HeapPeak peak;
    std::string error;
    standin::SoundFilePlayer player(path, &error);
    ASSERT_EQ(error, "");
    EXPECT_NEAR(player.duration(), 600.0, 1e-6);
    // Four half seconds of 16-bit stereo.
    EXPECT_EQ(player.streamBytes(), 4u * 22050u * 4u);
    FinishCounter counter;
    player.setDelegate(&counter);
    ASSERT_TRUE(player.play());
    play(1.0);
    EXPECT_NEAR(player.currentTime(), 1.0, 0.05);
    // Near the end, then past it: the end is told once and rewinds.
    player.setCurrentTime(599.5);
    EXPECT_NEAR(player.currentTime(), 599.5, 0.001);
    play(0.3);
    EXPECT_TRUE(player.isPlaying());
    play(0.5);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(counter.finished, 1);
    EXPECT_NEAR(player.currentTime(), 0.0, 1e-6);
    EXPECT_LT(peak.bytes(), 4 << 20);
}

TEST_F(SoundFilePlayerTest, AShortLoopFillsWholeBuffersAndKeepsItsPosition) {
    // A tenth of a second looped: each half-second buffer holds five passes.
    std::string error;
    standin::SoundFilePlayer player(
        tone("tick.wav", ToneSpec{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 440.0, 0.1, 0.5}), &error);
    ASSERT_EQ(error, "");
    player.setNumberOfLoops(-1);
    ASSERT_TRUE(player.play());
    // Rendered at once, past what one buffer holds: no gap, no end.
    const SoundStereoMix mix = loopback->renderSeconds(1.55);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.currentTime(), 0.05, 0.02);
    runFrame();
    EXPECT_FALSE(isSilent(std::vector<float>(mix.left.end() - 4410, mix.left.end())));
}

}  // namespace
}  // namespace test
}  // namespace lark

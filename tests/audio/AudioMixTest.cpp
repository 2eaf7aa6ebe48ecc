// What the engine mixes, read back from the loopback device.
#include <gtest/gtest.h>

#include <string>

#include "tests/audio/AudioEngineFixture.h"

namespace lark {
namespace test {
namespace {

constexpr size_t kRate = LoopbackOutput::kRate;

class AudioMixFormats : public AudioEngineTest, public ::testing::WithParamInterface<const char*> {};

// The half second rendered leaves room for the measurement: sound must begin within 0.1 s, and the
// third of a second after it then ends by about 0.43 s.
TEST_P(AudioMixFormats, ToneOf440HzPlaysAt440Hz) {
    const int id = AudioEngine::play2d(fixturePath(GetParam()));
    ASSERT_NE(AudioEngine::NO_INSTANCE, id);
    ASSERT_TRUE(waitPlaying(id));
    const StereoMix mix = play(0.5);
    const size_t start = firstSound(mix, 0, 0, mix.frames());
    ASSERT_LT(start, kRate / 10) << "no sound in the first 0.1 s";
    // The mono files are heard on both sides, so each channel must carry the tone.
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(440.0, frequencyOf(mix, channel, start, start + kRate / 3), 2.0) << "channel " << channel;
        EXPECT_GT(rms(mix, channel, start, start + kRate / 3), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioMixFormats,
                         ::testing::Values("audio/tone440-mono.wav", "audio/tone440-mono.flac",
                                           "audio/tone440-mono.ogg", "audio/tone440-mono.mp3",
                                           "audio/stream440-stereo.wav", "audio/stream440-stereo.flac",
                                           "audio/long440-mono.ogg", "audio/gsm440-mono.wav",
                                           "audio/float32-1ch.wav", "audio/float64-1ch.aifc",
                                           "audio/float32-1ch.caf"));

// The left channel holds 440 Hz and the right 660 Hz. Each side must have over four times the
// power at its own frequency, which fails if the channels are mixed or swapped.
TEST_F(AudioEngineTest, StereoFileKeepsItsChannelsApart) {
    const int id = AudioEngine::play2d(fixturePath("audio/tone440-stereo.wav"));
    ASSERT_TRUE(waitPlaying(id));
    const StereoMix mix = play(0.3);
    const size_t from = firstSound(mix, 0, 0, mix.frames());
    const size_t to = from + kRate / 5;
    EXPECT_GT(powerAt(mix, 0, from, to, 440), 4 * powerAt(mix, 0, from, to, 660));
    EXPECT_GT(powerAt(mix, 1, from, to, 660), 4 * powerAt(mix, 1, from, to, 440));
}

TEST_F(AudioEngineTest, HalfVolumeHalvesTheAmplitude) {
    const std::string path = fixturePath("audio/tone440-mono.wav");
    const int full = AudioEngine::play2d(path, true, 1.0f);
    ASSERT_TRUE(waitPlaying(full));
    // This mix is dropped: it keeps the start of the sound, and further down the change of volume,
    // out of the measured stretches.
    play(0.05);
    const StereoMix loud = play(0.2);
    AudioEngine::setVolume(full, 0.5f);
    play(0.05);
    const StereoMix soft = play(0.2);
    // A ratio of two levels from the same tone needs no knowledge of the device's own gain.
    const double ratio = rms(soft, 0, 0, soft.frames()) / rms(loud, 0, 0, loud.frames());
    EXPECT_NEAR(0.5, ratio, 0.01);
    EXPECT_FLOAT_EQ(0.5f, AudioEngine::getVolume(full));

    // A start at half volume sounds the same as the lowered one.
    AudioEngine::stop(full);
    const int half = AudioEngine::play2d(path, true, 0.5f);
    ASSERT_TRUE(waitPlaying(half));
    play(0.05);
    const StereoMix started = play(0.2);
    EXPECT_NEAR(0.5, rms(started, 0, 0, started.frames()) / rms(loud, 0, 0, loud.frames()), 0.01);
}

// The gap and what follows are rendered without frames of the scheduler, so pause and resume must
// act on the source themselves and not wait for a poll.
TEST_F(AudioEngineTest, PauseAndResumeLeaveASilentGapOfThePausedLength) {
    const int id = AudioEngine::play2d(fixturePath("audio/tone440-mono.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    StereoMix before = play(0.2);
    AudioEngine::pause(id);
    EXPECT_EQ(State::PAUSED, AudioEngine::getState(id));
    const StereoMix gap = output.render(0.3);
    AudioEngine::resume(id);
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(id));
    const StereoMix after = output.render(0.2);

    EXPECT_GT(rms(before, 0, 0, before.frames()), 0.05);
    // The pause takes effect at the next mix: the gap is silent (a few
    // frames of fade at most) for its whole length.
    EXPECT_LT(peak(gap, 0, 64, gap.frames()), 1e-4f);
    // Sound is back within 64 frames of the resume, so the pause is not stretched beyond the 0.3 s
    // rendered.
    EXPECT_LT(firstSound(after, 0, 0, after.frames()), size_t(64));
    EXPECT_GT(rms(after, 0, 0, after.frames()), 0.05);
}

TEST_F(AudioEngineTest, StopIsSilentFromTheNextBuffer) {
    const int id = AudioEngine::play2d(fixturePath("audio/tone440-mono.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    play(0.1);
    AudioEngine::stop(id);
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
    // No frame runs after the stop, so the silence comes from the call itself. The first 64 frames
    // are left out of the check to allow for a short fade.
    const StereoMix after = output.render(0.1);
    EXPECT_LT(peak(after, 0, 64, after.frames()), 1e-4f);
    EXPECT_LT(peak(after, 1, 64, after.frames()), 1e-4f);
}

class AudioLoopingStream : public AudioEngineTest, public ::testing::WithParamInterface<const char*> {};

// The tone's first half second, which lies before the wrap, serves as the measure for the rest. A
// bad join shows up as a larger step between samples, a quiet stretch or a shifted frequency.
TEST_P(AudioLoopingStream, WrapsWithoutAGapOrAClick) {
    // 1.55 s of 192 kHz stereo streams; 2.2 s cross the wrap.
    const int id = AudioEngine::play2d(fixturePath(GetParam()), true);
    ASSERT_TRUE(waitPlaying(id));
    const StereoMix mix = play(2.2);
    const size_t start = firstSound(mix, 0, 0, mix.frames());
    ASSERT_LT(start, kRate / 10);
    const size_t steadyEnd = start + kRate / 2;
    // The first 100 frames are skipped because the onset has steps and levels of its own.
    const float ownStep = largestStep(mix, 0, start + 100, steadyEnd);
    const double ownLevel = rms(mix, 0, start + 100, steadyEnd);
    const size_t end = mix.frames();
    // No jump between samples larger than the tone makes on its own...
    EXPECT_LT(largestStep(mix, 0, start + 100, end), ownStep * 1.25f);
    // ...and no quiet stretch: every 10 ms keeps the tone's level.
    for (size_t at = start + 100; at + kRate / 100 <= end; at += kRate / 100) {
        ASSERT_GT(rms(mix, 0, at, at + kRate / 100), ownLevel * 0.8)
            << "quiet at " << double(at) / kRate << " s";
    }
    // The span includes the wrap, so samples lost or repeated there would also pull the measured
    // frequency away from 440 Hz.
    EXPECT_NEAR(440.0, frequencyOf(mix, 0, start, end), 1.0);
    EXPECT_EQ(State::PLAYING, AudioEngine::getState(id));
}

INSTANTIATE_TEST_SUITE_P(Files, AudioLoopingStream,
                         ::testing::Values("audio/stream440-stereo.wav", "audio/stream440-stereo.flac"));

// This file is decoded whole and not streamed. 1.5 s cross the end of the 1 s tone once, and the
// join may add no step over 1.25 times the largest one of the first half second.
TEST_F(AudioEngineTest, LoopingShortSoundRepeatsWithoutAGap) {
    const int id = AudioEngine::play2d(fixturePath("audio/tone440-mono.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    const StereoMix mix = play(1.5);
    const size_t start = firstSound(mix, 0, 0, mix.frames());
    const float ownStep = largestStep(mix, 0, start + 100, start + kRate / 2);
    EXPECT_LT(largestStep(mix, 0, start + 100, mix.frames()), ownStep * 1.25f);
}

}  // namespace
}  // namespace test
}  // namespace lark

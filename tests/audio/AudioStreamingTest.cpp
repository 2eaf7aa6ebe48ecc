// Whole-file and streaming caches, stream seeks, and the threads: stop and
// end join what they started, hostile and changing files end cleanly.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/audio/ios/AudioCache.h"
#include "lark/audio/ios/SoundMemory.h"
#include "tests/audio/AudioEngineFixture.h"
#include "tests/audio/WaveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioCache;

// What one file must decode to. queueFrames is the size of one stream buffer and 0 for a file held
// whole; the streams here use a tenth of a second, such as 19200 frames at 192 kHz.
struct CacheCase {
    const char* file;
    bool streams;
    uint32_t queueFrames;
    uint32_t totalFrames;
};

class AudioCacheDecoding : public AudioEngineTest, public ::testing::WithParamInterface<CacheCase> {};

// The limit counts decoded bytes, not the file's size. The 1 s mono tone takes 44100 * 2 = 88200
// bytes and is held whole; the 192 kHz stereo file takes 297600 * 4 = 1190400, more than 1048576,
// and streams.
TEST_P(AudioCacheDecoding, DecodesWholeUpToOneMebibyteAndStreamsAbove) {
    const CacheCase& c = GetParam();
    AudioCache cache;
    cache.fileFullPath = fixturePath(c.file);
    // The task is called directly on this thread, without the pool, so the state is final when it
    // returns.
    cache.readDataTask(cache.id);
    ASSERT_EQ(AudioCache::State::READY, cache.state());
    EXPECT_EQ(c.streams, cache.isStreaming());
    EXPECT_EQ(c.queueFrames, cache._queBufferFrames);
    EXPECT_EQ(c.totalFrames, cache.totalFrames);
    if (c.streams) {
        // Samples are 16 bits, so a frame takes 4 bytes in stereo and 2 in mono: 19200 stereo
        // frames make 76800 bytes, 4410 mono frames 8820.
        const int bytesPerFrame = cache.format == AL_FORMAT_STEREO16 ? 4 : 2;
        for (int size : cache.queBufferSizes) EXPECT_EQ(int(c.queueFrames) * bytesPerFrame, size);
        EXPECT_EQ(nullptr, cache.pcmData);
    } else {
        EXPECT_EQ(c.totalFrames, cache.framesRead.load());
        ALint size = 0;
        alGetBufferi(cache.alBufferId, AL_SIZE, &size);
        // The files held whole in this list are all mono, hence 2 bytes a frame.
        EXPECT_EQ(int(c.totalFrames) * 2, size);
        // OpenAL holds the samples; the block they were decoded into is gone.
        EXPECT_EQ(nullptr, cache.pcmData);
    }
}

TEST_F(AudioEngineTest, AWholeFileHoldsItsSamplesAgainstTheSoundMemoryWhileItsCacheLives) {
    // Other sounds may hold memory already, so the test compares with this figure and not with 0.
    const uint64_t before = SoundMemory::getHeldBytes();
    {
        AudioCache cache;
        cache.fileFullPath = fixturePath("audio/tone440-mono.wav");
        cache.readDataTask(cache.id);
        ASSERT_EQ(AudioCache::State::READY, cache.state());
        // 44100 mono frames of 2 bytes each. They are given back when the cache goes out of scope.
        EXPECT_EQ(SoundMemory::getHeldBytes(), before + 88200u);
    }
    EXPECT_EQ(SoundMemory::getHeldBytes(), before);
    // Past what the sounds may hold, the cache fails with one line.
    SoundMemory::setLimit(before + 1000);
    {
        LogCapture log;
        AudioCache cache;
        cache.fileFullPath = fixturePath("audio/tone440-mono.wav");
        cache.readDataTask(cache.id);
        EXPECT_EQ(AudioCache::State::FAILED, cache.state());
        EXPECT_TRUE(log.contains("lark.audio.memory_limit_mb"));
    }
    // The limit holds for the whole process. Left at the low value, it would make later tests fail
    // to load their sounds.
    SoundMemory::setLimit(SoundMemory::kDefaultLimit);
    EXPECT_EQ(SoundMemory::getHeldBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, AudioCacheDecoding,
                         ::testing::Values(CacheCase{"audio/tone440-mono.wav", false, 0, 44100},
                                           CacheCase{"audio/tone440-mono.mp3", false, 0, 44100},
                                           // 13 s of mono: 1,146,600 bytes, buffers of 4,410 frames.
                                           CacheCase{"audio/long440-mono.ogg", true, 4410, 573300},
                                           CacheCase{"audio/stream440-stereo.wav", true, 19200, 297600}));

TEST_F(AudioEngineTest, StreamingSoundQueuesThreeBuffersOnAStreamingSource) {
    const int id = AudioEngine::play2d(fixturePath("audio/stream440-stereo.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    bool found = false;
    // The engine does not hand out its source names, so the test tries the small numbers and skips
    // those that are not sources.
    for (ALuint source = 1; source <= 64; ++source) {
        if (!alIsSource(source)) continue;
        ALint type = 0, queued = 0;
        alGetSourcei(source, AL_SOURCE_TYPE, &type);
        // OpenAL calls a source streaming once buffers are queued on it. One with a single
        // attached buffer is static, and an unused one is undetermined.
        if (type != AL_STREAMING) continue;
        found = true;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // The count takes in buffers already played but not yet taken off the queue, so it stays
        // at 3 while the stream refills them.
        EXPECT_EQ(3, queued);
    }
    EXPECT_TRUE(found);
}

TEST_F(AudioEngineTest, StreamSeeksStayInsideTheSound) {
    const int id = AudioEngine::play2d(fixturePath("audio/stream440-stereo.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    const float duration = AudioEngine::getDuration(id);
    EXPECT_NEAR(1.55f, duration, 1e-4f);
    // The end itself is refused: a valid position is at least 0 and below the duration.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, duration));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -0.1f));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.0f));
    // From 1.0 s this reaches about 1.45 s, just short of the 1.55 s end. Going further would wrap
    // the loop, and the position would fall below 1.0.
    play(0.45);
    EXPECT_GE(AudioEngine::getCurrentTime(id), 1.0f);
    EXPECT_LT(AudioEngine::getCurrentTime(id), 1.55f);
}

TEST_F(AudioEngineTest, StopJoinsTheStreamThreadBeforeReturning) {
    // SetUp has already started the engine, so its decoding threads are part of this number and
    // only the stream thread can add to it.
    const int before = threadCount();
    const int id = AudioEngine::play2d(fixturePath("audio/stream440-stereo.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    EXPECT_EQ(before + 1, threadCount()) << "one stream thread";
    AudioEngine::stop(id);
    // The count is taken right after stop, with no wait, so a thread that was merely told to
    // finish could still show up here.
    EXPECT_EQ(before, threadCount());
}

TEST_F(AudioEngineTest, NonLoopingStreamFinishesAtItsEnd) {
    const int id = AudioEngine::play2d(fixturePath("audio/stream440-stereo.wav"));
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(waitPlaying(id));
    play(1.0);
    EXPECT_FALSE(finished);
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
}

// Ends the engine while a stream is playing and a preload may still be decoding, the two kinds of
// work it has to wait for or drop.
TEST_F(AudioEngineTest, EndJoinsEveryThreadAndDropsPendingCallbacks) {
    const int before = threadCount();
    const int id = AudioEngine::play2d(fixturePath("audio/stream440-stereo.wav"), true);
    ASSERT_TRUE(waitPlaying(id));
    int preloads = 0;
    AudioEngine::preload(fixturePath("audio/long440-mono.ogg"), [&](bool) { ++preloads; });
    // A decode that wins the race with this thread answers at once, inside
    // preload; what end() must drop is an answer still on its way.
    const int answeredAtOnce = preloads;
    AudioEngine::end();
    // The four decoding threads and the stream thread are gone (and the
    // device's own, when it has one).
    EXPECT_LE(threadCount(), before - 4);
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
    // Any answer the engine had posted before it ended would be delivered by these frames.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(answeredAtOnce, preloads);
    // The next use starts afresh, with ids from 0.
    EXPECT_EQ(0, AudioEngine::play2d(fixturePath("audio/tone440-mono.wav")));
}

TEST_F(AudioEngineTest, HostileFilesFailTheirInstanceWithALineAndNoCallback) {
    // The files are empty, not audio at all, with eight channels, with a rate of 1000000000 Hz,
    // and cut off at 30 bytes, inside the 44-byte header.
    TempDir dir("hostile");
    WaveHeader eight;
    eight.channels = 8;
    WaveHeader hugeRate;
    hugeRate.sampleRate = 1000000000;
    const std::vector<std::string> files = {
        dir.write("empty.wav", ""),
        dir.write("garbage.ogg", std::string(4096, '\x33')),
        dir.write("eight.wav", waveFile(eight, sineData(100, 8, 44100, 440))),
        dir.write("rate.wav", waveFile(hugeRate, sineData(4410, 1, 44100, 440))),
        dir.write("cut.wav", waveFile(WaveHeader(), sineData(44100, 1, 44100, 440)).substr(0, 30)),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // A fresh capture for each file, so that every one has to produce a decoder line of its
        // own.
        LogCapture log;
        bool finished = false;
        // Starts as true so that false at the end proves the preload callback ran and reported the
        // failure.
        bool preloaded = true;
        AudioEngine::preload(file, [&](bool ok) { preloaded = ok; });
        const int id = AudioEngine::play2d(file);
        ASSERT_NE(AudioEngine::NO_INSTANCE, id) << "the file exists; decoding fails later";
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
        ASSERT_TRUE(runUntil([&] { return AudioEngine::getState(id) == State::INVALID; }));
        EXPECT_FALSE(finished);
        EXPECT_FALSE(preloaded);
        EXPECT_TRUE(log.contains("E/AudioDecoder")) << log.last();
    }
}

TEST_F(AudioEngineTest, LoopingStreamWhoseFileIsCutShortEndsWithItsFinishCallback) {
    TempDir dir("changing");
    const std::string path = dir.file("stream.wav");
    // The file is cut while it plays, so the test works on a copy and leaves the shared fixture
    // whole.
    std::filesystem::copy_file(fixturePath("audio/stream440-stereo.wav"), path);
    const int id = AudioEngine::play2d(path, true);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(waitPlaying(id));
    play(0.2);
    // The file loses everything but its header while it streams.
    std::filesystem::resize_file(path, 44);
    // A looping sound would normally go on forever. With no samples left to wrap to, it has to
    // end, and it reports that through the same callback as a normal end.
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(State::INVALID, AudioEngine::getState(id));
}

TEST_F(AudioEngineTest, HeaderThatPromisesMoreThanTheFileHoldsDecodesWhatIsThere) {
    TempDir dir("short");
    WaveHeader lying;
    // The header states 88200 bytes, which is 44100 frames, while the file holds only 4410 frames,
    // or 8820 bytes.
    lying.statedDataBytes = 88200;
    const std::string path = dir.write("short.wav", waveFile(lying, sineData(4410, 1, 44100, 440)));
    AudioCache cache;
    cache.fileFullPath = path;
    cache.readDataTask(cache.id);
    // libsndfile trusts the file size over the header: it reads 4410 frames
    // and says so, so this one decodes whole.
    EXPECT_EQ(AudioCache::State::READY, cache.state());
    EXPECT_EQ(4410u, cache.totalFrames);
}

}  // namespace
}  // namespace test
}  // namespace lark

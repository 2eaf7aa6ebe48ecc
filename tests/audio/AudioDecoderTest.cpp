/*
 * Checks that AudioDecoder opens sounds from a path or from memory, reports their shape and hands
 * them out as interleaved 16-bit frames. Fixture tones and small WAV and AIFF files built in the
 * tests go in; frame counts, sample values and captured log lines are compared. A decoder must be
 * open before it reads or seeks, and each read moves its position on, so the order of calls within
 * a test matters. Refused input has to leave the decoder closed, while damaged or unusual input
 * that is accepted must give only the frames really there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lark/audio/ios/AudioDecoder.h"
#include "tests/audio/FloatTones.h"
#include "tests/audio/WaveBytes.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {
namespace {

using experimental::AudioDecoder;

// The shape a fixture must open with. A frame holds one sample for each channel, so one second at
// 44100 Hz is 44100 frames in mono and in stereo alike.
struct ToneCase {
    const char* file;
    uint32_t channels;
    uint32_t rate;
    uint32_t frames;
};

class AudioDecoderFormats : public ::testing::TestWithParam<ToneCase> {};

TEST_P(AudioDecoderFormats, OpensWithTheFileShapeAndReadsEveryFrame) {
    const ToneCase& tone = GetParam();
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(fixturePath(tone.file).c_str()));
    EXPECT_EQ(tone.channels, decoder.channelCount());
    // Two bytes for each channel whatever the file's own encoding: 2 in mono, 4 in stereo. Callers
    // size their buffers by this.
    EXPECT_EQ(2 * tone.channels, decoder.frameBytes());
    EXPECT_EQ(tone.rate, decoder.sampleRate());
    EXPECT_EQ(tone.frames, decoder.totalFrameCount());
    // Reads go on where the last stopped, and the whole length is there.
    std::vector<char> buffer(size_t(4096) * decoder.frameBytes());
    // A read of 0 frames ends the loop. With full reads, 44100 frames take ten of 4096 and a last
    // one of 3140.
    uint32_t total = 0;
    while (uint32_t got = decoder.readFrames(4096, buffer.data())) total += got;
    EXPECT_EQ(tone.frames, total);
    // A seek back reads the same first frames again.
    ASSERT_TRUE(decoder.seek(0));
    std::vector<char> again(buffer.size());
    EXPECT_EQ(4096u, decoder.readFrames(4096, again.data()));
}

// One second of the tone in four encodings, then in stereo. The last file keeps its rate of 192000
// Hz instead of being brought down to 44100; its 297600 frames last 1.55 s.
INSTANTIATE_TEST_SUITE_P(Tones, AudioDecoderFormats,
                         ::testing::Values(ToneCase{"audio/tone440-mono.wav", 1, 44100, 44100},
                                           ToneCase{"audio/tone440-mono.flac", 1, 44100, 44100},
                                           ToneCase{"audio/tone440-mono.ogg", 1, 44100, 44100},
                                           ToneCase{"audio/tone440-mono.mp3", 1, 44100, 44100},
                                           ToneCase{"audio/tone440-stereo.wav", 2, 44100, 44100},
                                           ToneCase{"audio/stream440-stereo.flac", 2, 192000, 297600}));

class AudioDecoderFloatFiles : public ::testing::TestWithParam<FloatToneFile> {};

// Float files have to come out as 16-bit samples at the level they were written with, one step of
// rounding allowed.
TEST_P(AudioDecoderFloatFiles, DecodeAtTheFilesOwnLevel) {
    const FloatToneFile& tone = GetParam();
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(fixturePath(tone.file).c_str()));
    ASSERT_EQ(uint32_t(tone.channels), decoder.channelCount());
    EXPECT_EQ(uint32_t(kFloatToneRate), decoder.sampleRate());
    ASSERT_EQ(kFloatToneFrames, decoder.totalFrameCount());
    std::vector<int16_t> samples(size_t(kFloatToneFrames) * tone.channels);
    // Odd-sized reads: the conversion must not lose or repeat a frame.
    uint32_t total = 0;
    while (total < kFloatToneFrames) {
        // Samples are interleaved, so the write position is frames already read times channels:
        // after one full read of a stereo file it is 997 * 2 = 1994.
        const uint32_t got =
            decoder.readFrames(997, reinterpret_cast<char*>(samples.data() + total * tone.channels));
        // A file that ends early leaves the loop here and fails the count below, instead of
        // looping forever.
        if (got == 0) break;
        total += got;
    }
    ASSERT_EQ(kFloatToneFrames, total);
    // Neither a lost scale (-1, 0, 1) nor one to the file's peak (0 dBFS).
    EXPECT_LE(largestFloatToneDeviation(samples.data(), total, tone.channels), 1);
    // A seek lands on the same samples.
    ASSERT_TRUE(decoder.seek(1000));
    // Room for a stereo frame, since reading one frame writes a sample for each channel. Only the
    // first channel is compared; in stereo, frame 1000 starts at sample 2000.
    int16_t frame[2];
    ASSERT_EQ(1u, decoder.readFrames(1, reinterpret_cast<char*>(frame)));
    EXPECT_EQ(samples[size_t(1000) * tone.channels], frame[0]);
}

INSTANTIATE_TEST_SUITE_P(Tones, AudioDecoderFloatFiles, ::testing::ValuesIn(floatToneFiles()));

// A float is scaled by 32768, rounded to the nearest step and clipped. So 0.5 gives 16384, 1.6 /
// 32768 gives 2, and 1.0 would be 32768 and becomes 32767, while -1.0 just fits as -32768.
// Infinities clip like other large values and NaN becomes 0.
TEST(AudioDecoder, FloatSamplesAreRoundedAndClippedTo16Bits) {
    const double inf = HUGE_VAL;
    const std::vector<double> in = {0.0,         0.5,         -0.5,         1.0,          -1.0, 1.5,  -1.5,
                                    1.4 / 32768, 1.6 / 32768, -1.6 / 32768, 0.25 / 32768, inf,  -inf, NAN};
    const std::vector<int16_t> out = {0, 16384, -16384, 32767, -32768, 32767,  -32768,
                                      1, 2,     -2,     0,     32767,  -32768, 0};
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        WaveHeader header;
        // Tag 3 marks IEEE float samples in a WAV header; both widths must give the same 16-bit
        // results.
        header.formatTag = 3;
        header.bitsPerSample = uint16_t(bits);
        const std::string bytes = waveFile(header, floatData(in, bits));
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.openBytes(bytes.data(), bytes.size()));
        // Filled with 123, a value not expected anywhere, so that a sample left unwritten shows.
        std::vector<int16_t> decoded(in.size(), 123);
        ASSERT_EQ(in.size(),
                  decoder.readFrames(uint32_t(in.size()), reinterpret_cast<char*>(decoded.data())));
        EXPECT_EQ(out, decoded);
    }
}

// libsndfile cannot seek in GSM 6.10: the decoder still seeks, both ways.
TEST(AudioDecoder, SeeksInAFileLibsndfileCannotSeekIn) {
    const std::string path = fixturePath("audio/gsm440-mono.wav");
    const Bytes bytes = readBytes(path);
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "memory" : "path");
        AudioDecoder decoder;
        ASSERT_TRUE(inMemory ? decoder.openBytes(bytes.data(), bytes.size())
                             : decoder.openFile(path.c_str()));
        const uint32_t frames = decoder.totalFrameCount();
        // The farthest target below is 7000 and 1000 frames are read from it, so the file needs at
        // least 8000.
        ASSERT_GE(frames, 8000u);
        std::vector<int16_t> whole(frames);
        // The reference for all later comparisons, read in one pass without a seek. It leaves the
        // decoder at the end, so the first seek already goes backwards.
        ASSERT_EQ(frames, decoder.readFramesPadded(frames, reinterpret_cast<char*>(whole.data())));
        // Back from the end, further back, back over the 1000 frames just read, forward past
        // unread ones, and to the very start.
        for (const uint32_t target : {5000u, 100u, 100u, 7000u, 0u}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder.seek(target));
            std::vector<int16_t> part(1000);
            ASSERT_EQ(1000u, decoder.readFrames(1000, reinterpret_cast<char*>(part.data())));
            EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + target));
        }
        // To the end, as the cache's length check does, but not beyond.
        ASSERT_TRUE(decoder.seek(frames));
        EXPECT_EQ(0u, decoder.readFrames(10, reinterpret_cast<char*>(whole.data())));
        // The end is a valid position where reads give 0 frames; one frame further is refused. The
        // seek and read after it show that the refusal leaves the decoder usable.
        EXPECT_FALSE(decoder.seek(frames + 1));
        ASSERT_TRUE(decoder.seek(0));
        EXPECT_EQ(10u, decoder.readFrames(10, reinterpret_cast<char*>(whole.data())));
    }
}

// The padded read returns the number of real frames, not of frames written to the buffer, so a
// caller can still tell where the sound stops.
TEST(AudioDecoder, PaddedReadAtTheEndZeroFillsWhatIsMissing) {
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(fixturePath("audio/tone440-mono.wav").c_str()));
    ASSERT_TRUE(decoder.seek(44100 - 100));
    // Prefilled with 'x', so zeros can only come from the decoder. 100 frames are left, which take
    // 200 bytes; the other 1800 must be cleared.
    std::vector<char> buffer(1000 * 2, 'x');
    EXPECT_EQ(100u, decoder.readFramesPadded(1000, buffer.data()));
    for (size_t i = 200; i < buffer.size(); ++i) ASSERT_EQ(0, buffer[i]) << "byte " << i;
    EXPECT_EQ(0u, decoder.readFramesPadded(10, buffer.data()));
}

// Each refusal has its own log line, so one capture serves the whole test. The decoder starts
// closed, where even an otherwise valid read fails, and is then opened so that the checks of the
// arguments are reached.
TEST(AudioDecoder, RefusesBadReadsAndSeeksWithTheirLines) {
    LogCapture log;
    AudioDecoder decoder;
    char byte[4];
    EXPECT_EQ(0u, decoder.readFrames(1, byte));
    EXPECT_TRUE(log.contains("E/AudioDecoder (133): (!isOpened()) failed, message: decoder isn't openned"));
    EXPECT_FALSE(decoder.seek(0));
    EXPECT_TRUE(log.contains("E/AudioDecoder (176): (!isOpened()) failed"));
    ASSERT_TRUE(decoder.openFile(fixturePath("audio/tone440-mono.wav").c_str()));
    EXPECT_EQ(0u, decoder.readFrames(0, byte));
    EXPECT_TRUE(log.contains("E/AudioDecoder (135): (framesToRead == 0) failed, message: frameToRead is 0"));
    EXPECT_EQ(0u, decoder.readFrames(AudioDecoder::INVALID_FRAME_INDEX, byte));
    EXPECT_TRUE(log.contains("E/AudioDecoder (134): (framesToRead == INVALID_FRAME_INDEX) failed"));
    EXPECT_EQ(0u, decoder.readFrames(1, nullptr));
    EXPECT_TRUE(log.contains("E/AudioDecoder (136): (pcmBuf == nullptr) failed, message: pcmBuf is nullptr"));
    EXPECT_FALSE(decoder.seek(AudioDecoder::INVALID_FRAME_INDEX));
    EXPECT_TRUE(log.contains("E/AudioDecoder (177): (frameOffset == INVALID_FRAME_INDEX) failed"));
    EXPECT_FALSE(decoder.openFile(""));
    EXPECT_TRUE(
        log.contains("E/AudioDecoder (54): (path == nullptr || strlen(path) == 0) failed, message: "
                     "Invalid path!"));
    // The tone file was open until the refused openFile: a failed open does not keep the earlier
    // file.
    EXPECT_FALSE(decoder.isOpened());
}

// A file that must not open, with a piece of the log line its refusal must leave.
struct HostileCase {
    const char* name;
    std::string bytes;
    // Only the tag "E/AudioDecoder (" where the case leaves open which check refuses the file.
    const char* line;
};

std::vector<HostileCase> hostileFiles() {
    // A tenth of a second, 4410 mono frames of two bytes. Most cases wrap this same sound, so the
    // header alone makes the difference.
    const std::string tone = sineData(4410, 1, 44100, 440);
    WaveHeader threeChannels;
    threeChannels.channels = 3;
    WaveHeader eightChannels;
    eightChannels.channels = 8;
    WaveHeader noChannels;
    noChannels.channels = 0;
    WaveHeader rateZero;
    rateZero.sampleRate = 0;
    WaveHeader rateHuge;
    rateHuge.sampleRate = 1000000000;
    WaveHeader floatTag;
    // A tag for no known format, unlike the 3 used for float samples.
    floatTag.formatTag = 0x1234;
    WaveHeader sevenBits;
    sevenBits.bitsPerSample = 7;
    // The same wrapping with nothing altered. The header-only case takes its first 20 bytes, so
    // there the cut alone causes the refusal.
    const std::string valid = waveFile(WaveHeader(), tone);
    return {
        {"zero-length", "", "ExtAudioFileOpenURL FAILED"},
        {"garbage", std::string(512, '\x5a'), "ExtAudioFileOpenURL FAILED"},
        {"header only", valid.substr(0, 20), "ExtAudioFileOpenURL FAILED"},
        {"no frames", waveFile(WaveHeader(), ""), "E/AudioDecoder (96): (totalFrames <= 0) failed"},
        {"three channels", waveFile(threeChannels, sineData(100, 3, 44100, 440)),
         "E/AudioDecoder (70): (fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, "
         "channel count "
         "is greater than stereo!"},
        {"eight channels", waveFile(eightChannels, sineData(100, 8, 44100, 440)), "E/AudioDecoder ("},
        {"no channels", waveFile(noChannels, tone), "E/AudioDecoder ("},
        {"rate 0", waveFile(rateZero, tone), "E/AudioDecoder ("},
        {"rate 10^9", waveFile(rateHuge, tone), "E/AudioDecoder ("},
        {"unknown format tag", waveFile(floatTag, tone), "ExtAudioFileOpenURL FAILED"},
        // libsndfile reads these as 1 Hz and as 8-bit samples.
        {"AIFF rate 0", aiffFile(0.0, tone),
         "E/AudioDecoder (72): (sampleRate out of range) failed, message: Unsupported Format, sample rate 0"},
        {"AIFF rate 0.5", aiffFile(0.5, tone), "E/AudioDecoder (72): (sampleRate out of range) failed"},
        // libsndfile takes the second rate: the first may not pass for it.
        {"AIFF rates 8000 then 2^26", aiffFile({8000.0, 67108864.0}, tone),
         "E/AudioDecoder (72): (sampleRate out of range) failed, message: Unsupported Format, sample rate "
         "67108864"},
        {"7-bit samples", waveFile(sevenBits, std::string(4410, '\x40')),
         "E/AudioDecoder (73): (fileFormat.mBitsPerChannel < 8) failed, message: Unsupported Format, 7-bit "
         "samples"},
    };
}

TEST(AudioDecoder, HostileFilesAreRefusedWithALine) {
    TempDir dir("decoder");
    for (const HostileCase& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        // A new capture for each case, so a line logged for an earlier file cannot satisfy this
        // one.
        LogCapture log;
        AudioDecoder decoder;
        const std::string path = dir.write("hostile.wav", hostile.bytes);
        EXPECT_FALSE(decoder.openFile(path.c_str()));
        EXPECT_FALSE(decoder.isOpened());
        EXPECT_TRUE(log.contains(hostile.line)) << log.last();
        // The same bytes from memory meet the same checks.
        AudioDecoder fromMemory;
        // Only the result is checked here. The zero-length case passes a size of 0.
        EXPECT_FALSE(fromMemory.openBytes(hostile.bytes.data(), hostile.bytes.size()));
    }
}

// What the header states decides, where libsndfile widens or rounds: these
// neighbours of the refused files play.
TEST(AudioDecoder, HeaderValuesNextToTheRefusedOnesAreKept) {
    const std::string tone = sineData(4410, 1, 44100, 440);
    WaveHeader eightBits;
    eightBits.bitsPerSample = 8;
    WaveHeader twelveBits;
    twelveBits.bitsPerSample = 12;
    // Each case holds 4410 frames: 8-bit samples take one byte each, and 12-bit ones take two, so
    // the 16-bit tone data serves for them unchanged.
    const struct {
        const char* name;
        std::string bytes;
        uint32_t rate;
    } cases[] = {
        {"AIFF 22050 Hz", aiffFile(22050.0, tone), 22050},
        {"AIFF 1 Hz", aiffFile(1.0, tone), 1},
        {"8-bit WAV", waveFile(eightBits, std::string(4410, '\x40')), 44100},
        {"12-bit WAV", waveFile(twelveBits, tone), 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.openBytes(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(c.rate, decoder.sampleRate());
        // Two bytes a frame even for the 8-bit file, because the output is 16-bit whatever the
        // input width.
        std::vector<char> buffer(2 * 4410);
        EXPECT_EQ(4410u, decoder.readFrames(4410, buffer.data()));
    }
}

TEST(AudioDecoder, HeaderThatOverstatesItsDataReadsOnlyWhatIsThere) {
    TempDir dir("decoder");
    WaveHeader lying;
    // 2147483632 bytes, or 1073741816 mono frames, are claimed, while 8820 bytes follow.
    lying.statedDataBytes = 0x7FFFFFF0;
    const std::string path = dir.write("lying.wav", waveFile(lying, sineData(4410, 1, 44100, 440)));
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(path.c_str()));
    std::vector<char> buffer(size_t(8192) * 2);
    uint32_t total = 0;
    while (uint32_t got = decoder.readFrames(8192, buffer.data())) total += got;
    EXPECT_EQ(4410u, total);
    // The stated total may exceed what can be read, so the real length of such a file is the sum
    // of its reads.
    EXPECT_LE(total, decoder.totalFrameCount());
}

}  // namespace
}  // namespace test
}  // namespace lark

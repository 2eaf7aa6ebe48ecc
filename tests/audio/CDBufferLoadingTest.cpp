/*
 * Checks the path of a sound from its file to an OpenAL buffer. The readers turn a file into 8 or
 * 16-bit samples or refuse it with a log line, the buffer manager gives files their ids and reuses
 * freed ones, and the engine loads lists on a thread of its own. A last group sets the limits on
 * sound memory low and follows the bytes held. Files are written for each case or taken from
 * fixtures, and completion of an asynchronous load reaches the tests through runFrame().
 */
#include <sndfile.h>

#include <atomic>
#include <fstream>

#include "lark/audio/ios/CDAsynchBufferLoader.h"
#include "lark/audio/ios/CDBufferManager.h"
#include "lark/audio/ios/CDSoundEngine.h"
#include "lark/audio/ios/SoundDataReader.h"
#include "lark/audio/ios/SoundMemory.h"
#include "lark/base/Configuration.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "tests/audio/FloatTones.h"
#include "tests/audio/SoundTest.h"
#include "tests/audio/WaveBytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace test {
namespace {

class SoundDataReaderTest : public SoundTest {};

TEST_F(SoundDataReaderTest, ReadersGiveTheFormatOpenALTakes) {
    // The name matters as well as the content, since the extension decides how a file is read. An
    // AIFF file is converted under the name tone.aiff here, while the same kind of file named
    // aiff.wav is refused in a later test.
    const struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        ALenum expected;
        int bytesPerFrame;
    } cases[] = {
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, AL_FORMAT_MONO16, 2},
        {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, AL_FORMAT_STEREO16, 4},
        {"mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, AL_FORMAT_MONO8, 1},
        {"stereo8.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 11025, AL_FORMAT_STEREO8, 2},
        {"noextension", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, AL_FORMAT_MONO16, 2},
        // Not "wav": converted to 16 bits whatever they hold.
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, AL_FORMAT_MONO16, 2},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, AL_FORMAT_STEREO16, 4},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 44100, AL_FORMAT_MONO16, 2},
        {"float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2, 44100, AL_FORMAT_STEREO16, 4},
    };
    for (const Case& c : cases) {
        ToneSpec spec;
        spec.format = c.format;
        spec.channels = c.channels;
        spec.rate = c.rate;
        spec.seconds = 0.25;
        const std::optional<OpenALAudioData> data = readAudioDataForOpenAL(tone(c.name, spec));
        ASSERT_TRUE(data.has_value()) << c.name;
        EXPECT_EQ(data->format, c.expected) << c.name;
        EXPECT_EQ(data->frequency, c.rate) << c.name;
        // The size is counted in whole frames: 22050 / 4 gives 5512 in integer arithmetic, and at
        // 4 bytes a frame the stereo file is expected to hold 22048 bytes.
        EXPECT_EQ(data->size(), c.rate / 4 * c.bytesPerFrame) << c.name;
    }
}

TEST_F(SoundDataReaderTest, ConvertedSamplesKeepTheTone) {
    ToneSpec spec;
    spec.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    spec.frequency = 1000.0;
    spec.amplitude = 0.5;
    const std::optional<OpenALAudioData> data = readConvertedAudioData(tone("k.flac", spec));
    ASSERT_TRUE(data.has_value());
    // Two bytes make one 16-bit sample, so the number of samples is half that of the bytes.
    std::vector<float> samples(data->bytes.size() / 2);
    const auto* shorts = reinterpret_cast<const short*>(data->bytes.data());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Dividing by 32768 brings the full 16-bit range to -1.0 up to just under 1.0, the scale
        // on which the amplitude of 0.5 was given.
        samples[i] = shorts[i] / 32768.0f;
    }
    EXPECT_NEAR(frequencyOf(samples, 44100), 1000.0, 3.0);
    // A sine of amplitude 0.5 has an RMS of about 0.354. Pitch alone would not reveal a conversion
    // that changed the level.
    EXPECT_NEAR(rmsOf(samples), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(SoundDataReaderTest, ConvertedFloatFilesKeepTheirOwnLevel) {
    for (const FloatToneFile& tone : floatToneFiles()) {
        SCOPED_TRACE(tone.file);
        const std::optional<OpenALAudioData> data = readConvertedAudioData(fixturePath(tone.file));
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->format, tone.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(data->frequency, kFloatToneRate);
        // An ASSERT, because the copy and the comparison below read this many samples and would
        // run past the data if it were shorter.
        ASSERT_EQ(size_t(data->size()), size_t(kFloatToneFrames) * tone.channels * 2);
        std::vector<int16_t> samples(data->bytes.size() / 2);
        // Copied, not cast, so that the samples are read as properly aligned 16-bit integers.
        std::memcpy(samples.data(), data->bytes.data(), data->bytes.size());
        // A file peaking at -3 dBFS plays at -3 dBFS, not at 0 dBFS.
        EXPECT_LE(largestFloatToneDeviation(samples.data(), kFloatToneFrames, tone.channels), 1);
    }
}

TEST_F(SoundDataReaderTest, ConvertedFloatSamplesAreClippedAtFullScale) {
    WaveHeader header;
    // In a WAVE header format 3 means floating-point samples, which can hold values beyond full
    // scale where integers cannot.
    header.formatTag = 3;
    header.bitsPerSample = 32;
    // The bytes are a WAVE file despite the .caf name; libsndfile goes by the content when it
    // opens a file for reading.
    writeFile(dir / "hot.caf", waveFile(header, floatData({0.25, 1.5, -1.5, NAN, -0.25}, 32)));
    const std::optional<OpenALAudioData> data = readConvertedAudioData(dir / "hot.caf");
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->size(), 10);
    std::vector<int16_t> samples(5);
    std::memcpy(samples.data(), data->bytes.data(), 10);
    // Scaled by 32768, 0.25 gives 8192 and -0.25 gives -8192. The values of 1.5 and -1.5 stop at
    // the ends of the range instead of wrapping to the opposite sign, and NaN becomes 0.
    EXPECT_EQ(samples, std::vector<int16_t>({8192, 32767, -32768, 0, -8192}));
}

// libsndfile reads an AIFF rate below 1 Hz as 1 Hz and 7-bit samples as
// 8-bit ones; the header's own values are refused.
TEST_F(SoundDataReaderTest, HeaderValuesLibsndfileWouldChangeAreRefused) {
    // These are 8820 bytes, or 4410 frames of 16-bit mono. The refused files thus carry real
    // sample data, and their header is what they are refused for.
    const std::string samples(4410 * 2, '\x10');
    WaveHeader sevenBits;
    sevenBits.bitsPerSample = 7;
    const struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"zero.aiff", aiffFile(0.0, samples), "has a sample rate of 0 Hz"},
        {"half.aiff", aiffFile(0.5, samples), "has a sample rate of 0.5 Hz"},
        // libsndfile takes the second rate: the first may not pass for it.
        {"twice.aiff", aiffFile({8000.0, 67108864.0}, samples), "has a sample rate of 67108864 Hz"},
        {"seven.wav", waveFile(sevenBits, std::string(4410, '\x40')), "has 7-bit samples"},
        {"seven.snd", waveFile(sevenBits, std::string(4410, '\x40')), "has 7-bit samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / c.name, c.bytes);
        // Created after the file is written, so that it captures the reader's own lines.
        LogCapture log;
        EXPECT_FALSE(readAudioDataForOpenAL(dir / c.name).has_value());
        EXPECT_TRUE(log.contains(c.logged)) << log.last();
    }
    // Their neighbours play.
    writeFile(dir / "rate.aiff", aiffFile(22050.0, samples));
    // The same samples under an ordinary rate load, which shows that the refusals above come from
    // the rate and not from the way aiffFile() builds its files.
    const std::optional<OpenALAudioData> aiff = readAudioDataForOpenAL(dir / "rate.aiff");
    ASSERT_TRUE(aiff.has_value());
    EXPECT_EQ(aiff->frequency, 22050);
}

TEST_F(SoundDataReaderTest, WaveReaderRefusesWhatOpenALCannotTake) {
    // The .wav files are handed over as they are and not converted, so a layout OpenAL has no
    // format for must be refused. Each row differs in a single respect, and its log line has to
    // name that one.
    const struct Case {
        const char* name;
        int format;
        int channels;
        const char* logged;
    } cases[] = {
        {"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, "has 24 bits per sample"},
        {"big.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, "is big-endian"},
        {"aiff.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, "is big-endian"},
        {"law.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, "is not linear PCM"},
        {"eight.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8, "has 8 channels"},
    };
    for (const Case& c : cases) {
        ToneSpec spec;
        spec.format = c.format;
        spec.channels = c.channels;
        spec.seconds = 0.1;
        const std::string path = tone(c.name, spec);
        LogCapture log;
        EXPECT_FALSE(readAudioDataForOpenAL(path).has_value()) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
}

// A canonical 44-byte WAV header, each field settable.
std::string waveHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
    // Writing the header by hand allows values that an encoder would not produce, such as zero
    // channels or a data size larger than the file.
    std::string header;
    auto put32 = [&](uint32_t v) {
        // Lowest byte first, as WAVE requires: 44100 is 0xAC44 and is written as 44 AC 00 00.
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        header.push_back(static_cast<char>(v & 0xFF));
        header.push_back(static_cast<char>(v >> 8));
    };
    header += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so of the 44 header bytes 36 are counted.
    // Even the largest size used here, 0x7FFFFFF0, gives 0x80000014 and still fits 32 bits.
    put32(36 + dataBytes);
    header += "WAVEfmt ";
    // The format chunk is 16 bytes long, which is the plain PCM form without an extension, and the
    // 1 after it marks linear PCM.
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * bits / 8);
    // The bytes of one frame: 2 for 16-bit mono, and 0 when channels is 0, a value that a reader
    // must not divide by.
    put16(static_cast<uint16_t>(channels * bits / 8));
    put16(bits);
    header += "data";
    put32(dataBytes);
    return header;
}

TEST_F(SoundDataReaderTest, HostileFilesAreRefusedWithALogLine) {
    const std::string samples(2000, '\x10');
    // The two "hugerate" rows carry the same kind of WAVE bytes under different extensions, so
    // that both ways of reading a file meet an impossible rate. The bytes of truncated.ogg are
    // filled in by the loop, as they come from a real file.
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.wav", ""},
        {"garbage.wav", std::string(300, '\x7f')},
        {"garbage.ogg", "OggS" + std::string(300, '\x01')},
        {"headeronly.wav", waveHeader(1, 44100, 16, 0)},
        {"zerochannels.wav", waveHeader(0, 44100, 16, 2000) + samples},
        {"zerorate.wav", waveHeader(1, 0, 16, 2000) + samples},
        {"hugerate.wav", waveHeader(1, 1000000000, 16, 2000) + samples},
        {"hugerate.flac", waveHeader(2, 1000000000, 16, 2000) + samples},
        {"truncated.ogg", ""},
    };
    ToneSpec ogg;
    ogg.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    const Bytes whole = readBytes(tone("whole.ogg", ogg));
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        if (std::string(c.name) == "truncated.ogg") {
            // The first 60 bytes of a valid Ogg file: it begins correctly and breaks off before
            // any sound can be decoded.
            bytes.assign(whole.begin(), whole.begin() + 60);
        }
        writeFile(dir / c.name, bytes);
        LogCapture log;
        EXPECT_FALSE(readAudioDataForOpenAL(dir / c.name).has_value()) << c.name;
        EXPECT_TRUE(log.contains("SoundDataReader")) << c.name;
    }
}

TEST_F(SoundDataReaderTest, HeaderClaimingMoreThanTheFileHoldsGivesWhatIsThere) {
    const std::string samples(2000, '\x10');
    // The header claims 2147483632 bytes where 2000 follow. The reader must size its result by
    // what it could read, not by the claim.
    writeFile(dir / "liar.wav", waveHeader(1, 44100, 16, 0x7FFFFFF0) + samples);
    const std::optional<OpenALAudioData> data = readAudioDataForOpenAL(dir / "liar.wav");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 2000);
}

// The buffer manager works on an engine that the fixture owns through a reference count. The
// engine is made first and released last, and a test that ends either early has to leave members
// that TearDown can still handle.
class CDBufferManagerTest : public SoundTest {
protected:
    void SetUp() override {
        engine = new CDSoundEngine();
        manager = std::make_unique<CDBufferManager>(engine);
    }
    void TearDown() override {
        // The manager goes first because it was given the engine and must not outlive it.
        manager.reset();
        engine->release();
    }

    CDSoundEngine* engine = nullptr;
    std::unique_ptr<CDBufferManager> manager;
};

TEST_F(CDBufferManagerTest, AFileLoadsOnceAndKeepsItsId) {
    const std::string path = tone("a.wav");
    // With false the call only looks the file up, and -1 means that it is not loaded. With true it
    // loads the file when needed.
    EXPECT_EQ(manager->bufferForFile(path, false), -1);
    const int id = manager->bufferForFile(path, true);
    EXPECT_EQ(id, 0);
    // Gone from the disk: the second ask is answered without loading.
    std::remove(path.c_str());
    EXPECT_EQ(manager->bufferForFile(path, true), id);
    EXPECT_TRUE(engine->validateBufferId(id));
}

TEST_F(CDBufferManagerTest, FreedIdsAreReusedLastFirst) {
    const int a = manager->bufferForFile(tone("a.wav"), true);
    const int b = manager->bufferForFile(tone("b.wav"), true);
    const int c = manager->bufferForFile(tone("c.wav"), true);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    // Ids 0 and then 2 are freed. The last one freed is handed out first, so d.wav gets 2 and
    // e.wav gets 0; with none left over, f.wav takes the next new id, 3.
    manager->releaseBufferForFile(dir / "a.wav");
    manager->releaseBufferForFile(dir / "c.wav");
    EXPECT_FALSE(engine->validateBufferId(a));
    // The expected ids depend on the order of these three loads, so a load added between them
    // changes the results that follow.
    EXPECT_EQ(manager->bufferForFile(tone("d.wav"), true), 2);
    EXPECT_EQ(manager->bufferForFile(tone("e.wav"), true), 0);
    EXPECT_EQ(manager->bufferForFile(tone("f.wav"), true), 3);
}

TEST_F(CDBufferManagerTest, AFailedLoadGivesItsIdBack) {
    // The failed load had taken id 0. Were it not given back, the next file would get 1.
    EXPECT_EQ(manager->bufferForFile(dir / "missing.wav", true), -1);
    EXPECT_EQ(manager->bufferForFile(tone("a.wav"), true), 0);
}

TEST_F(CDBufferManagerTest, AsynchronousListLoadsEveryFileThenTellsTheMainThread) {
    // With its loading thread refused, the list loads on the calling thread
    // and the main thread hears of it as ever.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "loading thread refused" : "loading thread");
        // The second pass uses ids 4 to 7, so that buffers loaded by the first pass cannot make
        // its checks succeed.
        const int first = refused ? 4 : 0;
        std::vector<CDBufferLoadRequest> requests;
        for (int i = first; i < first + 4; ++i) {
            requests.emplace_back(
                i, tone("async" + std::to_string(i) + ".ogg",
                        ToneSpec{SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 440.0, 0.5, 0.5}));
        }
        int completions = 0;
        auto* center = standin::NotificationCenter::getDefault();
        // Progress is checked inside the observer: it must already be 1 when the completion is
        // announced. The observer refers to a counter local to this pass, so it is removed before
        // the pass ends.
        center->addObserver(this, kCDN_AsynchLoadComplete, [&](const standin::Notification&) {
            ++completions;
            EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
        });
        {
            // A count of 0 lets no loading thread start and 1 lets the one through. The block
            // around it ends the refusal before the frames run.
            RefusedThreads refusal("CDSoundEngine", refused ? 0 : 1);
            LogCapture logs;
            engine->loadBuffersAsynchronously(requests);
            EXPECT_EQ(refused, logs.contains("cannot start a loading thread")) << logs.last();
        }
        // This also holds when the list was loaded on the calling thread. A caller may therefore
        // finish its own work after the call before the observer runs.
        EXPECT_EQ(completions, 0) << "told in a later frame";
        // Waits for at most 500 frames of 10 ms, about 5 seconds, so that a lost notification
        // fails the test instead of hanging it.
        for (int frame = 0; frame < 500 && completions == 0; ++frame) {
            runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        center->removeObserver(this);
        EXPECT_EQ(completions, 1);
        for (int i = first; i < first + 4; ++i) {
            // The notification alone would not prove that the files were loaded, so each id of
            // this pass is checked in the engine.
            EXPECT_TRUE(engine->validateBufferId(i)) << i;
        }
    }
}

TEST_F(CDBufferManagerTest, AFailedFileInTheListStopsNothingAndProgressEndsAtOne) {
    std::vector<CDBufferLoadRequest> requests;
    for (int i = 0; i < 4; ++i) {
        requests.emplace_back(i, i == 2 ? dir / "missing.wav" : tone("step" + std::to_string(i) + ".wav"));
    }
    std::atomic<bool> cancelled{false};
    CDAsynchBufferLoader loader(requests, engine);
    // Calling main() directly runs the load on this thread, so the results can be checked at once
    // without waiting. The flag stays false, so the whole list is worked through.
    loader.main(cancelled);
    // The missing file counts as handled: progress reaches 1 after four requests even though only
    // three buffers could be filled.
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(1));
    EXPECT_FALSE(engine->validateBufferId(2));
    EXPECT_TRUE(engine->validateBufferId(3));
    // Runs a frame while the engine still exists, so that anything the loader left for the main
    // thread is delivered before TearDown releases it.
    runFrame();
}

TEST_F(CDBufferManagerTest, EngineEndingDuringAnAsynchronousLoadWaitsForIt) {
    std::vector<CDBufferLoadRequest> requests;
    // Each file decodes to 352,800 bytes, 2.8 million in all, to make it likely that the engine is
    // released while the loader is still at work.
    for (int i = 0; i < 8; ++i) {
        requests.emplace_back(i,
                              tone("end" + std::to_string(i) + ".flac",
                                   ToneSpec{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 440.0, 2.0, 0.5}));
    }
    engine->loadBuffersAsynchronously(requests);
    manager.reset();
    // The loader writes into this engine, so the release has to wait for it.
    engine->release();
    // TearDown releases whatever engine points to, so it needs a live one here. The frame that
    // follows shows that a late completion does no harm once the old engine is gone.
    engine = new CDSoundEngine();
    runFrame();
}

// The sound memory limits, set small so that short tones meet them; each
// test leaves the defaults behind.
class SoundMemoryTest : public CDBufferManagerTest {
protected:
    void TearDown() override {
        // The engine is released first, so that its buffers have given back their bytes before the
        // limits change.
        CDBufferManagerTest::TearDown();
        // The settings are emptied as well as the limits restored, because a load reads the
        // settings again and would bring the small values back.
        Configuration::getInstance()->setValue("lark.audio.sound_limit_mb", Value());
        Configuration::getInstance()->setValue("lark.audio.memory_limit_mb", Value());
        SoundMemory::setLimit(SoundMemory::kDefaultLimit);
        SoundMemory::setSoundLimit(SoundMemory::kDefaultSoundLimit);
    }
    // Mono 16-bit at 44.1 kHz: 88,200 bytes a second.
    std::string monoTone(const std::string& name, double seconds) {
        return tone(name, ToneSpec{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 440.0, seconds, 0.5});
    }
};

TEST_F(SoundMemoryTest, ASoundPastALimitIsRefusedFromItsHeaderWithOneLineNamingTheSetting) {
    // A megabyte is 1,048,576 bytes here: 0.1 allows 104,857 and admits the tone of 88,200 bytes,
    // while 0.05 allows 52,428 and refuses it. In each refused row only one of the two limits is
    // too small, so the log line must name that one.
    const struct Case {
        const char* name;
        double soundMb;
        double allMb;
        double seconds;
        const char* setting;  // null: loads
    } cases[] = {
        {"fits.flac", 0.1, 1.0, 1.0, nullptr},
        {"one-sound.flac", 0.05, 1.0, 1.0, "lark.audio.sound_limit_mb"},
        {"all-sounds.flac", 1.0, 0.05, 1.0, "lark.audio.memory_limit_mb"},
    };
    for (const Case& c : cases) {
        // Read from the settings at the load, as a game's settings file gives them.
        Configuration::getInstance()->setValue("lark.audio.sound_limit_mb", Value(c.soundMb));
        Configuration::getInstance()->setValue("lark.audio.memory_limit_mb", Value(c.allMb));
        const std::string path = monoTone(c.name, c.seconds);
        LogCapture log;
        const int id = manager->bufferForFile(path, true);
        if (c.setting == nullptr) {
            EXPECT_GE(id, 0) << c.name;
            EXPECT_EQ(SoundMemory::getHeldBytes(), 88200u) << c.name;
            // Released at once, so that the next row starts from zero held bytes and its result
            // depends on its own limits alone.
            manager->releaseBufferForFile(path);
            EXPECT_EQ(SoundMemory::getHeldBytes(), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(id, -1) << c.name;
        // An ASSERT, since the message below reads the first line and there must be one.
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.name) && log.contains(c.setting) && log.contains("88200 bytes"))
            << log.lines()[0];
    }
}

TEST_F(SoundMemoryTest, LoadedEffectsHoldTheirBytesUntilUnloaded) {
    // 209,715 bytes: two seconds of mono, not three.
    Configuration::getInstance()->setValue("lark.audio.memory_limit_mb", Value(0.2));
    const std::string first = monoTone("first.flac", 1.0);
    const std::string second = monoTone("second.flac", 1.0);
    const std::string third = monoTone("third.flac", 1.0);
    EXPECT_GE(manager->bufferForFile(first, true), 0);
    EXPECT_GE(manager->bufferForFile(second, true), 0);
    EXPECT_EQ(SoundMemory::getHeldBytes(), 176400u);
    {
        LogCapture log;
        // Two tones hold 176,400 bytes and a third would make 264,600, which is over the limit.
        // The refused load must leave the count unchanged.
        EXPECT_EQ(manager->bufferForFile(third, true), -1);
        EXPECT_TRUE(log.contains("the sounds already hold 176400")) << log.lines().size();
    }
    // With the first tone released 88,200 bytes remain held, and the third brings the total back
    // to 176,400, which fits.
    manager->releaseBufferForFile(first);
    EXPECT_GE(manager->bufferForFile(third, true), 0);
    // The engine's end gives back what its buffers held.
    manager.reset();
    // The buffers still loaded are not released one by one, so this checks that the engine's end
    // returns their bytes. A new engine and manager take their place for TearDown to release.
    engine->release();
    engine = new CDSoundEngine();
    manager = std::make_unique<CDBufferManager>(engine);
    EXPECT_EQ(SoundMemory::getHeldBytes(), 0u);
}

TEST_F(SoundMemoryTest, FiveMinutesOfSilenceAsAnEffectAreRefusedWithoutDecoding) {
    // 40 KB of FLAC declaring 52,920,000 bytes of samples.
    const std::string path =
        silenceFile(dir / "silence.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 300);
    EXPECT_LT(readBytes(path).size(), 1u << 20);
    LogCapture log;
    // Measuring starts after the file has been written and read back, so the peak covers the load
    // alone. Staying under 2 MiB shows that the refusal came from the header, before any large
    // buffer was made.
    HeapPeak peak;
    EXPECT_EQ(manager->bufferForFile(path, true), -1);
    EXPECT_LT(peak.bytes(), 2 << 20);
    EXPECT_TRUE(log.contains("52920000 bytes") && log.contains("lark.audio.sound_limit_mb"));
    // Raised by the game's settings, it loads.
    Configuration::getInstance()->setValue("lark.audio.sound_limit_mb", Value(64));
    EXPECT_GE(manager->bufferForFile(path, true), 0);
    EXPECT_EQ(SoundMemory::getHeldBytes(), 52920000u);
}

}  // namespace
}  // namespace test
}  // namespace lark

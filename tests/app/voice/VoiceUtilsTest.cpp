// Voice messages through the command bridge: the files of a message, the
// recording and its notification 174, playback to its end (173) through
// the loopback device, deletion and volume (heard in the mix).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/ios/voice/VoiceConverter.h"
#include "app/ios/voice/VoiceFiles.h"
#include "tests/app/voice/VoiceFixture.h"

namespace lark {
namespace test {
namespace {

using VoiceUtilsTest = VoiceTest;

// The journal is picked by prefix, so comparing with an empty list states that the recorder logged
// nothing at all.
std::vector<std::string> recorderJournal() {
    return pelu::ShellJournal::shared().entriesStartingWith("recorder: ");
}

TEST_F(VoiceUtilsTest, MessagePathsTheirTwinsAndFolders) {
    // Only an extension in the last path component is replaced: the dot in /d.x/m belongs to the
    // folder, so .wav is appended, and of .tar.amr only .amr goes.
    const std::vector<std::pair<std::string, std::string>> twins = {
        {"/d/m.amr", "/d/m.wav"}, {"/d.x/m", "/d.x/m.wav"}, {"m", "m.wav"}, {"/d/m.tar.amr", "/d/m.tar.wav"}};
    for (const auto& twin : twins) {
        EXPECT_EQ(pelu::VoiceFiles::getTmpFileName(twin.first), twin.second) << twin.first;
    }
    // A path without a slash has the empty parent, the root stays "/", and a doubled slash before
    // the name is dropped whole.
    const std::vector<std::pair<std::string, std::string>> parents = {
        {"/a/b/c.amr", "/a/b"}, {"a/b/c.amr", "a/b"}, {"c.amr", ""}, {"/c.amr", "/"}, {"/a//c.amr", "/a"}};
    for (const auto& parent : parents) {
        EXPECT_EQ(pelu::VoiceFiles::getParentPath(parent.first), parent.second) << parent.first;
    }
    // Relative message paths lie below the writable folder, and the folder
    // of a file about to be written is made.
    EXPECT_EQ(_voice->getTmpFileName("v/m.amr"), path("v/m.wav"));
    // The false says that the message itself is not there; the call is made for its side effect,
    // the nested folder checked next.
    EXPECT_FALSE(pelu::VoiceFiles::showFileInfo(pelu::VoiceFiles::resolve("x/y/m.amr")));
    EXPECT_TRUE(fileExists(path("x/y")));
    EXPECT_FALSE(fileExists(path("y")));
    EXPECT_EQ(pelu::VoiceFiles::getFileSize(path("none")), -1);
}

// A command is its number, then "#@$" and the argument: 50 starts a recording and 51 stops it.
// delivered() hands out what has arrived since it was last asked, so each check covers only the
// steps just before it.
TEST_F(VoiceUtilsTest, RecordingWritesTheTwinAndStoppingSends174Once) {
    // The source stands in for a microphone. At 8000 Hz its 8000 samples are one second.
    pelu::VoiceRecorder::setPcmSource([] { return speechLikeSamples(8000); });
    const std::string amr = path("rec/m.amr");
    ZODudovozi::jsCall("51");  // nothing recording: nothing sent
    ZODudovozi::jsCall("50#@$" + amr);
    EXPECT_TRUE(_voice->isRecording());
    EXPECT_EQ(experimental::standin::AudioSession::shared().journal(),
              (std::vector<std::string>{"category AVAudioSessionCategoryRecord", "active 1"}));
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    ZODudovozi::jsCall("51");
    ZODudovozi::jsCall("51");
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(174, "")});
    const std::string wav = readText(path("rec/m.wav"));
    // A 44-byte header, then 8000 samples of two bytes. The rate lies at offset 24 of the header
    // and the channel count at 22, both little-endian.
    ASSERT_EQ(wav.size(), 44u + 16000u);
    EXPECT_EQ(leAt(wav, 24), 8000u);
    EXPECT_EQ(leAt(wav, 22, 2), 1u);
    EXPECT_EQ(samplesFrom(wav, 44), speechLikeSamples(8000));
    EXPECT_FALSE(fileExists(amr));
    // The recording converts: 50 frames.
    EXPECT_EQ(pelu::convertWavToAmr(path("rec/m.wav"), amr, 1, 16), 50);
}

// No 51 comes between the two starts: the second start itself must finish a.wav and report it
// before the recorder turns to b.wav.
TEST_F(VoiceUtilsTest, ANewRecordingEndsTheLastWith174) {
    pelu::VoiceRecorder::setPcmSource([] { return speechLikeSamples(1600); });
    ZODudovozi::jsCall("50#@$" + path("a.amr"));
    ZODudovozi::jsCall("50#@$" + path("b.amr"));
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(174, "")});
    EXPECT_TRUE(fileExists(path("a.wav")));
    EXPECT_TRUE(_voice->isRecording());
    EXPECT_EQ(_voice->tmpFileName(), path("b.wav"));
}

// No PCM source is set here, so the recorder has to look for a device. The journal fixes the
// order: the twin is logged as made before the device is found missing, so that entry alone does
// not mean a recording runs.
TEST_F(VoiceUtilsTest, WithoutMicrophoneOrSourceNothingRecordsAndNothingIsSent) {
    // The tests' OpenAL has no capture device.
    ZODudovozi::jsCall("50#@$" + path("m.amr"));
    ZODudovozi::jsCall("51");
    EXPECT_FALSE(_voice->isRecording());
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    EXPECT_EQ(recorderJournal(),
              (std::vector<std::string>{"recorder: made " + path("m.wav"), "recorder: no capture device"}));
}

// With a .wav path the message and its twin would be one file, read and written at once. The empty
// journal shows that the refusal comes before the recorder does anything.
TEST_F(VoiceUtilsTest, AWavMessagePathIsItsOwnTwinAndRefused) {
    pelu::VoiceRecorder::setPcmSource([] { return speechLikeSamples(1600); });
    ZODudovozi::jsCall("50#@$" + path("m.wav"));
    EXPECT_FALSE(_voice->isRecording());
    EXPECT_EQ(recorderJournal(), std::vector<std::string>{});
    // The file exists and holds samples, so the null player below comes from the refusal and not
    // from a missing file.
    writeFile("p.wav", wavBytes(speechLikeSamples(1600)));
    ZODudovozi::jsCall("52#@$" + path("p.wav"));
    EXPECT_EQ(_voice->audioPlayer(), nullptr);
}

TEST_F(VoiceUtilsTest, AnAmrOnlyMessageConvertsPlaysAndEndsWith173) {
    writeFile("src.wav", wavBytes(speechLikeSamples(8000)));
    // Called for the folder it makes; the conversion then has a place to write to.
    pelu::VoiceFiles::showFileInfo(path("in/m.amr"));
    // An AMR frame covers 160 samples, 20 ms at 8000 Hz: 8000 / 160 = 50.
    ASSERT_EQ(pelu::convertWavToAmr(path("src.wav"), path("in/m.amr"), 1, 16), 50);
    ZODudovozi::jsCall("52#@$" + path("in/m.amr"));
    ASSERT_TRUE(fileExists(path("in/m.wav")));
    ASSERT_NE(_voice->audioPlayer(), nullptr);
    EXPECT_TRUE(_voice->audioPlayer()->isPlaying());
    ZODudovozi::jsCall("58#@$0.5");
    EXPECT_FLOAT_EQ(_voice->audioPlayer()->volume(), 0.5f);
    // Half a second in, the speech is audible in the mix.
    playFor(0.25);
    const SoundStereoMix mix = _loopback->renderSeconds(0.25);
    // Compared by magnitude, since the largest swing may be negative.
    const float loudest = std::abs(*std::max_element(
        mix.left.begin(), mix.left.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(loudest, 0.01f);
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    // 0.25 s played and 0.25 s rendered make 0.5 s of a one-second message, so no 173 was due yet.
    // Another 0.7 s reaches 1.2 s, past the end.
    playFor(0.7);
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(173, "")});
    // The second time the twin plays directly, and stopping sends nothing.
    std::remove(path("in/m.amr").c_str());
    // With the AMR file gone, only the twin left by the first playback can supply the sound.
    ZODudovozi::jsCall("52#@$" + path("in/m.amr"));
    EXPECT_TRUE(_voice->audioPlayer()->isPlaying());
    ZODudovozi::jsCall("59");
    EXPECT_FALSE(_voice->audioPlayer()->isPlaying());
    // Longer than the whole message, so a 173 that was merely late would show up here.
    playFor(1.2);
    EXPECT_EQ(delivered(), std::vector<std::string>{});
}

// The loudness of a mix channel.
double rootMeanSquare(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    // An empty channel counts as silence instead of dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// A steady 440 Hz tone: its loudness does not change while it plays.
std::vector<int16_t> steadyTone(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / 8000.0)));
    }
    return samples;
}

// The 24000 samples last three seconds and the steps below use about one, so the tone cannot run
// out while it is measured. Loudness is compared as a ratio, which leaves the mixer's own scale
// out of the result.
TEST_F(VoiceUtilsTest, SettingTheVolumeDuringPlaybackLowersWhatIsHeard) {
    writeFile("tone.wav", wavBytes(steadyTone(24000)));
    ZODudovozi::jsCall("52#@$" + path("tone.amr"));
    ASSERT_NE(_voice->audioPlayer(), nullptr);
    ASSERT_TRUE(_voice->audioPlayer()->isPlaying());
    playFor(0.2);
    const double full = rootMeanSquare(_loopback->renderSeconds(0.25).left);
    // Silence here would make the ratio below meaningless.
    ASSERT_GT(full, 0.01);
    ZODudovozi::jsCall("58#@$0.25");
    // The mixer glides to a new gain over a few milliseconds.
    _loopback->renderSeconds(0.05);
    const double quarter = rootMeanSquare(_loopback->renderSeconds(0.25).left);
    EXPECT_NEAR(quarter / full, 0.25, 0.02);
    EXPECT_FLOAT_EQ(_voice->audioPlayer()->volume(), 0.25f);
    // Without a volume nothing changes; the playback goes on to its end.
    ZODudovozi::jsCall("58#@$");
    ZODudovozi::jsCall("58");
    // Nor with a volume no output can take.
    for (const char* refused : {"nan", "-0.5", "inf"}) {
        ZODudovozi::jsCall(std::string("58#@$") + refused);
    }
    EXPECT_FLOAT_EQ(_voice->audioPlayer()->volume(), 0.25f);
    EXPECT_NEAR(rootMeanSquare(_loopback->renderSeconds(0.25).left) / full, 0.25, 0.02);
    EXPECT_TRUE(_voice->audioPlayer()->isPlaying());
    EXPECT_EQ(delivered(), std::vector<std::string>{});
}

// Three ways to fail, one notification. bad.wav exists, so playback is tried and ends at once with
// 173; none.amr has neither file; notamr.amr lacks the AMR header and fails to convert.
TEST_F(VoiceUtilsTest, ATwinThatCannotPlaySends173AndMissingMessagesNothing) {
    writeFile("bad.wav", "RIFF????WAVEjunk");
    ZODudovozi::jsCall("52#@$" + path("bad.amr"));
    ZODudovozi::jsCall("52#@$" + path("none.amr"));
    writeFile("notamr.amr", "hello");
    ZODudovozi::jsCall("52#@$" + path("notamr.amr"));
    // A twin left by the failed conversion would be taken as the sound the next time this message
    // is played.
    EXPECT_FALSE(fileExists(path("notamr.wav")));
    ZODudovozi::jsCall("58#@$0.5");  // no player: nothing happens
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(173, "")});
}

TEST_F(VoiceUtilsTest, DeletingRemovesBothFiles) {
    // Stub contents are enough: neither file holds a playable sound, and one command naming the
    // AMR path must still remove both.
    writeFile("d/m.amr", "#!AMR\n");
    writeFile("d/m.wav", "RIFF");
    ZODudovozi::jsCall("53#@$" + path("d/m.amr"));
    EXPECT_FALSE(fileExists(path("d/m.amr")));
    EXPECT_FALSE(fileExists(path("d/m.wav")));
}

}  // namespace
}  // namespace test
}  // namespace lark

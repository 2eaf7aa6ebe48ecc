// Dictation: what the recogniser is given, results gathered into one
// notification 175, errors, and the captured audio becoming the message's
// WAV twin. The service's calls arrive on threads of their own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/ios/voice/RecognitionResultParser.h"
#include "tests/app/voice/VoiceFixture.h"

namespace lark {
namespace test {
namespace {

using Result = pelu::SpeechRecognizerDelegate::Result;

// Drives the dictation service through the script commands that start and stop it, then plays the
// recogniser's part by calling the delegate methods directly. Start, delegate calls and check
// follow in that order, since what a dictation gathers begins with its start command. Results and
// errors are judged by the notifications scripts received, settings by the shell journal, and
// audio by the WAV file on disk. The last test feeds the JSON parser alone, without a dictation.
class SpeechVoiceTest : public VoiceTest {
protected:
    // Runs a delegate call on another thread, as the service does.
    template <typename Call>
    void fromServiceThread(Call call) {
        // The join makes the call finish before the test goes on. The lambdas capture by
        // reference, so their arguments must outlive the thread, and the checks that follow rely
        // on the call's effects being complete.
        std::thread service(call);
        service.join();
    }
    void results(const std::string& json, bool isLast) {
        fromServiceThread([&] {
            pelu::SpeechVoice::sharedInstance().onResults({Result{{json, "90"}}}, isLast);
        });
    }
    void error(int code) {
        fromServiceThread([&] { pelu::SpeechVoice::sharedInstance().onError(code); });
    }
};

TEST_F(SpeechVoiceTest, TheRecogniserGetsTheDictationSettings) {
    _voice->initRecognizer("xu-6");
    ZODudovozi::jsCall("56#@$" + path("v/m.amr"));
    // The whole list is compared, so order and repeats count: domain is set once with the general
    // settings and again after the PCM recorder is set up, just before listening starts.
    const std::vector<std::string> expected = {"speech: utility appid=xu-6",
                                               "speech: param params=",
                                               "speech: param domain=iat",
                                               "speech: param speech_timeout=30000",
                                               "speech: param vad_eos=3000",
                                               "speech: param vad_bos=3000",
                                               "speech: param net_timeout=20000",
                                               "speech: param sample_rate=8000",
                                               "speech: param language=zh_cn",
                                               "speech: param accent=mandarin",
                                               "speech: param asr_ptt=1",
                                               "speech: pcm recorder sample rate 8000",
                                               "speech: pcm recorder save path (null)",
                                               "speech: param domain=iat",
                                               "speech: param asr_audio_path=iat.pcm",
                                               "speech: start listening"};
    EXPECT_EQ(pelu::ShellJournal::shared().entriesStartingWith("speech: "), expected);
    ZODudovozi::jsCall("57");
    // Command 57 ends the dictation that 56 began. The audio session category is read only
    // afterwards, so it is the one left in force once listening is over.
    EXPECT_FALSE(pelu::SpeechRecognizerService::shared().isListening());
    EXPECT_EQ(experimental::standin::AudioSession::shared().category(), "AVAudioSessionCategorySoloAmbient");
}

TEST_F(SpeechVoiceTest, ResultsGatherIntoOneNotificationAtTheLast) {
    ZODudovozi::jsCall("56#@$" + path("v/m.amr"));
    results(R"({"sn":1,"ws":[{"cw":[{"w":"你","sc":0}]},{"cw":[{"w":"好","sc":0}]}]})", false);
    // A piece that is not the last sends nothing; its two words are held back until the last one
    // arrives.
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    // Text that does not parse adds nothing and must not discard the words already gathered: the
    // notification below still begins with them.
    results("not json", false);
    results(R"({"sn":2,"ls":true,"ws":[{"cw":[{"w":"。","sc":0}]}]})", true);
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(175, "你好。")});
    // A new dictation starts from nothing.
    ZODudovozi::jsCall("56#@$" + path("v/n.amr"));
    // The last piece carries no words, so the notification is empty. Had the first dictation's
    // text survived the second start command, it would show up here.
    results(R"({"ws":[]})", true);
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(175, "")});
}

TEST_F(SpeechVoiceTest, ErrorsOtherThanZeroSendAnEmptyText) {
    ZODudovozi::jsCall("56#@$" + path("v/m.amr"));
    // Code 0 reports no failure, so no notification may follow it. Any other code must still
    // answer the waiting script, with an empty text.
    error(0);
    EXPECT_EQ(delivered(), std::vector<std::string>{});
    error(10118);
    EXPECT_EQ(delivered(), std::vector<std::string>{notification(175, "")});
}

TEST_F(SpeechVoiceTest, TheEndOfSpeechTurnsTheCapturedAudioIntoTheTwin) {
    // Audio an earlier dictation left behind is not this one's.
    writeFile("Caches/iat.pcm", std::string(3200, '\x7f'));
    // Starting the dictation deletes the old capture file, which the next check sees before new
    // audio is delivered.
    ZODudovozi::jsCall("56#@$" + path("v/m.amr"));
    EXPECT_FALSE(fileExists(path("Caches/iat.pcm")));
    pelu::SpeechRecognizerService::shared().deliverAudio(speechLikeSamples(8000));
    fromServiceThread([] { pelu::SpeechVoice::sharedInstance().onEndOfSpeech(); });
    EXPECT_FALSE(fileExists(path("v/m.wav")));  // handed over to the main thread
    drainMain();
    const std::string wav = readText(path("v/m.wav"));
    // 8000 samples of two bytes make 16000 bytes. The header is 44 bytes here because the twin is
    // wrapped from raw PCM; WAV files decoded from AMR have 48.
    ASSERT_EQ(wav.size(), 44u + 16000u);
    EXPECT_EQ(leAt(wav, 24), 8000u);
    EXPECT_EQ(samplesFrom(wav, 44), speechLikeSamples(8000));
}

TEST_F(SpeechVoiceTest, TheResultParserTakesEveryWordAndSurvivesAnyText) {
    // A null pointer gives no value at all, while text that cannot be used gives an empty string.
    // Callers can tell the two apart.
    EXPECT_EQ(pelu::RecognitionResultParser::stringFromJson(nullptr), std::nullopt);
    // Entries of the wrong kind are passed over one by one without losing their neighbours: in the
    // second case a numeric "w", an object without "w" and a bare string are skipped and "d" is
    // kept. The cases nested 100000 deep would exhaust the stack of a parser that recursed without
    // a limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"ws":[{"cw":[{"w":"a"},{"w":"b"}]},{"cw":[{"w":"c"}]}]})", "abc"},
        {R"({"ws":[{"cw":[{"w":1},{"x":"y"},"w",{"w":"d"}]},{"cw":{}},7]})", "d"},
        {R"({"ws":{}})", ""},
        {"[1,2]", ""},
        {"", ""},
        {std::string(100000, '[') + std::string(100000, ']'), ""},
        {"{\"ws\":" + std::string(100000, '[') + std::string(100000, ']') + "}", ""},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters are printed on failure, since the nested inputs run to
        // 200000.
        EXPECT_EQ(pelu::RecognitionResultParser::stringFromJson(&c.first), c.second) << c.first.substr(0, 40);
    }
}

}  // namespace
}  // namespace test
}  // namespace lark

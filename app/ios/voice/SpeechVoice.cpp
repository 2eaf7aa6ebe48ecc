/*
 * Runs one dictation at a time through the shared recogniser. Starting fixes the output path and
 * empties the text; results then append to the text, and the last one hands it to the callback.
 * Separately, the end of speech turns the captured PCM file into a WAV at the output path. The
 * delegate calls only queue their work, so starting and resetting belong on the main queue as
 * well. Initialisation comes before the first start, since only it sets the timeouts, language and
 * sample rate.
 */
#include "app/ios/voice/SpeechVoice.h"

#include <cstdio>

#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/voice/DictationConfig.h"
#include "app/ios/voice/RecognitionResultParser.h"
#include "app/ios/voice/VoiceConverter.h"
#include "app/ios/voice/VoiceFiles.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "lark/base/Log.h"

namespace pelu {

namespace {

constexpr int kSpeechRecognised = 175;
constexpr const char* kCapturedAudioName = "iat.pcm";

// This has to match the path the service writes to, which is the caches folder plus the audio-file
// parameter set at the start of a dictation.
std::string capturedAudioPath() {
    return SpeechRecognizerService::cachesFolder() + "/" + kCapturedAudioName;
}

}  // namespace

SpeechVoice& SpeechVoice::sharedInstance() {
    static SpeechVoice voice;
    return voice;
}

void SpeechVoice::initRecognizerWithAppID(const std::string& appId) {
    SpeechRecognizerService& service = SpeechRecognizerService::shared();
    service.createUtility("appid=" + appId);
    // The parameters are cleared on the first call only, and before the others are set, or the
    // clearing would wipe them.
    if (!_recognizerTaken) {
        _recognizerTaken = true;
        service.setParameter("", SpeechRecognizerService::kParams);
        service.setParameter("iat", SpeechRecognizerService::kDomain);
    }
    service.setDelegate(this);
    const DictationConfig& config = DictationConfig::sharedInstance();
    service.setParameter(config.speechTimeout, SpeechRecognizerService::kSpeechTimeout);
    service.setParameter(config.vadEos, SpeechRecognizerService::kVadEos);
    service.setParameter(config.vadBos, SpeechRecognizerService::kVadBos);
    service.setParameter("20000", SpeechRecognizerService::kNetTimeout);
    service.setParameter(config.sampleRate, SpeechRecognizerService::kSampleRate);
    service.setParameter(config.language, SpeechRecognizerService::kLanguage);
    service.setParameter(config.accent, SpeechRecognizerService::kAccent);
    service.setParameter(config.dot, SpeechRecognizerService::kDot);
    if (!_pcmRecorderTaken) {
        _pcmRecorderTaken = true;
        service.setPcmRecorderSampleRate(config.sampleRate);
        service.setPcmRecorderSavePath(nullptr);
    }
}

void SpeechVoice::StartSpeechVoiceWithPath(const std::string& path) {
    _speechBasePath = VoiceFiles::resolve(path);
    _speechPath = VoiceFiles::getTmpFileName(_speechBasePath);
    _speechText.clear();
    // Audio left by an earlier dictation must not become this one's twin.
    std::remove(capturedAudioPath().c_str());
    SpeechRecognizerService& service = SpeechRecognizerService::shared();
    service.setDelegate(this);
    service.setParameter("iat", SpeechRecognizerService::kDomain);
    service.setParameter(kCapturedAudioName, SpeechRecognizerService::kAudioFile);
    service.startListening();
}

void SpeechVoice::StopSpeechVoice() {
    lark::experimental::standin::AudioSession::shared().setCategory("AVAudioSessionCategorySoloAmbient");
    SpeechRecognizerService::shared().stopListening();
}

void SpeechVoice::onResults(const std::vector<Result>& results, bool isLast) {
    // The results are copied into the closure because the caller's vector may be gone by the time
    // the queue runs it.
    MainDispatchQueue::main().async([this, results, isLast] { resultsOnMain(results, isLast); });
}

void SpeechVoice::resultsOnMain(const std::vector<Result>& results, bool isLast) {
    if (!results.empty()) {
        std::string resultText;
        // The JSON text arrives in the keys of the first result's dictionary, possibly in pieces,
        // so they are joined in order before parsing. The values are not read.
        for (const auto& entry : results.front()) {
            resultText += entry.first;
        }
        const std::optional<std::string> parsed = RecognitionResultParser::stringFromJson(&resultText);
        if (parsed) {
            _speechText += *parsed;
        }
    }
    // This stands outside the check above, so a last call without results still reports the text
    // gathered so far.
    if (isLast) {
        ZODudovozi::callback(kSpeechRecognised, _speechText);
    }
}

void SpeechVoice::onError(int errorCode) {
    MainDispatchQueue::main().async([this, errorCode] { errorOnMain(errorCode); });
}

void SpeechVoice::errorOnMain(int errorCode) {
    lark::log("出现错误 ：%d", errorCode);
    // Code 0 is only logged. Any other code reports an empty text under the same number as a
    // result, even if some words were already gathered.
    if (errorCode != 0) {
        ZODudovozi::callback(kSpeechRecognised, "");
    }
}

void SpeechVoice::onEndOfSpeech() {
    MainDispatchQueue::main().async([this] { endOfSpeechOnMain(); });
}

void SpeechVoice::endOfSpeechOnMain() {
    lark::log("onEndOfSpeech");
    // The path is empty before the first dictation and after a reset, and then there is nowhere to
    // put the WAV.
    if (_speechPath.empty()) {
        return;
    }
    VoiceFiles::showFileInfo(_speechPath);
    // Raw PCM carries no rate of its own, so the 8000 here has to agree with the sampleRate
    // setting, whose default is "8000".
    convertPcmToWav(capturedAudioPath(), _speechPath, 1, 8000);
}

void SpeechVoice::onBeginOfSpeech() {
    MainDispatchQueue::main().async([] { lark::log("onBeginOfSpeech"); });
}

void SpeechVoice::onVolumeChanged(int) {
    MainDispatchQueue::main().async([] { lark::log("onVolumeChanged"); });
}

void SpeechVoice::onCancel() {
    MainDispatchQueue::main().async([] { lark::log("onCancel"); });
}

void SpeechVoice::reset() {
    // Dropping the flags makes the next initialisation clear the parameters and set up the PCM
    // recorder again. The service's own state is left alone.
    _recognizerTaken = false;
    _pcmRecorderTaken = false;
    _speechText.clear();
    _speechPath.clear();
    _speechBasePath.clear();
}

}  // namespace pelu

// Dictation: the script starts it with a message path, the player speaks,
// and the recognised text comes back as notification 175 while the
// captured audio becomes the message's WAV twin. The service's delegate
// calls may come on any thread: each is handed to the main queue, where
// all of this object's state lives.
#pragma once

#include <string>
#include <vector>

#include "app/ios/voice/SpeechRecognizerService.h"

namespace pelu {

class SpeechVoice : public SpeechRecognizerDelegate {
public:
    static SpeechVoice& sharedInstance();

    void initRecognizerWithAppID(const std::string& appId);
    void StartSpeechVoiceWithPath(const std::string& path);
    void StopSpeechVoice();

    // Any thread.
    void onResults(const std::vector<Result>& results, bool isLast) override;
    void onError(int errorCode) override;
    void onEndOfSpeech() override;
    void onBeginOfSpeech() override;
    void onVolumeChanged(int volume) override;
    void onCancel() override;

    const std::string& speechText() const { return _speechText; }
    const std::string& speechPath() const { return _speechPath; }
    // Tests: back to the start.
    void reset();

private:
    SpeechVoice() = default;
    void resultsOnMain(const std::vector<Result>& results, bool isLast);
    void errorOnMain(int errorCode);
    void endOfSpeechOnMain();

    bool _recognizerTaken = false;
    bool _pcmRecorderTaken = false;
    std::string _speechText;
    std::string _speechPath;
    std::string _speechBasePath;
};

}  // namespace pelu

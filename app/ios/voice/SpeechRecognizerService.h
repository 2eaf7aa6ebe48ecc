// The closed speech-recognition service (stand-in). What the system asks
// of it is journaled ("speech: ..."): the utility's parameter text, each
// (key, value) parameter, start and stop of listening, the PCM recorder's
// settings. Recognition itself is the test's: it delivers the captured
// audio (written, as the service does, as raw 16-bit PCM into the audio
// file parameter's name within the caches folder) and drives the delegate
// (results, errors, end of speech) from whatever thread it likes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pelu {

class SpeechRecognizerDelegate {
public:
    // One result: the keys and values of its dictionary, in order.
    using Result = std::vector<std::pair<std::string, std::string>>;

    virtual ~SpeechRecognizerDelegate() = default;
    virtual void onResults(const std::vector<Result>& results, bool isLast) = 0;
    virtual void onError(int errorCode) = 0;
    virtual void onEndOfSpeech() = 0;
    virtual void onBeginOfSpeech() = 0;
    virtual void onVolumeChanged(int volume) = 0;
    virtual void onCancel() = 0;
};

class SpeechRecognizerService {
public:
    static constexpr const char* kParams = "params";
    static constexpr const char* kDomain = "domain";
    static constexpr const char* kAudioFile = "asr_audio_path";
    static constexpr const char* kSpeechTimeout = "speech_timeout";
    static constexpr const char* kVadEos = "vad_eos";
    static constexpr const char* kVadBos = "vad_bos";
    static constexpr const char* kNetTimeout = "net_timeout";
    static constexpr const char* kSampleRate = "sample_rate";
    static constexpr const char* kLanguage = "language";
    static constexpr const char* kAccent = "accent";
    static constexpr const char* kDot = "asr_ptt";

    static SpeechRecognizerService& shared();

    // The service utility, made once from its parameter text.
    void createUtility(const std::string& parameters);
    // The shared recogniser's parameters; the reset key clears them all.
    void setParameter(const std::string& value, const std::string& key);
    std::string parameter(const std::string& key) const;
    void setDelegate(SpeechRecognizerDelegate* delegate);
    SpeechRecognizerDelegate* delegate() const;
    bool startListening();
    void stopListening();
    bool isListening() const;
    // The shared PCM recorder.
    void setPcmRecorderSampleRate(const std::string& rate);
    void setPcmRecorderSavePath(const std::string* path);

    // Where the audio file goes (default: "Caches" in the writable folder).
    static std::string cachesFolder();
    static void setCachesFolder(const std::string& folder);
    // Tests: the service captured these samples (appended to the file).
    void deliverAudio(const std::vector<int16_t>& samples);
    // Tests: back to the start.
    void reset();

private:
    SpeechRecognizerService() = default;

    mutable std::mutex _lock;
    std::map<std::string, std::string> _parameters;
    SpeechRecognizerDelegate* _delegate = nullptr;
    bool _listening = false;
};

}  // namespace pelu

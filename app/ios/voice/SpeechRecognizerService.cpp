/*
 * Journals the commands given to the recogniser and keeps its parameters, delegate and listening
 * flag behind one lock. The caches folder is a process-wide setting with a lock of its own, so it
 * can be used without the service object. Captured samples are appended to the file that this
 * folder and the audio-file parameter name together, so that parameter has to be set before audio
 * is delivered.
 */
#include "app/ios/voice/SpeechRecognizerService.h"

#include <cstdio>

#include "app/ios/shell/ShellJournal.h"
#include "app/ios/voice/VoiceFiles.h"

namespace pelu {

namespace {

void speechJournal(const std::string& entry) {
    ShellJournal::shared().record("speech: " + entry);
}

std::mutex& cachesFolderLock() {
    static std::mutex lock;
    return lock;
}

std::string& cachesFolderSetting() {
    static std::string folder;
    return folder;
}

}  // namespace

SpeechRecognizerService& SpeechRecognizerService::shared() {
    static SpeechRecognizerService service;
    return service;
}

void SpeechRecognizerService::createUtility(const std::string& parameters) {
    speechJournal("utility " + parameters);
}

void SpeechRecognizerService::setParameter(const std::string& value, const std::string& key) {
    {
        std::lock_guard<std::mutex> guard(_lock);
        // The reset key is not stored itself, and the value passed with it only reaches the
        // journal.
        if (key == kParams) {
            _parameters.clear();
        } else {
            _parameters[key] = value;
        }
    }
    // The journal is called after the lock is released, so its own locking can never nest inside
    // this one.
    speechJournal("param " + key + "=" + value);
}

std::string SpeechRecognizerService::parameter(const std::string& key) const {
    std::lock_guard<std::mutex> guard(_lock);
    const auto found = _parameters.find(key);
    // An unset key reads the same as one set to an empty text.
    return found == _parameters.end() ? "" : found->second;
}

void SpeechRecognizerService::setDelegate(SpeechRecognizerDelegate* delegate) {
    std::lock_guard<std::mutex> guard(_lock);
    _delegate = delegate;
}

SpeechRecognizerDelegate* SpeechRecognizerService::delegate() const {
    // The lock covers only the pointer. The caller uses the delegate after it is released, so the
    // delegate has to outlive that use.
    std::lock_guard<std::mutex> guard(_lock);
    return _delegate;
}

bool SpeechRecognizerService::startListening() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _listening = true;
    }
    speechJournal("start listening");
    return true;
}

void SpeechRecognizerService::stopListening() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _listening = false;
    }
    speechJournal("stop listening");
}

bool SpeechRecognizerService::isListening() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _listening;
}

void SpeechRecognizerService::setPcmRecorderSampleRate(const std::string& rate) {
    speechJournal("pcm recorder sample rate " + rate);
}

void SpeechRecognizerService::setPcmRecorderSavePath(const std::string* path) {
    speechJournal("pcm recorder save path " + (path != nullptr ? *path : std::string("(null)")));
}

std::string SpeechRecognizerService::cachesFolder() {
    std::lock_guard<std::mutex> guard(cachesFolderLock());
    // The default is resolved on each call, and setting an empty folder brings it back.
    return cachesFolderSetting().empty() ? VoiceFiles::resolve("Caches") : cachesFolderSetting();
}

void SpeechRecognizerService::setCachesFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(cachesFolderLock());
    cachesFolderSetting() = folder;
}

void SpeechRecognizerService::deliverAudio(const std::vector<int16_t>& samples) {
    const std::string path = cachesFolder() + "/" + parameter(kAudioFile);
    VoiceFiles::showFileInfo(path);
    // Append mode lets successive deliveries build one recording. The samples go out in the host's
    // byte order.
    FILE* file = fopen(path.c_str(), "ab");
    if (file == nullptr) {
        speechJournal("cannot write " + path);
        return;
    }
    fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
    fclose(file);
}

// The caches folder is not part of this state and survives a reset.
void SpeechRecognizerService::reset() {
    std::lock_guard<std::mutex> guard(_lock);
    _parameters.clear();
    _delegate = nullptr;
    _listening = false;
}

}  // namespace pelu

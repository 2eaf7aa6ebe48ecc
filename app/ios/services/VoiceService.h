// What the platform operations ask of voice messages (recording, playback,
// files, transfers) and of speech recognition. The voice module installs
// its implementation; until then each request is journaled ("voice: ...")
// and nothing is recorded or sent, and the WAV twin of a file is the path
// with ".wav" in place of its extension. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace pelu {

class VoiceService {
public:
    virtual ~VoiceService() = default;

    static VoiceService& current();
    // Null restores the journaling default.
    static void install(std::unique_ptr<VoiceService> service);

    virtual void startVoice(const std::string& path);
    virtual void stopVoice();
    virtual void playVoice(const std::string& path);
    virtual void delFile(const std::string& path);
    virtual std::string getTmpFileName(const std::string& path);
    virtual bool isFileExits(const std::string& path);
    virtual void upload(const std::string& url, const std::map<std::string, std::string>& files,
                        const std::map<std::string, std::string>& params);
    virtual void download(const std::string& url, const std::string& localPath);
    virtual void setVoiceVolume(const std::string& volume);
    virtual void playVoiceStop();

    // Speech to text.
    virtual void initRecognizer(const std::string& appId);
    virtual void startSpeechVoice(const std::string& path);
    virtual void stopSpeechVoice();
};

}  // namespace pelu

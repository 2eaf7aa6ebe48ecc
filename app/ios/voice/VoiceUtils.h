// Voice messages: recording, playback, deletion, upload and download of a
// message named by one path (the AMR transfer file) and its WAV twin, with
// every asynchronous result sent to scripts as a bridge notification: 171
// upload, 172 download, 173 end of playback, 174 end of recording (175,
// dictation, comes from SpeechVoice).
//
// Transfers run on threads of their own, each ending in exactly one
// notification; the object joins them when it goes. A message path whose
// extension is "wav" is its own twin and is refused by every operation
// that converts. Main thread, except the transfers' own work.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ios/services/VoiceService.h"
#include "app/ios/voice/VoiceTransfers.h"
#include "lark/audio/ios/standin/SoundFilePlayer.h"

namespace pelu {

class VoiceRecorder;

class VoiceUtils : public VoiceService, public lark::standin::SoundFilePlayerDelegate {
public:
    VoiceUtils();
    ~VoiceUtils() override;

    // Makes a VoiceUtils the platform operations' voice service.
    static void installAsVoiceService();

    void startVoice(const std::string& path) override;
    void stopVoice() override;
    void playVoice(const std::string& path) override;
    void playVoiceStop() override;
    void delFile(const std::string& path) override;
    std::string getTmpFileName(const std::string& path) override;
    bool isFileExits(const std::string& path) override;
    void upload(const std::string& url, const std::map<std::string, std::string>& files,
                const std::map<std::string, std::string>& params) override;
    // donwload:localPath:
    void download(const std::string& url, const std::string& localPath) override;
    void setVoiceVolume(const std::string& volume) override;

    void initRecognizer(const std::string& appId) override;
    void startSpeechVoice(const std::string& path) override;
    void stopSpeechVoice() override;

    void audioPlayerDidFinishPlaying(lark::standin::SoundFilePlayer* player, bool successfully) override;

    void activeSession();
    void stopSession();

    lark::standin::SoundFilePlayer* audioPlayer() const { return _audioPlayer.get(); }
    bool isRecording() const;
    const std::string& fileName() const { return _fileName; }
    const std::string& tmpFileName() const { return _tmpFileName; }

    // Tests shorten the idle timeouts and the download cap.
    void setTransferLimits(const VoiceTransferLimits& limits) { _limits = limits; }
    // Blocks until every transfer started so far has ended.
    void waitForTransfers();

private:
    struct Transfer {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    template <typename Work>
    // False, with the cause, when the system refuses the thread: the work
    // never runs.
    bool startTransfer(Work work, std::string* cause);
    void reapTransfers(bool all);
    static void downloadOnTransferThread(const std::string& url, const std::string& path,
                                         const VoiceTransferLimits& limits);

    std::unique_ptr<VoiceRecorder> _audioRecorder;
    std::unique_ptr<lark::standin::SoundFilePlayer> _audioPlayer;
    std::string _fileName;
    std::string _tmpFileName;
    VoiceTransferLimits _limits;
    std::mutex _transfersLock;
    std::vector<Transfer> _transfers;
};

}  // namespace pelu

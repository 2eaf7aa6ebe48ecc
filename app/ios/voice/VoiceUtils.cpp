/*
 * Carries out the voice operations of the application: recording, playing, sending and fetching
 * messages, and speech recognition by forwarding to SpeechVoice. The WAV twin is the form kept for
 * playing, and the AMR file is made or fetched around a transfer. Recording writes the twin,
 * upload encodes it when no AMR exists, download decodes into it, and playVoice decodes on demand.
 * Uploads and downloads each run on their own thread, tracked in _transfers and joined later.
 * Outcomes are reported through ZODudovozi::callback, for transfers usually from the transfer
 * thread.
 */
#include "app/ios/voice/VoiceUtils.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "app/ios/shell/Utf8Text.h"
#include "app/ios/shell/ZODudovozi.h"
#include "app/ios/voice/AlertPresenter.h"
#include "app/ios/voice/SpeechVoice.h"
#include "app/ios/voice/VoiceConverter.h"
#include "app/ios/voice/VoiceFiles.h"
#include "app/ios/voice/VoiceRecorder.h"
#include "lark/audio/ios/standin/AudioSession.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"

namespace pelu {

namespace {

// Event numbers for ZODudovozi::callback. Uploads send "0,reply" or "1,reason", downloads send
// "code,path,message", and the last two events carry an empty text.
constexpr int kUploadFinished = 171;
constexpr int kDownloadFinished = 172;
constexpr int kPlaybackEnded = 173;
constexpr int kRecordingStopped = 174;

using lark::experimental::standin::AudioSession;

// True means the caller must give up. Going on would make a conversion read and overwrite one
// file, or delete the WAV together with the transfer file.
bool refuseOwnTwin(const std::string& path, const char* operation) {
    if (!VoiceFiles::isOwnTwin(path)) {
        return false;
    }
    lark::log("#%s: %s is its own WAV twin; message paths take another extension", operation,
              lark::printableName(path).c_str());
    return true;
}

// The file's bytes; empty when it cannot be read.
std::string voiceFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A reply as the platform's string from UTF-8 bytes prints: bytes that are
// not UTF-8 make no string.
std::string replyText(const std::string& bytes) {
    return isWellFormedUtf8(bytes) ? bytes : "(null)";
}

}  // namespace

VoiceUtils::VoiceUtils() = default;

// Blocks until running transfers end, because destroying a std::thread that was not joined
// terminates the process.
VoiceUtils::~VoiceUtils() {
    reapTransfers(true);
}

void VoiceUtils::installAsVoiceService() {
    VoiceService::install(std::make_unique<VoiceUtils>());
}

bool VoiceUtils::isRecording() const {
    return _audioRecorder && _audioRecorder->isRecording();
}

std::string VoiceUtils::getTmpFileName(const std::string& path) {
    return VoiceFiles::getTmpFileName(VoiceFiles::resolve(path));
}

bool VoiceUtils::isFileExits(const std::string& path) {
    return VoiceFiles::isFileExits(VoiceFiles::resolve(path));
}

void VoiceUtils::activeSession() {
    AudioSession::shared().setCategory("AVAudioSessionCategoryRecord");
    AudioSession::shared().setActive(true);
}

// The session is not deactivated: it moves to the playback category and stays active.
void VoiceUtils::stopSession() {
    AudioSession::shared().setCategory("AVAudioSessionCategoryPlayback");
    AudioSession::shared().setActive(true);
}

// Records into the WAV twin and leaves the message path itself unwritten; the AMR is made at
// upload. A recording still running is ended first, with its own kRecordingStopped event.
void VoiceUtils::startVoice(const std::string& messagePath) {
    lark::log("#startVoice ====================");
    const std::string path = VoiceFiles::resolve(messagePath);
    if (path.empty()) {
        lark::log("startVoice error path.");
        return;
    }
    // Called for its side effect: it creates the message's folder, which the recorder requires to
    // be writable.
    VoiceFiles::showFileInfo(path);
    if (refuseOwnTwin(path, "startVoice")) {
        return;
    }
    _fileName = path;
    _tmpFileName = VoiceFiles::getTmpFileName(path);
    stopVoice();
    std::string error;
    auto recorder = std::make_unique<VoiceRecorder>(_tmpFileName, &error);
    if (!error.empty()) {
        lark::log("创建录音机失败:%s, %s", lark::printableName(_tmpFileName).c_str(), error.c_str());
        return;
    }
    _audioRecorder = std::move(recorder);
    if (_audioRecorder->prepareToRecord()) {
        // The session takes the record category only once a sample source is known to be there,
        // and before samples start to flow.
        activeSession();
        if (_audioRecorder->record()) {
            lark::log("开始录音");
        }
    }
}

// Does nothing unless a recording runs, so startVoice can call it freely. The recorder does its
// writing inside stop(), before the size is logged and the event goes out.
void VoiceUtils::stopVoice() {
    if (!isRecording()) {
        return;
    }
    _audioRecorder->stop();
    lark::log("#录音停止:%s, 文件长度:%ldkb", lark::printableName(_tmpFileName).c_str(),
              VoiceFiles::sizeInKb(_tmpFileName));
    _audioRecorder.reset();
    stopSession();
    ZODudovozi::callback(kRecordingStopped, "");
}

void VoiceUtils::playVoice(const std::string& messagePath) {
    const std::string path = VoiceFiles::resolve(messagePath);
    if (refuseOwnTwin(path, "playVoice")) {
        return;
    }
    // At most one conversion: the second pass finds the twin.
    for (int pass = 0; pass < 2; ++pass) {
        lark::log("playvoice:%s", lark::printableName(path).c_str());
        _tmpFileName = VoiceFiles::getTmpFileName(path);
        // The twin is looked for first since it is often the only file: recording makes no AMR,
        // and a download removes its own.
        if (VoiceFiles::showFileInfo(_tmpFileName)) {
            std::string error;
            // The old player goes first: one player at a time.
            _audioPlayer.reset();
            _audioPlayer = std::make_unique<lark::standin::SoundFilePlayer>(_tmpFileName, &error);
            if (!error.empty()) {
                lark::log("播放语音失败:%s", lark::printableName(_tmpFileName).c_str());
                _audioPlayer.reset();
                // A file that cannot be played is reported as ended, so a listener waiting for the
                // end still gets its event.
                ZODudovozi::callback(kPlaybackEnded, "");
                return;
            }
            // Set before play() so that the end of even a very short sound reaches
            // audioPlayerDidFinishPlaying.
            _audioPlayer->setDelegate(this);
            _audioPlayer->setNumberOfLoops(0);
            lark::log("###volume:%f", static_cast<double>(_audioPlayer->volume()));
            _audioPlayer->play();
            return;
        }
        if (!VoiceFiles::isFileExits(path)) {
            return;
        }
        const bool converted = VoiceConverter::ConvertAmrToWav(path, _tmpFileName);
        lark::log("#录音转换:%d, %s to %s, 文件长度:%ldkb", converted ? 1 : 0,
                  lark::printableName(path).c_str(), lark::printableName(_tmpFileName).c_str(),
                  VoiceFiles::sizeInKb(_tmpFileName));
        if (!converted) {
            return;
        }
    }
}

void VoiceUtils::playVoiceStop() {
    if (_audioPlayer && _audioPlayer->isPlaying()) {
        _audioPlayer->stop();
    }
}

// The success flag is ignored: a sound that finished badly is reported like one that finished
// well.
void VoiceUtils::audioPlayerDidFinishPlaying(lark::standin::SoundFilePlayer*, bool) {
    ZODudovozi::callback(kPlaybackEnded, "");
}

void VoiceUtils::setVoiceVolume(const std::string& volume) {
    if (_audioPlayer) {
        // strtof reads the leading number, so "0.5x" gives 0.5 and text without a number gives 0.
        // The value goes to the current player only and is not stored for the next one.
        _audioPlayer->setVolume(std::strtof(volume.c_str(), nullptr));
    }
}

void VoiceUtils::delFile(const std::string& messagePath) {
    const std::string path = VoiceFiles::resolve(messagePath);
    // The result is not looked at, since a recorded or downloaded message commonly has no AMR
    // file. Only the twin's removal is logged.
    std::remove(path.c_str());
    const std::string twin = VoiceFiles::getTmpFileName(path);
    if (std::remove(twin.c_str()) == 0) {
        lark::log("del success:%s", lark::printableName(twin).c_str());
    } else {
        lark::log("unable to delete file:%s", lark::printableName(twin).c_str());
    }
}

// Works in two stages. The calling thread encodes missing AMR files, reads them all into memory
// and builds the form; the transfer thread then only posts it and reports. One refused path ends
// the whole upload before any request is made.
void VoiceUtils::upload(const std::string& url, const std::map<std::string, std::string>& files,
                        const std::map<std::string, std::string>& params) {
    std::vector<MultipartFile> parts;
    std::vector<std::string> paths;
    for (const auto& file : files) {
        const std::string path = VoiceFiles::resolve(file.second);
        if (refuseOwnTwin(path, "upload")) {
            ZODudovozi::callback(kUploadFinished, "1,upload voice error params.");
            return;
        }
        lark::log("postfile:%s, %s", lark::printableName(file.first).c_str(),
                  lark::printableName(path).c_str());
        const std::string twin = VoiceFiles::getTmpFileName(path);
        // Encodes only when the AMR is missing, so sending again after a failed upload uses the
        // file left by the first attempt.
        if (VoiceFiles::isFileExits(twin) && !VoiceFiles::isFileExits(path)) {
            const bool converted = VoiceConverter::ConvertWavToAmr(twin, path);
            lark::log("#录音转换:%d, to %s, 文件长度:%ldkb", converted ? 1 : 0,
                      lark::printableName(path).c_str(), VoiceFiles::sizeInKb(path));
        }
        parts.push_back({file.first, MultipartForm::lastComponent(path), voiceFileBytes(path)});
        paths.push_back(path);
    }
    // Shared because startTransfer copies the work into the thread's function; copying the pointer
    // avoids copying the audio.
    auto form = std::make_shared<MultipartForm>(MultipartForm::build(params, parts));
    const VoiceTransferLimits limits = _limits;
    std::string cause;
    // The work captures values and not this object, so the transfer thread does not read members
    // that the caller may be changing.
    const bool started = startTransfer(
        [url, form, paths, limits] {
            const UploadOutcome outcome = postVoiceForm(url, *form, limits);
            lark::log("上传状态返回值: %s", outcome.text.c_str());
            if (!outcome.delivered) {
                // The files stay so that the message can be sent again.
                ZODudovozi::callback(kUploadFinished, "1," + outcome.text);
                return;
            }
            // Removes the AMR files alone; the WAV twins stay, so a sent message can still be
            // played.
            for (const std::string& path : paths) {
                std::remove(path.c_str());
            }
            ZODudovozi::callback(kUploadFinished, "0," + replyText(outcome.text));
        },
        &cause);
    if (!started) {
        // The files stay, as after any failed upload.
        const std::string text = "cannot start a thread for the upload: " + cause;
        lark::log("#upload: %s", text.c_str());
        ZODudovozi::callback(kUploadFinished, "1," + text);
    }
}

// Returns at once; the outcome arrives later as kDownloadFinished. A refused path or a thread that
// cannot start is reported from here with code 2, the code of a failed transfer.
void VoiceUtils::download(const std::string& url, const std::string& localPath) {
    const std::string path = VoiceFiles::resolve(localPath);
    if (refuseOwnTwin(path, "donwload")) {
        ZODudovozi::callback(kDownloadFinished, "2," + localPath + ",message path names a WAV file");
        return;
    }
    const VoiceTransferLimits limits = _limits;
    std::string cause;
    if (!startTransfer([url, path, limits] { downloadOnTransferThread(url, path, limits); }, &cause)) {
        const std::string text = "cannot start a thread for the download: " + cause;
        lark::log("#download: %s", text.c_str());
        ZODudovozi::callback(kDownloadFinished, "2," + path + "," + text);
    }
}

// Fetches, decodes and reports one message. The codes are 0 for success, 1 when the file could not
// be stored, 2 when the transfer failed and 3 when the stored file could not be decoded. A good
// download of /d/m.amr ends with "0,/d/m.amr,(null)".
void VoiceUtils::downloadOnTransferThread(const std::string& url, const std::string& path,
                                          const VoiceTransferLimits& limits) {
    // Creates the folder before fetchVoiceFile opens its output there.
    VoiceFiles::showFileInfo(path);
    const DownloadOutcome outcome = fetchVoiceFile(url, path, limits);
    int code = 0;
    std::string message = "(null)";
    switch (outcome.result) {
        case DownloadOutcome::Result::Written: {
            lark::log("下载成功");
            lark::log("保存成功.");
            const std::string twin = VoiceFiles::getTmpFileName(path);
            const bool converted = VoiceConverter::ConvertAmrToWav(path, twin);
            lark::log("#录音转换:%d, to %s, 文件长度:%ldkb", converted ? 1 : 0,
                      lark::printableName(twin).c_str(), VoiceFiles::sizeInKb(twin));
            if (!converted) {
                const std::string text =
                    "音频解压缩失败,文件长度:" + std::to_string(VoiceFiles::sizeInKb(twin)) + "kb";
                lark::log("%s", text.c_str());
                AlertPresenter::showAlertWithTitle("错误", text);
                code = 3;
                message = "解压缩失败,可能是下载失败,服务器下载串返回-2";
            }
            // Removed whether or not decoding worked. After success the twin replaces it, and
            // after a failure playVoice does not find a file that would fail again.
            std::remove(path.c_str());
            break;
        }
        case DownloadOutcome::Result::WriteFailed:
            lark::log("保存失败.");
            code = 1;
            message = "解压缩失败";
            break;
        case DownloadOutcome::Result::TransferFailed:
            // An empty error stands for a reply without a body, which gets the general text as its
            // message.
            lark::log("%s", outcome.error.empty() ? "(null)" : outcome.error.c_str());
            code = 2;
            message = outcome.error.empty() ? "未知错误" : outcome.error;
            break;
    }
    lark::log("%d", code);
    lark::log("%s", lark::printableName(path).c_str());
    lark::log("%s", message.c_str());
    ZODudovozi::callback(kDownloadFinished, std::to_string(code) + "," + path + "," + message);
}

// Starts the work on a new thread and records it for joining. False means that no thread runs and
// the cause is filled in; the caller then reports the failure itself.
template <typename Work>
bool VoiceUtils::startTransfer(Work work, std::string* cause) {
    // Threads that have finished are joined here, so the list does not grow with each transfer
    // over a long session.
    reapTransfers(false);
    // The flag is shared, not a member of the entry, because the entry is moved into and within
    // the vector while the thread still needs it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    Transfer transfer{std::thread(), done};
    if (!lark::ThreadStart::start(
            transfer.thread, "VoiceUtils",
            [work, done] {
                // The flag is set after the work returns, so a thread marked as done has already
                // sent its event.
                work();
                *done = true;
            },
            // A transfer that throws (an allocation failure) ends with its
            // line, and is reaped as one that finished.
            [done](const char*) { *done = true; }, cause)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(_transfersLock);
    _transfers.push_back(std::move(transfer));
    return true;
}

// Joins all transfers, or just the finished ones. The entries are first moved out under the lock
// and then joined without it, so a long wait does not block another thread that wants to add a
// transfer.
void VoiceUtils::reapTransfers(bool all) {
    std::vector<Transfer> ending;
    {
        std::lock_guard<std::mutex> guard(_transfersLock);
        for (auto it = _transfers.begin(); it != _transfers.end();) {
            // With `all` false only threads that have set their flag are taken, so the join below
            // has almost nothing to wait for.
            if (all || *it->done) {
                ending.push_back(std::move(*it));
                it = _transfers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Transfer& transfer : ending) {
        transfer.thread.join();
    }
}

// Covers the transfers listed at the time of the call; one added by another thread afterwards is
// not waited for.
void VoiceUtils::waitForTransfers() {
    reapTransfers(true);
}

void VoiceUtils::initRecognizer(const std::string& appId) {
    SpeechVoice::sharedInstance().initRecognizerWithAppID(appId);
}

void VoiceUtils::startSpeechVoice(const std::string& path) {
    SpeechVoice::sharedInstance().StartSpeechVoiceWithPath(path);
}

void VoiceUtils::stopSpeechVoice() {
    SpeechVoice::sharedInstance().StopSpeechVoice();
}

}  // namespace pelu

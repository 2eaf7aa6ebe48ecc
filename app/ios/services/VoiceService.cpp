/*
 * Holds the one installed voice service and supplies a default whose requests only write a journal
 * line. Callers reach it through current() for each request, and install() swaps the object behind
 * it; only the two file-name helpers compute or look up something real.
 */
#include "app/ios/services/VoiceService.h"

#include <sys/stat.h>

#include <utility>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

std::unique_ptr<VoiceService>& installedVoiceService() {
    // Starts with the default and is never left null, which is what lets current() dereference it
    // unchecked.
    static std::unique_ptr<VoiceService> service = std::make_unique<VoiceService>();
    return service;
}

void voiceJournal(const std::string& entry) {
    ShellJournal::shared().record("voice: " + entry);
}

}  // namespace

VoiceService& VoiceService::current() {
    return *installedVoiceService();
}

void VoiceService::install(std::unique_ptr<VoiceService> service) {
    // The assignment destroys the previous service, so a reference obtained from current() must
    // not be kept across an install.
    installedVoiceService() = service ? std::move(service) : std::make_unique<VoiceService>();
}

void VoiceService::startVoice(const std::string& path) {
    voiceJournal("startVoice " + path);
}

void VoiceService::stopVoice() {
    voiceJournal("stopVoice");
}

void VoiceService::playVoice(const std::string& path) {
    voiceJournal("playVoice " + path);
}

void VoiceService::delFile(const std::string& path) {
    voiceJournal("delFile " + path);
}

std::string VoiceService::getTmpFileName(const std::string& path) {
    const std::string::size_type dot = path.rfind('.');
    const std::string::size_type slash = path.rfind('/');
    // A dot counts only after the last slash: "/v/1.amr" becomes "/v/1.wav", while "/v.2/clip" has
    // its dot in a folder name and becomes "/v.2/clip.wav".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".wav";
}

bool VoiceService::isFileExits(const std::string& path) {
    struct stat info {};
    // Asks the real file system even in the default service; a folder or a path that cannot be
    // read counts as no file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void VoiceService::upload(const std::string& url, const std::map<std::string, std::string>& files,
                          const std::map<std::string, std::string>& params) {
    std::string entry = "upload " + url;
    // Both maps iterate in key order, so the entry does not depend on the order of insertion, and
    // files come before parameters.
    for (const auto& file : files) {
        entry += " " + file.first + "=" + file.second;
    }
    for (const auto& param : params) {
        entry += " " + param.first + "=" + param.second;
    }
    voiceJournal(entry);
}

void VoiceService::download(const std::string& url, const std::string& localPath) {
    voiceJournal("download " + url + " " + localPath);
}

void VoiceService::setVoiceVolume(const std::string& volume) {
    voiceJournal("setVoiceVolume " + volume);
}

void VoiceService::playVoiceStop() {
    voiceJournal("playVoiceStop");
}

void VoiceService::initRecognizer(const std::string& appId) {
    voiceJournal("initRecognizer " + appId);
}

void VoiceService::startSpeechVoice(const std::string& path) {
    voiceJournal("startSpeechVoice " + path);
}

void VoiceService::stopSpeechVoice() {
    voiceJournal("stopSpeechVoice");
}

}  // namespace pelu

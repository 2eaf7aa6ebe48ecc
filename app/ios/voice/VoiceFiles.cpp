/*
 * Maps message paths to the files behind them and answers questions about those files. A path is
 * first made absolute, then its WAV twin is derived from the text alone, without looking at the
 * disk. The other functions do not resolve paths themselves, so callers pass them resolved ones.
 * Nothing is kept between calls.
 */
#include "app/ios/voice/VoiceFiles.h"

#include <errno.h>
#include <sys/stat.h>

#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"

namespace pelu {

namespace VoiceFiles {

namespace {

// Works from the top down: the text before the last slash is handled first, then this level is
// made. With only /a present, /a/b/c makes /a/b and then /a/b/c. A plain file in the way gives
// false.
bool makeFolders(const std::string& folder) {
    if (folder.empty()) {
        return true;
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    const std::string::size_type slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) {
        return false;
    }
    // EEXIST is success because another thread may make the folder after the stat above.
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

std::string resolve(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    std::string base = lark::FileUtils::getInstance()->getWritablePath();
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    return base + path;
}

std::string getTmpFileName(const std::string& path) {
    const std::string::size_type dot = path.rfind('.');
    const std::string::size_type slash = path.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + ".wav";
}

bool isOwnTwin(const std::string& path) {
    return getTmpFileName(path) == path;
}

bool isFileExits(const std::string& path) {
    struct stat info {};
    // A folder or device of that name does not count as a voice file.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int32_t getFileSize(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return -1;
    }
    constexpr auto kMost = std::numeric_limits<int32_t>::max();
    // Without the limit a 3 GB file would come out as a negative size, which callers read as
    // missing.
    return info.st_size > kMost ? kMost : static_cast<int32_t>(info.st_size);
}

std::string getParentPath(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return "";
    }
    // Doubled slashes are trimmed too: /a//c.amr leaves "/a/" here and ends as "/a".
    std::string parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    return parent.empty() ? "/" : parent;
}

bool showFileInfo(const std::string& path) {
    const bool exists = isFileExits(path);
    lark::log("filename: %s, exits: %d", lark::printableName(path).c_str(), exists ? 1 : 0);
    const std::string parent = getParentPath(path);
    if (!makeFolders(parent)) {
        lark::log("#showFileInfo: cannot create %s", lark::printableName(parent).c_str());
    }
    return exists;
}

long sizeInKb(const std::string& path) {
    const int32_t size = getFileSize(path);
    // A missing file and one under 1024 bytes both report 0.
    return size < 0 ? 0 : size / 1024;
}

}  // namespace VoiceFiles

}  // namespace pelu

#include "lark/platform/PosixFileOps.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace posixfs {

namespace {

// Follows a symbolic link at the target so that an atomic replace updates the
// file it names instead of replacing the link itself. A dangling link cannot
// be resolved and is replaced.
std::string resolveWriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens a fresh temporary file next to the target. The name does not embed
// the target's base name, so a target whose name is already at the length
// limit can still be written.
int openTemporaryBeside(const std::string& target, std::string& tempPath) {
    std::string dir = directoryOf(target);
    if (dir.back() != '/') dir += '/';
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned long long tag = (static_cast<unsigned long long>(entropy()) << 32) ^ entropy();
        char name[40];
        std::snprintf(name, sizeof(name), ".lktmp-%016llx", tag);
        tempPath = dir + name;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int removeEntryLogging(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) == 0) return 0;
    log("Fail to remove: %s ", printableName(path).c_str());
    return 1;
}

int removeEntryToStderr(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) == 0) return 0;
    std::fprintf(stderr, "Fail to remove: %s\n", path);
    return 1;
}

}  // namespace

bool writeAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        ssize_t written = ::write(fd, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    if (path.empty()) {
        log("FileUtils: cannot write a file without a path");
        return false;
    }
    const std::string target = resolveWriteTarget(path);

    std::string tempPath;
    int fd = openTemporaryBeside(target, tempPath);
    if (fd < 0) {
        log("FileUtils: cannot open %s for writing: %s", printableName(path).c_str(), std::strerror(errno));
        return false;
    }

    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        // Replacing a file must not change who may read it.
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            log("FileUtils: cannot keep the mode of %s: %s", printableName(path).c_str(),
                std::strerror(errno));
        }
    }

    bool ok = writeAll(fd, bytes, bytes ? size : 0);
    int savedErrno = errno;
    // close() is where some file systems report deferred write errors.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        log("FileUtils: cannot write %s: %s", printableName(path).c_str(), std::strerror(savedErrno));
        ::unlink(tempPath.c_str());
        return false;
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        log("FileUtils: cannot move the new contents into %s: %s", printableName(path).c_str(),
            std::strerror(errno));
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    size_t end = 0;
    while (end < path.size()) {
        size_t slash = path.find('/', end);
        end = slash == std::string::npos ? path.size() : slash + 1;
        const std::string prefix = path.substr(0, end);
        if (prefix == "/" || isDirectory(prefix)) continue;
        if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && isDirectory(prefix))) {
            log("FileUtils: cannot create directory %s: %s", printableName(prefix).c_str(),
                std::strerror(errno));
            return false;
        }
    }
    return isDirectory(path);
}

bool removeTree(const std::string& path, RemovalReport report) {
    if (path.empty()) return false;
    auto* removeEntry = report == RemovalReport::EngineLog ? removeEntryLogging : removeEntryToStderr;
    int result = ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    if (result == -1) {
        if (report == RemovalReport::EngineLog) {
            log("FileUtils: cannot remove %s: %s", printableName(path).c_str(), std::strerror(errno));
        } else {
            std::fprintf(stderr, "Fail to remove: %s\n", path.c_str());
        }
    }
    return result == 0;
}

}  // namespace posixfs
}  // namespace lark

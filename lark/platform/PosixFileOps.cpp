/*
 * Wraps POSIX calls for writing, testing paths, creating directories and removing trees.
 * makeDirectories relies on isDirectory around each mkdir, while removeTree lets nftw call one of
 * two callbacks, chosen by the report setting. Failures come back as false.
 */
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

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace lark {
namespace posixfs {

namespace {

// A nonzero result stops nftw, which returns it unchanged. removeTree can thus tell a failed entry
// (1) from a failed walk (-1).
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
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // After 4 of 10 bytes, the next call writes the remaining 6.
        at += written;
        size -= static_cast<size_t>(written);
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
        // The slash stays in the prefix: "a/b" is tried as "a/", then "a/b".
        end = slash == std::string::npos ? path.size() : slash + 1;
        const std::string prefix = path.substr(0, end);
        if (prefix == "/" || isDirectory(prefix)) continue;
        // Another process may create the directory between the test and mkdir; that counts as
        // success, an existing plain file does not.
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
    // A failed entry was already reported by its callback, so only a failure of the walk itself is
    // reported here.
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

#include "lark/platform/WholeFileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/UniqueFd.h"

namespace lark {
namespace posixfs {

namespace {

constexpr char kTemporaryPrefix[] = ".lktmp-";
constexpr size_t kTemporaryPrefixLength = sizeof kTemporaryPrefix - 1;
constexpr size_t kTemporaryHashDigits = 16;
// A leftover found, removed, and its name taken by another write meanwhile,
// over and over: past this many turns the write gives up.
constexpr int kMostTemporaryTurns = 64;

// FNV-1a: the name's hash, the same on every run and every machine.
uint64_t nameHash(const std::string& name) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file is still the one the folder holds under `name`.
bool stillAt(int folderFd, const std::string& name, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(held, named);
}

// Takes the lock of an open temporary, waiting for a write that holds it
// when `wait`. A file system without locks lets every write through (false
// only when the lock is held, or the wait was cut short).
bool lockTemporary(int fd, bool wait) {
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

// Removes the temporary under `name` when no write holds it (waiting for
// one that does, when `wait`): it is a leftover. True when it is gone, or
// another write took the name meanwhile.
bool removeLeftover(int folderFd, const std::string& name, bool wait) {
    UniqueFd old(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (old.get() < 0) return errno == ENOENT;
    struct stat st;
    if (::fstat(old.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EEXIST;
        return false;
    }
    if (!lockTemporary(old.get(), wait)) return false;
    // A write that held it renamed it over its target before letting go.
    if (!stillAt(folderFd, name, old.get())) return true;
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
}

// A fresh temporary under `name`, locked for this write; none (errno set)
// when none can be made. A leftover of a write that was cut short goes
// first; a live write of the same target is waited for.
UniqueFd openFreshTemporary(int folderFd, const std::string& name, mode_t mode) {
    for (int turn = 0; turn < kMostTemporaryTurns; ++turn) {
        UniqueFd fd(
            ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.get() >= 0) {
            // Between its creation and the lock another write may have
            // taken it for a leftover and removed it: then again.
            if (lockTemporary(fd.get(), true) && stillAt(folderFd, name, fd.get())) return fd;
            continue;
        }
        if (errno != EEXIST) return UniqueFd();
        if (!removeLeftover(folderFd, name, true)) return UniqueFd();
    }
    errno = EBUSY;
    return UniqueFd();
}

bool failWith(std::string* reason, const std::string& what, int error) {
    *reason = what + ": " + std::strerror(error);
    return false;
}

// Follows a symbolic link at the target so that the replace updates the
// file it names instead of replacing the link itself. A dangling link
// cannot be resolved and is replaced.
std::string resolveWriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

void splitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
    } else {
        *folder = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

}  // namespace

std::string temporaryNameFor(const std::string& name) {
    char text[kTemporaryPrefixLength + kTemporaryHashDigits + 1];
    std::snprintf(text, sizeof text, "%s%016llx", kTemporaryPrefix,
                  static_cast<unsigned long long>(nameHash(name)));
    return text;
}

bool isTemporaryName(const std::string& name) {
    if (name.size() != kTemporaryPrefixLength + kTemporaryHashDigits ||
        name.compare(0, kTemporaryPrefixLength, kTemporaryPrefix) != 0) {
        return false;
    }
    for (size_t i = kTemporaryPrefixLength; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool syncFolder(int folderFd) {
    for (;;) {
        if (::fsync(folderFd) == 0) return true;
        if (errno == EINTR) continue;
        return errno == EINVAL;
    }
}

bool replaceFileIn(int folderFd, const std::string& name, const FileFiller& fill, mode_t mode,
                   std::string* reason) {
    if (name.empty() || name == "." || name == "..") {
        *reason = "it names no file";
        return false;
    }
    const std::string temporary = temporaryNameFor(name);
    UniqueFd fd = openFreshTemporary(folderFd, temporary, mode);
    if (fd.get() < 0) return failWith(reason, "cannot open a temporary file beside it", errno);
    auto discard = [&](const std::string& what, int error) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return failWith(reason, what, error);
    };
    struct stat existing;
    const bool replaces =
        ::fstatat(folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
    // Replacing a file must not change who may read it; a file system that
    // keeps no modes writes the file all the same.
    if (replaces && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        log("FileUtils: cannot keep the mode of %s: %s", printableName(name).c_str(), std::strerror(errno));
    }
    if (!fill(fd.get())) return discard("cannot write it", errno);
    // The bytes reach the disk before the name does: a power cut after the
    // rename finds the whole new file.
    for (;;) {
        if (::fsync(fd.get()) == 0) break;
        if (errno != EINTR) return discard("cannot sync it", errno);
    }
    // The lock is held over the rename: a write waiting for it must not
    // take this temporary for a leftover while it is still named so.
    if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        return discard("cannot move the new contents into place", errno);
    }
    fd.reset();
    if (!syncFolder(folderFd)) return failWith(reason, "cannot sync its folder", errno);
    return true;
}

bool writeFileAtomically(const std::string& path, const FileFiller& fill) {
    if (path.empty()) {
        log("FileUtils: cannot write a file without a path");
        return false;
    }
    std::string folder, name;
    splitPath(resolveWriteTarget(path), &folder, &name);
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        log("FileUtils: cannot open %s for writing: %s", printableName(path).c_str(), std::strerror(errno));
        return false;
    }
    std::string reason;
    if (!replaceFileIn(folderFd.get(), name, fill, 0666, &reason)) {
        log("FileUtils: cannot write %s: %s", printableName(path).c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    return writeFileAtomically(path, [bytes, size](int fd) { return writeAll(fd, bytes, bytes ? size : 0); });
}

size_t removeAbandonedTemporaries(const std::string& folder) {
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) return 0;
    std::vector<std::string> names;
    const int listingFd = ::openat(folderFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0) ::close(listingFd);
        return 0;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    size_t removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(folderFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (removeLeftover(folderFd.get(), name, false) &&
            ::fstatat(folderFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++removed;
        }
    }
    if (removed > 0) {
        syncFolder(folderFd.get());
        log("FileUtils: %zu temporary files left in %s by writes that did not end are removed", removed,
            printableName(folder).c_str());
    }
    return removed;
}

}  // namespace posixfs
}  // namespace lark

#include "lark/platform/WholeFileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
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
// Names a target's writes may use for their temporaries: the first, and
// others for when it is held (a write under way in another thread or
// process, or one stopped there) or is not the writer's.
constexpr int kTemporaryNames = 8;
// How long a write waits when every one of its names is held.
constexpr auto kHeldWait = std::chrono::milliseconds(200);
// The mark a temporary carries from its creation to its rename: only a
// file with it is ever taken for a leftover, whatever its name.
constexpr char kMarkAttribute[] = "user.lark.temporary";
constexpr char kMarkValue[] = "whole-file-write";
constexpr size_t kMarkValueLength = sizeof kMarkValue - 1;
// The launch clean-up's walk below the writable folder.
constexpr int kMostSweepDepth = 32;
constexpr size_t kMostSweepEntries = 200000;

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

// Takes the lock of an open temporary without waiting. A file system
// without locks lets every write through (false only when the lock is
// held).
bool lockTemporary(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
}

// Marks a temporary just made as the writer's. A file system that keeps no
// such attributes leaves it unmarked (the name alone tells it there).
bool markTemporary(int fd) {
    if (::fsetxattr(fd, kMarkAttribute, kMarkValue, kMarkValueLength, 0) == 0) return true;
    return errno == ENOTSUP;
}

// Whether the open file is one the writer made: it carries the mark, or the
// file system keeps no marks (the name was checked by the caller).
bool isWritersTemporary(int fd) {
    char value[sizeof kMarkValue];
    const ssize_t length = ::fgetxattr(fd, kMarkAttribute, value, sizeof value);
    if (length < 0) return errno == ENOTSUP;
    return size_t(length) == kMarkValueLength && std::memcmp(value, kMarkValue, kMarkValueLength) == 0;
}

enum class Leftover { Gone, Held, NotOurs, Failed };

// Removes the temporary under `name` when it is the writer's and no write
// holds it: it is a leftover of a write cut short. Never waits. Gone when
// it is gone (or another write took the name meanwhile).
Leftover removeLeftover(int folderFd, const std::string& name) {
    UniqueFd old(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (old.get() < 0) {
        if (errno == ENOENT) return Leftover::Gone;
        // A link, or a file of another user's: not the writer's.
        return errno == ELOOP || errno == EACCES || errno == EPERM ? Leftover::NotOurs : Leftover::Failed;
    }
    struct stat st;
    if (::fstat(old.get(), &st) != 0) return Leftover::Failed;
    if (!S_ISREG(st.st_mode) || !isWritersTemporary(old.get())) return Leftover::NotOurs;
    if (!lockTemporary(old.get())) return Leftover::Held;
    // A write that held it renamed it over its target before letting go.
    if (!stillAt(folderFd, name, old.get())) return Leftover::Gone;
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT ? Leftover::Gone : Leftover::Failed;
}

// A fresh temporary for a write of `target`, marked and locked for this
// write, its name in *temporary; none (errno set) when none can be made. A
// leftover of a write that was cut short goes first and leaves its name
// free; a name another write holds is passed over for the next, and when
// all are held the write waits for one at most kHeldWait.
UniqueFd openFreshTemporary(int folderFd, const std::string& target, mode_t mode, std::string* temporary) {
    const auto deadline = std::chrono::steady_clock::now() + kHeldWait;
    for (;;) {
        bool held = false;
        for (int turn = 0; turn < kTemporaryNames; ++turn) {
            const std::string name = temporaryNameFor(target, turn);
            UniqueFd fd(
                ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (fd.get() >= 0) {
                if (!markTemporary(fd.get())) {
                    const int error = errno;
                    ::unlinkat(folderFd, name.c_str(), 0);
                    errno = error;
                    return UniqueFd();
                }
                // Between its creation and the lock another write may have
                // taken it for a leftover and removed it: the next turn.
                if (lockTemporary(fd.get()) && stillAt(folderFd, name, fd.get())) {
                    *temporary = name;
                    return fd;
                }
                held = true;
                continue;
            }
            if (errno != EEXIST) return UniqueFd();
            switch (removeLeftover(folderFd, name)) {
                case Leftover::Gone:
                    // Its name is free: this turn again (past the wait, a
                    // name that keeps coming back is passed over instead).
                    if (std::chrono::steady_clock::now() < deadline) --turn;
                    break;
                case Leftover::Held:
                    held = true;
                    break;
                case Leftover::NotOurs:
                    break;
                case Leftover::Failed:
                    return UniqueFd();
            }
            // Every name is looked at once before the wait is judged: a
            // slow pass (a busy machine) must not give up on a free name.
        }
        if (!held || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    errno = EBUSY;
    return UniqueFd();
}

// Removes the target's other temporaries that are leftovers: a write that
// used one of them was killed, and the next write of the target clears it.
void removeOtherLeftovers(int folderFd, const std::string& target, const std::string& taken) {
    for (int turn = 0; turn < kTemporaryNames; ++turn) {
        const std::string name = temporaryNameFor(target, turn);
        if (name != taken) removeLeftover(folderFd, name);
    }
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

std::string temporaryNameFor(const std::string& name, int turn) {
    char text[kTemporaryPrefixLength + kTemporaryHashDigits + 8];
    std::snprintf(text, sizeof text, "%s%016llx", kTemporaryPrefix,
                  static_cast<unsigned long long>(nameHash(name)));
    std::string temporary = text;
    if (turn > 0) temporary += "-" + std::to_string(turn);
    return temporary;
}

bool isTemporaryName(const std::string& name) {
    const size_t hashEnd = kTemporaryPrefixLength + kTemporaryHashDigits;
    if (name.size() < hashEnd || name.compare(0, kTemporaryPrefixLength, kTemporaryPrefix) != 0) {
        return false;
    }
    for (size_t i = kTemporaryPrefixLength; i < hashEnd; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    if (name.size() == hashEnd) return true;
    // One of the other names: "-" and a turn.
    return name.size() == hashEnd + 2 && name[hashEnd] == '-' && name[hashEnd + 1] >= '1' &&
           name[hashEnd + 1] < '0' + kTemporaryNames;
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
    std::string temporary;
    UniqueFd fd = openFreshTemporary(folderFd, name, mode, &temporary);
    if (fd.get() < 0) {
        if (errno == EBUSY) {
            *reason = "every temporary file beside it is held by other writes";
            return false;
        }
        return failWith(reason, "cannot open a temporary file beside it", errno);
    }
    removeOtherLeftovers(folderFd, name, temporary);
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
    // The file is the target's now: no longer one the clean-up may take.
    ::fremovexattr(fd.get(), kMarkAttribute);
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

namespace {

// The walk of the launch clean-up: every folder below the root, links not
// followed, within a depth and a count of entries.
class LeftoverSweep {
public:
    size_t removed = 0;
    size_t entries = 0;
    bool cut = false;

    void sweep(int folderFd, int depth) {
        std::vector<std::string> temporaries, folders;
        const int listingFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
        if (listing == nullptr) {
            if (listingFd >= 0) ::close(listingFd);
            return;
        }
        while (const dirent* entry = ::readdir(listing)) {
            if (++entries > kMostSweepEntries) {
                cut = true;
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (isTemporaryName(name)) {
                temporaries.push_back(name);
            } else if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                folders.push_back(name);
            }
        }
        ::closedir(listing);
        size_t removedHere = 0;
        for (const std::string& name : temporaries) {
            struct stat st;
            if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (removeLeftover(folderFd, name) == Leftover::Gone &&
                ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++removedHere;
            }
        }
        if (removedHere > 0) syncFolder(folderFd);
        removed += removedHere;
        for (const std::string& name : folders) {
            if (cut) return;
            if (depth >= kMostSweepDepth) {
                cut = true;
                return;
            }
            UniqueFd below(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (below.get() >= 0) sweep(below.get(), depth + 1);
        }
    }
};

}  // namespace

size_t removeAbandonedTemporaries(const std::string& folder) {
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) return 0;
    LeftoverSweep sweep;
    sweep.sweep(folderFd.get(), 0);
    if (sweep.removed > 0) {
        log("FileUtils: %zu temporary files left in %s by writes that did not end are removed", sweep.removed,
            printableName(folder).c_str());
    }
    if (sweep.cut) {
        log("FileUtils: the search for temporary files left in %s stopped after %zu entries or %d folders "
            "deep; the rest go with the next save of their files",
            printableName(folder).c_str(), kMostSweepEntries, kMostSweepDepth);
    }
    return sweep.removed;
}

}  // namespace posixfs
}  // namespace lark

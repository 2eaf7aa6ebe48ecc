#include "lark/platform/UnpackStaging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/UnpackStagingName.h"

namespace lark {

namespace {

UniqueFd openStagingFolder(int targetFd, const std::string& name) {
    return UniqueFd(::openat(targetFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool failWith(std::string* reason, const std::string& what) {
    *reason = what + ": " + std::strerror(errno);
    return false;
}

// Removes everything in the open staging folder but its journal and mark.
// A folder inside it is one the placement made and never moved, so empty;
// anything deeper was not put there by an unpack, and goes by its path.
bool emptyAllButJournal(int stagingFd, const std::string& stagingPath, std::string* reason) {
    const int listingFd = ::openat(stagingFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0) ::close(listingFd);
        return failWith(reason, "it cannot be listed");
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !unpackjournal::isJournalOrMark(name)) names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        if (::unlinkat(stagingFd, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) return failWith(reason, "\"" + name + "\" cannot be removed");
        if (::unlinkat(stagingFd, name.c_str(), AT_REMOVEDIR) == 0) continue;
        if (!posixfs::removeTree(stagingPath + "/" + name, posixfs::RemovalReport::EngineLog)) {
            return failWith(reason, "\"" + name + "\" cannot be removed");
        }
    }
    return true;
}

void logKept(const std::string& targetPath, const std::string& name, const std::string& reason) {
    log("ZipUnpacker: the staging folder %s in %s cannot be removed (%s); the next unpack into the target "
        "removes it",
        printableName(name).c_str(), printableName(targetPath).c_str(), printableName(reason).c_str());
}

}  // namespace

UnpackStaging::UnpackStaging(int targetFd, std::string targetPath)
    : _targetFd(targetFd), _targetPath(std::move(targetPath)) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 16 && _fd.get() < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%08x%08x", kZipStagingPrefix, entropy(), entropy());
        if (::mkdirat(targetFd, name, 0700) == 0) {
            _name = name;
            _fd.reset(::openat(targetFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        } else if (errno != EEXIST) {
            break;
        }
    }
    struct stat folder;
    if (_fd.get() >= 0 && ::fstat(_fd.get(), &folder) == 0) _inode = folder.st_ino;
}

UnpackStaging::~UnpackStaging() {
    if (!_removed) remove();
}

bool UnpackStaging::remove() {
    _removed = true;
    if (_name.empty()) return true;
    if (_keptForRecovery) return false;
    // A placement that did not stand was undone: the files put back reach
    // the disk before the journal that could undo them goes.
    if (_journaled && !_placed && ::syncfs(_fd.get()) != 0) {
        logKept(_targetPath, _name,
                std::string("what was put back cannot be synced: ") + std::strerror(errno));
        return false;
    }
    _fd.reset();
    return removeFolders(_targetFd, _targetPath, {_name});
}

std::string UnpackStaging::nameOf(size_t index, Held file) {
    static const char* const kSuffixes[] = {"", ".was", ".dir"};
    return std::to_string(index) + kSuffixes[file];
}

bool UnpackStaging::stageFolder(size_t index, uint64_t* inode) {
    const std::string name = nameOf(index, kFolder);
    struct stat made;
    if (::mkdirat(_fd.get(), name.c_str(), 0777) != 0 ||
        ::fstatat(_fd.get(), name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    *inode = made.st_ino;
    return true;
}

bool UnpackStaging::syncFileSystem(const char* before, std::string* reason) {
    if (::syncfs(_fd.get()) == 0) return true;
    *reason = std::string("the target's file system cannot be synced before ") + before + ": " +
              std::strerror(errno);
    return false;
}

bool UnpackStaging::writeJournal(const UnpackJournal& journal, std::string* reason) {
    // The journal names the staged files by inode: they are on disk, bytes
    // and names, before it is. One sync of the file system costs one
    // commit, where a sync per file would cost one each.
    _journaled =
        syncFileSystem("the unpack journal", reason) && unpackjournal::write(_fd.get(), journal, reason);
    return _journaled;
}

bool UnpackStaging::markPlaced(std::string* reason) {
    // Once marked, the placement is finished, never undone, and what the
    // files replaced goes: every move is on disk before the mark is.
    _placed =
        syncFileSystem("the placement is marked", reason) && unpackjournal::markPlaced(_fd.get(), reason);
    return _placed;
}

bool UnpackStaging::removeFolders(int targetFd, const std::string& targetPath,
                                  const std::vector<std::string>& names, std::vector<bool>* gone) {
    if (gone != nullptr) gone->assign(names.size(), false);
    bool whole = true;
    auto ended = [&](size_t i, const std::string& reason) {
        if (reason.empty()) {
            if (gone != nullptr) (*gone)[i] = true;
            return;
        }
        logKept(targetPath, names[i], reason);
        whole = false;
    };
    // The mark (when there is one) and then the folder, once nothing else
    // is left in it.
    auto removeEmptied = [&](size_t i, int folderFd, std::string* reason) {
        if (!unpackjournal::removePlacedMark(folderFd)) {
            failWith(reason, "its mark cannot be removed");
        } else if (::unlinkat(targetFd, names[i].c_str(), AT_REMOVEDIR) != 0) {
            failWith(reason, "it cannot be removed");
        }
    };
    // By index in `names`: the folders whose marks wait for the sync.
    std::vector<size_t> marked;
    for (size_t i = 0; i < names.size(); ++i) {
        UniqueFd folder = openStagingFolder(targetFd, names[i]);
        std::string reason;
        if (folder.get() < 0) {
            failWith(&reason, "it cannot be opened");
        } else if (emptyAllButJournal(folder.get(), targetPath + "/" + names[i], &reason)) {
            if (!unpackjournal::remove(folder.get())) {
                failWith(&reason, "its journal cannot be removed");
            } else if (unpackjournal::isPlaced(folder.get())) {
                marked.push_back(i);
                continue;
            } else {
                removeEmptied(i, folder.get(), &reason);
            }
        }
        ended(i, reason);
    }
    if (marked.empty()) return whole;
    // The journals' removals reach the disk before the marks' do: a journal
    // left without its mark would read as a placement to take back.
    if (::syncfs(targetFd) != 0) {
        const std::string reason =
            std::string("its journal's removal cannot be synced: ") + std::strerror(errno);
        for (size_t i : marked) ended(i, reason);
        return false;
    }
    for (size_t i : marked) {
        UniqueFd folder = openStagingFolder(targetFd, names[i]);
        std::string reason;
        if (folder.get() < 0) {
            failWith(&reason, "it cannot be opened");
        } else {
            removeEmptied(i, folder.get(), &reason);
        }
        ended(i, reason);
    }
    return whole;
}

}  // namespace lark

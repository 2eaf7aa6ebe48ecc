#include "lark/platform/UnpackRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/ConfinedPath.h"
#include "lark/platform/FolderWalk.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackStaging.h"
#include "lark/platform/ZipArchivePlan.h"

namespace lark {
namespace unpackrecovery {

namespace {

// The staging folders in the target, by name; false when it cannot be
// listed.
bool listStagingFolders(int targetFd, std::vector<std::string>* names) {
    const int listingFd = ::openat(targetFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0) ::close(listingFd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (isZipStagingName(entry->d_name)) names->emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return true;
}

bool statIn(int folderFd, const std::string& name, struct stat* st) {
    return ::fstatat(folderFd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The components of a path from the journal; false (errno EINVAL) for one
// that names nothing below the target, which the journal's reader lets
// through never.
bool componentsOf(const std::string& path, std::vector<std::string>* components) {
    if (confinedpath::split(path, components, nullptr) && !components->empty()) return true;
    errno = EINVAL;
    return false;
}

// Takes one placed file back: what it replaced returns to its path, or the
// path is emptied when it replaced nothing. A file never placed is left.
// False (errno set) when an original waits in the staging folder and cannot
// be put back.
bool rollBackFile(int targetFd, int stagingFd, dev_t device, const UnpackJournalFile& file) {
    std::vector<std::string> components;
    if (!componentsOf(file.path, &components)) return false;
    const char* name = components.back().c_str();
    const std::string held = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kEntry);
    const std::string aside = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kReplaced);
    auto isStaged = [&](const struct stat& st) { return st.st_ino == file.inode && st.st_dev == device; };

    UniqueFd parent(folderwalk::openFolder(targetFd, components, components.size() - 1, false));
    struct stat st;
    bool placed = false, pathEmpty = false;
    if (parent.get() >= 0) {
        if (statIn(parent.get(), name, &st)) {
            placed = S_ISREG(st.st_mode) && isStaged(st);
        } else {
            pathEmpty = errno == ENOENT;
        }
    }
    // "<index>" holds the staged file until it moves, then what it swapped
    // with; "<index>.was" what stepped aside for it.
    const bool swappedOut = statIn(stagingFd, held, &st) && !isStaged(st);
    const bool setAside = statIn(stagingFd, aside, &st);
    if (placed) {
        if (setAside) return ::renameat(stagingFd, aside.c_str(), parent.get(), name) == 0;
        if (swappedOut) return ::renameat(stagingFd, held.c_str(), parent.get(), name) == 0;
        return ::unlinkat(parent.get(), name, 0) == 0;
    }
    // Stepping aside moves what stood there first: cut short between its two
    // moves, the path is empty. So may it be when a folder kept after an
    // undo that failed is recovered again.
    if (pathEmpty && (setAside || swappedOut)) {
        return ::renameat(stagingFd, (setAside ? aside : held).c_str(), parent.get(), name) == 0;
    }
    if (setAside || swappedOut) {
        // An original waits, but its path holds something the unpack did
        // not put there: it is not thrown away.
        errno = EEXIST;
        return false;
    }
    return true;
}

// Moves a file of a placement that stands into place when its move was
// lost (a power cut can lose renames the mark outlived): its staged file is
// still in the staging folder. What stands at its path goes, as the move
// would have taken it. False (errno set) when it cannot be moved.
bool finishFile(int targetFd, int stagingFd, dev_t device, const UnpackJournalFile& file) {
    std::vector<std::string> components;
    if (!componentsOf(file.path, &components)) return false;
    const std::string held = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kEntry);
    struct stat st;
    if (!statIn(stagingFd, held, &st) || st.st_ino != file.inode || st.st_dev != device) return true;
    UniqueFd parent(folderwalk::openFolder(targetFd, components, components.size() - 1, true));
    return parent.get() >= 0 &&
           ::renameat(stagingFd, held.c_str(), parent.get(), components.back().c_str()) == 0;
}

// Finishes a placement that stands. False when a file could not be moved
// (logged).
bool finish(int targetFd, int stagingFd, dev_t device, const UnpackJournal& journal) {
    bool whole = true;
    for (const UnpackJournalFile& file : journal.files) {
        if (finishFile(targetFd, stagingFd, device, file)) continue;
        log("ZipUnpacker: \"%s\" cannot be put in place: %s", printableName(file.path).c_str(),
            std::strerror(errno));
        whole = false;
    }
    return whole;
}

// Removes the folders the placement made, deepest first, when they are
// empty: one that holds something not the unpack's stays.
void removeMadeFolders(int targetFd, const std::vector<std::string>& folders) {
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::vector<std::string> components;
        if (!componentsOf(*folder, &components)) continue;
        UniqueFd parent(folderwalk::openFolder(targetFd, components, components.size() - 1, false));
        if (parent.get() >= 0) ::unlinkat(parent.get(), components.back().c_str(), AT_REMOVEDIR);
    }
}

// Undoes a placement cut short, last file first. False when an original
// could not be put back (logged).
bool rollBack(int targetFd, int stagingFd, dev_t device, const UnpackJournal& journal) {
    bool whole = true;
    for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
        if (rollBackFile(targetFd, stagingFd, device, *file)) continue;
        log("ZipUnpacker: \"%s\" cannot be put back as it was: %s", printableName(file->path).c_str(),
            std::strerror(errno));
        whole = false;
    }
    if (whole) removeMadeFolders(targetFd, journal.madeFolders);
    return whole;
}

// Recovers one staging folder; false when it is left.
bool recoverStagingFolder(int targetFd, const std::string& targetPath, const std::string& name) {
    const std::string where = printableName(name) + " in " + printableName(targetPath);
    UniqueFd staging(::openat(targetFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (staging.get() < 0) {
        log("ZipUnpacker: %s is no staging folder (%s); it is left alone", where.c_str(),
            std::strerror(errno));
        return false;
    }
    UnpackJournal journal;
    std::string reason;
    const char* ended = "before it placed a file";
    switch (unpackjournal::read(staging.get(), &journal, &reason)) {
        case unpackjournal::ReadResult::Refused:
            log("ZipUnpacker: the journal of %s is refused: %s; the folder is left as it is", where.c_str(),
                printableName(reason).c_str());
            return false;
        case unpackjournal::ReadResult::Missing:
            break;
        case unpackjournal::ReadResult::Read: {
            // A placement marked as standing is finished; one not marked is
            // taken back.
            const bool placed = unpackjournal::isPlaced(staging.get());
            struct stat folder;
            const bool whole = ::fstat(staging.get(), &folder) == 0 &&
                               (placed ? finish(targetFd, staging.get(), folder.st_dev, journal)
                                       : rollBack(targetFd, staging.get(), folder.st_dev, journal));
            if (!whole) {
                log(placed
                        ? "ZipUnpacker: an unpack into %s that placed every file cannot be finished whole; "
                          "%s is kept"
                        : "ZipUnpacker: an unpack into %s cut short while placing cannot be undone whole; "
                          "%s is kept",
                    printableName(targetPath).c_str(), printableName(name).c_str());
                return false;
            }
            ended = placed ? "after it placed every file" : "while placing its files, which are taken back";
            // What was put in place or back reaches the disk before the
            // journal goes.
            if (::syncfs(staging.get()) != 0) {
                log("ZipUnpacker: %s cannot be synced: %s; it is kept", where.c_str(), std::strerror(errno));
                return false;
            }
            break;
        }
    }
    // The journal goes first: a removal cut short leaves a folder without
    // one, which the next recovery simply removes.
    if (!unpackjournal::remove(staging.get())) {
        log("ZipUnpacker: the journal of %s cannot be removed: %s", where.c_str(), std::strerror(errno));
        return false;
    }
    staging.reset();
    log("ZipUnpacker: %s, left by an unpack that ended %s, is removed", where.c_str(), ended);
    return posixfs::removeTree(targetPath + "/" + name, posixfs::RemovalReport::EngineLog);
}

}  // namespace

bool recoverTarget(int targetFd, const std::string& targetPath) {
    std::vector<std::string> names;
    if (!listStagingFolders(targetFd, &names)) {
        log("ZipUnpacker: %s cannot be searched for unpacks that did not end: %s",
            printableName(targetPath).c_str(), std::strerror(errno));
        return false;
    }
    bool whole = true;
    for (const std::string& name : names) {
        whole = recoverStagingFolder(targetFd, targetPath, name) && whole;
    }
    return whole;
}

}  // namespace unpackrecovery
}  // namespace lark

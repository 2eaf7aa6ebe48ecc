#include "lark/platform/UnpackRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/ConfinedPath.h"
#include "lark/platform/FolderWalk.h"
#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackStaging.h"
#include "lark/platform/UnpackStagingName.h"

namespace lark {
namespace unpackrecovery {

namespace {

// How a staging folder's unpack ended, as recovery found it.
enum class Ended { BeforePlacing, TakenBack, Finished, Copied, Unmatched, Kept };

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

// One journal's files and folders in the target, and the staging folder
// that holds what they were staged as and what they replaced.
class JournalWalk {
public:
    JournalWalk(int targetFd, int stagingFd, dev_t device, const UnpackJournal& journal);

    // Undoes a placement cut short. False when an original could not be put
    // back (logged).
    bool rollBack(const std::string& where);
    // Finishes a placement that stands. False when a file could not be
    // moved (logged).
    bool finish();
    // Of a journal of the earlier format: whether a file is still staged,
    // and whether every file stands in place.
    bool anyStillStaged() const;
    bool allInPlace();

private:
    bool isStaged(const struct stat& st, uint64_t inode) const {
        return st.st_ino == inode && st.st_dev == _device;
    }
    // The folder the journal's path lies in; -1 (errno set) when it cannot
    // be reached. The path's last component goes to `name`.
    int parentOf(const std::string& path, bool create, std::string* name);
    // Takes every file through the step, in path order; false when one
    // fails (each logged: "<path>" <failed>: <reason>).
    bool everyFile(bool (JournalWalk::*step)(const UnpackJournalFile&), const char* failed);
    bool rollBackFile(const UnpackJournalFile& file);
    bool finishFile(const UnpackJournalFile& file);
    // False when a folder the unpack made cannot be removed (logged).
    bool removeMadeFolders();

    int _stagingFd;
    dev_t _device;
    const UnpackJournal& _journal;
    folderwalk::FolderChain _folders;
    // The files by path: each folder is reached once for the files in it
    // (and those below it), however the journal orders them. Each file is
    // taken back or finished on its own, so the order is free.
    std::vector<const UnpackJournalFile*> _byPath;
    // Placed files whose originals were gone: they stay.
    size_t _keptWithoutOriginal = 0;
};

JournalWalk::JournalWalk(int targetFd, int stagingFd, dev_t device, const UnpackJournal& journal)
    : _stagingFd(stagingFd), _device(device), _journal(journal), _folders(targetFd) {
    _byPath.reserve(journal.files.size());
    for (const UnpackJournalFile& file : journal.files) _byPath.push_back(&file);
    // Paths sharing a folder sort together: all "a/..." lie between "a/"
    // and "a0".
    std::sort(_byPath.begin(), _byPath.end(),
              [](const UnpackJournalFile* a, const UnpackJournalFile* b) { return a->path < b->path; });
}

int JournalWalk::parentOf(const std::string& path, bool create, std::string* name) {
    // The reader let through joined, confined paths only.
    name->assign(confinedpath::lastComponentOf(path));
    return _folders.open(confinedpath::folderOf(path), create);
}

// Takes one placed file back: what it replaced returns to its path, or the
// path is emptied when it replaced nothing. A file never placed is left,
// and so is one whose original is gone. False (errno set) when an original
// waits in the staging folder and cannot be put back.
bool JournalWalk::rollBackFile(const UnpackJournalFile& file) {
    std::string name;
    const int parent = parentOf(file.path, false, &name);
    const std::string held = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kEntry);
    const std::string aside = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kReplaced);
    struct stat st;
    bool placed = false, pathEmpty = false;
    if (parent >= 0) {
        if (statIn(parent, name, &st)) {
            placed = S_ISREG(st.st_mode) && isStaged(st, file.inode);
        } else {
            pathEmpty = errno == ENOENT;
        }
    }
    // "<index>" holds the staged file until it moves, then what it swapped
    // with; "<index>.was" what stepped aside for it.
    const bool swappedOut = statIn(_stagingFd, held, &st) && !isStaged(st, file.inode);
    const bool setAside = statIn(_stagingFd, aside, &st);
    const std::string* original = setAside ? &aside : swappedOut ? &held : nullptr;
    if (placed) {
        if (original != nullptr) return ::renameat(_stagingFd, original->c_str(), parent, name.c_str()) == 0;
        if (file.replaces) {
            // What it replaced is gone (nothing but the removal of a
            // placement that stands takes it): taking the file away too
            // would leave nothing.
            ++_keptWithoutOriginal;
            return true;
        }
        return ::unlinkat(parent, name.c_str(), 0) == 0;
    }
    // Stepping aside moves what stood there first: cut short between its two
    // moves, the path is empty. So may it be when a folder kept after an
    // undo that failed is recovered again.
    if (pathEmpty && original != nullptr) {
        return ::renameat(_stagingFd, original->c_str(), parent, name.c_str()) == 0;
    }
    if (original != nullptr) {
        // An original waits, but its path holds something the unpack did
        // not put there: it is not thrown away.
        errno = EEXIST;
        return false;
    }
    return true;
}

// Removes the folders the placement made, deepest first, when they are
// empty and the very ones it made: one that holds something not the
// unpack's stays, and so does one that is not its own. A journal of the
// earlier format names no inodes; it is taken back only when it is the
// unpack's own (recoverStagingFolder). A removal that fails otherwise keeps
// the journal: the folder is one the old version never had.
bool JournalWalk::removeMadeFolders() {
    bool whole = true;
    for (auto folder = _journal.madeFolders.rbegin(); folder != _journal.madeFolders.rend(); ++folder) {
        std::string name;
        const int parent = parentOf(folder->path, false, &name);
        struct stat st;
        bool gone = false;
        if (parent >= 0 && statIn(parent, name, &st)) {
            if (!S_ISDIR(st.st_mode) || (_journal.format >= 2 && !isStaged(st, folder->inode))) continue;
            gone = ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
        }
        if (gone || errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST) continue;
        log("ZipUnpacker: the folder \"%s\" the unpack made cannot be removed: %s",
            printableName(folder->path).c_str(), std::strerror(errno));
        whole = false;
    }
    return whole;
}

bool JournalWalk::everyFile(bool (JournalWalk::*step)(const UnpackJournalFile&), const char* failed) {
    bool whole = true;
    for (const UnpackJournalFile* file : _byPath) {
        if ((this->*step)(*file)) continue;
        log("ZipUnpacker: \"%s\" %s: %s", printableName(file->path).c_str(), failed, std::strerror(errno));
        whole = false;
    }
    return whole;
}

bool JournalWalk::rollBack(const std::string& where) {
    const bool whole = everyFile(&JournalWalk::rollBackFile, "cannot be put back as it was");
    if (_keptWithoutOriginal > 0) {
        log("ZipUnpacker: %zu files placed by the unpack that left %s replaced files no longer there to put "
            "back; they stay",
            _keptWithoutOriginal, where.c_str());
    }
    return whole && removeMadeFolders();
}

// Moves a file of a placement that stands into place when its move was
// lost (a power cut can lose renames the mark outlived): its staged file is
// still in the staging folder. What stands at its path goes, as the move
// would have taken it. False (errno set) when it cannot be moved.
bool JournalWalk::finishFile(const UnpackJournalFile& file) {
    const std::string held = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kEntry);
    struct stat st;
    if (!statIn(_stagingFd, held, &st) || !isStaged(st, file.inode)) return true;
    std::string name;
    const int parent = parentOf(file.path, true, &name);
    return parent >= 0 && ::renameat(_stagingFd, held.c_str(), parent, name.c_str()) == 0;
}

bool JournalWalk::finish() {
    return everyFile(&JournalWalk::finishFile, "cannot be put in place");
}

bool JournalWalk::anyStillStaged() const {
    for (const UnpackJournalFile& file : _journal.files) {
        struct stat st;
        const std::string held = UnpackStaging::nameOf(size_t(file.index), UnpackStaging::kEntry);
        if (statIn(_stagingFd, held, &st) && isStaged(st, file.inode)) return true;
    }
    return false;
}

bool JournalWalk::allInPlace() {
    for (const UnpackJournalFile* file : _byPath) {
        std::string name;
        const int parent = parentOf(file->path, false, &name);
        struct stat st;
        if (parent < 0 || !statIn(parent, name, &st) || !S_ISREG(st.st_mode) || !isStaged(st, file->inode)) {
            return false;
        }
    }
    return true;
}

// Recovers what one staging folder's placement left in the target; its
// removal follows (Kept: it stays).
Ended recoverStagingFolder(int targetFd, const std::string& targetPath, const std::string& name) {
    const std::string where = printableName(name) + " in " + printableName(targetPath);
    UniqueFd staging(::openat(targetFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder;
    if (staging.get() < 0 || ::fstat(staging.get(), &folder) != 0) {
        log("ZipUnpacker: %s is no staging folder (%s); it is left alone", where.c_str(),
            std::strerror(errno));
        return Ended::Kept;
    }
    UnpackJournal journal;
    std::string reason;
    switch (unpackjournal::read(staging.get(), &journal, &reason)) {
        case unpackjournal::ReadResult::Refused:
            log("ZipUnpacker: the journal of %s is refused: %s; the folder is left as it is", where.c_str(),
                printableName(reason).c_str());
            return Ended::Kept;
        case unpackjournal::ReadResult::Missing:
            return Ended::BeforePlacing;
        case unpackjournal::ReadResult::Read:
            break;
    }
    // Inodes name files only in the folder they were taken in.
    if (journal.format >= 2 && journal.stagingInode != uint64_t(folder.st_ino)) return Ended::Copied;
    JournalWalk walk(targetFd, staging.get(), folder.st_dev, journal);
    // A placement marked as standing is finished; one not marked is taken
    // back. One of the earlier format is taken back only when it is the
    // unpack's own, and is finished when every file stands in place (as
    // its removal, which took originals before the journal, may leave it).
    bool placed = unpackjournal::isPlaced(staging.get());
    if (journal.format < 2 && !placed && !walk.anyStillStaged()) {
        if (!walk.allInPlace()) return Ended::Unmatched;
        placed = true;
    }
    if (placed ? walk.finish() : walk.rollBack(where)) return placed ? Ended::Finished : Ended::TakenBack;
    log(placed ? "ZipUnpacker: an unpack into %s that placed every file cannot be finished whole; %s is kept"
               : "ZipUnpacker: an unpack into %s cut short while placing cannot be undone whole; %s is kept",
        printableName(targetPath).c_str(), printableName(name).c_str());
    return Ended::Kept;
}

// How each kind of end reads in the line that tells what was removed: for
// one folder, and for several.
struct EndedText {
    const char* one;
    const char* several;
};

const EndedText& textOf(Ended ended) {
    static const EndedText kTexts[] = {
        {"an unpack that ended before it placed a file", "before they placed a file"},
        {"an unpack that ended while placing its files, which are taken back", "taken back"},
        {"an unpack that ended after it placed every file", "finished"},
        {"an unpack cut short before the target was copied (its journal names inodes the copy does not "
         "have), is removed without moving a file",
         "copied with the target, removed without moving a file"},
        {"an earlier version's unpack whose journal matches none of its files, is removed without moving a "
         "file",
         "of an earlier version matching none of their files, removed without moving a file"},
    };
    return kTexts[size_t(ended)];
}

void logRemoved(const std::string& targetPath, const std::vector<std::string>& names,
                const std::vector<Ended>& ended) {
    if (names.size() == 1) {
        const bool moved = ended[0] != Ended::Copied && ended[0] != Ended::Unmatched;
        log("ZipUnpacker: %s in %s, left by %s%s", printableName(names[0]).c_str(),
            printableName(targetPath).c_str(), textOf(ended[0]).one, moved ? ", is removed" : "");
        return;
    }
    std::string kinds;
    for (Ended kind :
         {Ended::BeforePlacing, Ended::TakenBack, Ended::Finished, Ended::Copied, Ended::Unmatched}) {
        size_t count = 0;
        for (Ended each : ended) count += each == kind ? 1 : 0;
        if (count == 0) continue;
        if (!kinds.empty()) kinds += "; ";
        kinds += std::to_string(count) + " " + textOf(kind).several;
    }
    log("ZipUnpacker: %zu staging folders in %s, left by unpacks that did not end, are removed (%s)",
        names.size(), printableName(targetPath).c_str(), kinds.c_str());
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
    bool moved = false;
    std::vector<std::string> removed;
    std::vector<Ended> endings;
    for (const std::string& name : names) {
        const Ended ended = recoverStagingFolder(targetFd, targetPath, name);
        if (ended == Ended::Kept) {
            whole = false;
            continue;
        }
        moved = moved || ended == Ended::TakenBack || ended == Ended::Finished;
        removed.push_back(name);
        endings.push_back(ended);
    }
    if (removed.empty()) return whole;
    // What was put in place or back reaches the disk before the journals
    // that could redo it go: one sync for them all.
    if (moved && ::syncfs(targetFd) != 0) {
        log("ZipUnpacker: what recovery moved in %s cannot be synced: %s; its staging folders are kept",
            printableName(targetPath).c_str(), std::strerror(errno));
        return false;
    }
    std::vector<bool> gone;
    whole = UnpackStaging::removeFolders(targetFd, targetPath, removed, &gone) && whole;
    // Those kept have a line of their own.
    for (size_t i = removed.size(); i-- > 0;) {
        if (gone[i]) continue;
        removed.erase(removed.begin() + long(i));
        endings.erase(endings.begin() + long(i));
    }
    if (!removed.empty()) logRemoved(targetPath, removed, endings);
    return whole;
}

}  // namespace unpackrecovery
}  // namespace lark

#include "lark/platform/ZipUnpacker.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FolderWalk.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackPlacement.h"
#include "lark/platform/UnpackRecovery.h"
#include "lark/platform/UnpackStaging.h"
#include "lark/platform/UnpackTargetLock.h"
#include "lark/platform/ZipArchivePlan.h"

namespace lark {

namespace {

constexpr size_t kUnpackChunk = size_t(64) << 10;

class UnpackArchive {
public:
    explicit UnpackArchive(const std::string& path) : _zip(unzOpen64(path.c_str())) {}
    ~UnpackArchive() {
        if (_entryOpen) unzCloseCurrentFile(_zip);
        if (_zip != nullptr) unzClose(_zip);
    }
    UnpackArchive(const UnpackArchive&) = delete;
    UnpackArchive& operator=(const UnpackArchive&) = delete;

    unzFile get() const { return _zip; }
    bool openEntry() { return _entryOpen = unzOpenCurrentFile(_zip) == UNZ_OK; }
    // UNZ_CRCERROR when the whole entry was read and its CRC is wrong.
    int closeEntry() {
        _entryOpen = false;
        return unzCloseCurrentFile(_zip);
    }

private:
    unzFile _zip;
    bool _entryOpen = false;
};

// Inflates the current entry into the staged file, whose inode it gives;
// the entry must give exactly its declared size and its CRC must match.
bool stageEntry(UnpackArchive& zip, UnpackStaging& staging, size_t index, uint64_t declared,
                std::vector<unsigned char>& buffer, uint64_t* inode, std::string* reason) {
    if (!zip.openEntry()) {
        *reason = "it cannot be opened (unknown method or damaged header)";
        return false;
    }
    const std::string staged = UnpackStaging::nameOf(index, UnpackStaging::kEntry);
    UniqueFd out(
        ::openat(staging.fd(), staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (out.get() < 0) {
        *reason = std::string("its staged file cannot be made: ") + std::strerror(errno);
        return false;
    }
    uint64_t total = 0;
    for (;;) {
        const int got = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            *reason = "its data is damaged";
            return false;
        }
        if (got == 0) break;
        total += static_cast<uint64_t>(got);
        if (!posixfs::writeAll(out.get(), buffer.data(), static_cast<size_t>(got))) {
            *reason = std::string("its staged file cannot be written: ") + std::strerror(errno);
            return false;
        }
    }
    const int closed = zip.closeEntry();
    if (closed == UNZ_CRCERROR) {
        *reason = "its CRC does not match";
        return false;
    }
    if (closed != UNZ_OK || total != declared) {
        *reason = "it gives " + std::to_string(total) + " of the " + std::to_string(declared) +
                  " bytes it declares";
        return false;
    }
    struct stat written;
    if (::fstat(out.get(), &written) != 0) {
        *reason = std::string("its staged file cannot be read back: ") + std::strerror(errno);
        return false;
    }
    *inode = written.st_ino;
    // The bytes start for the disk now, while later entries inflate: the
    // sync before the journal (UnpackStaging) then waits for little.
    ::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    // Some file systems report a failed write only when the file closes.
    if (!out.close()) {
        *reason = std::string("its staged file cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The tree below the target can take the plan: every folder it needs is a
// folder or missing (never a link), and nothing but a folder stands where
// a folder goes, nor a folder where a file goes. The missing folders (by
// index) are the ones the placement makes; `standing` says for each entry
// whether its file replaces something.
bool treeTakesPlan(int targetFd, const ZipArchivePlan& plan, std::vector<size_t>* missing,
                   std::vector<bool>* standing, std::string* reason) {
    for (size_t i = 0; i < plan.folders.size(); ++i) {
        const folderwalk::EntryKind kind = folderwalk::kindOf(targetFd, plan.folders[i]);
        if (kind == folderwalk::EntryKind::Missing) {
            missing->push_back(i);
        } else if (kind != folderwalk::EntryKind::Folder) {
            *reason =
                "\"" + plan.folders[i] + "\" is in the target but not a folder (a link is never followed)";
            return false;
        }
    }
    standing->assign(plan.entries.size(), false);
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const ZipPlannedEntry& entry = plan.entries[i];
        if (entry.folder || entry.replaced) continue;
        const folderwalk::EntryKind kind = folderwalk::kindOf(targetFd, entry.path);
        if (kind == folderwalk::EntryKind::Folder || kind == folderwalk::EntryKind::Unreadable) {
            *reason = "\"" + entry.path + "\" cannot be replaced by a file";
            return false;
        }
        (*standing)[i] = kind != folderwalk::EntryKind::Missing;
    }
    return true;
}

// Makes the folders the placement moves into place, in the staging folder,
// and names them in the journal with their inodes.
bool stageFolders(UnpackStaging& staging, const ZipArchivePlan& plan, const std::vector<size_t>& missing,
                  UnpackJournal* journal, std::string* reason) {
    for (size_t index : missing) {
        uint64_t inode = 0;
        if (!staging.stageFolder(index, &inode)) {
            *reason = "the folder " + plan.folders[index] + " cannot be staged: " + std::strerror(errno);
            return false;
        }
        journal->madeFolders.push_back({inode, plan.folders[index]});
    }
    return true;
}

}  // namespace

bool ZipUnpacker::unpack(const std::string& archivePath, const std::string& targetFolder) const {
    auto fail = [&archivePath](const std::string& why) {
        log("ZipUnpacker: %s not unpacked: %s", printableName(archivePath).c_str(),
            printableName(why).c_str());
        return false;
    };
    if (archivePath.empty()) return fail("no archive named");
    // An empty target would put the entries into the current directory.
    if (targetFolder.empty()) return fail("no target folder named");

    UnpackArchive zip(archivePath);
    if (zip.get() == nullptr) return fail("it cannot be opened as a zip archive");
    if (!zipEndRecordIsWhole(archivePath)) return fail("its end record is cut short");
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return fail("its directory cannot be read");

    ZipArchivePlan plan;
    std::string reason;
    std::string target = targetFolder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    struct stat archiveStat;
    if (::stat(archivePath.c_str(), &archiveStat) != 0)
        return fail(std::string("its size is unknown: ") + std::strerror(errno));
    if (!planZipArchive(zip.get(), target.size(), _maxTotalBytes, uint64_t(archiveStat.st_size), &plan,
                        &reason)) {
        return fail(reason);
    }
    if (_entryAllowed) {
        for (const ZipPlannedEntry& entry : plan.entries) {
            std::string why;
            if (!entry.folder && !_entryAllowed(entry.path, &why))
                return fail("entry \"" + entry.path + "\": " + why);
        }
    }

    UniqueFd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (targetFd.get() < 0)
        return fail("the target " + target + " is not an open folder: " + std::strerror(errno));
    // One unpack into a target at a time; the folders of those that did not
    // end are recovered first.
    UnpackTargetLock lock(targetFd.get(), UnpackTargetLock::Wait::Yes);
    if (lock.held()) {
        unpackrecovery::recoverTarget(targetFd.get(), target);
    } else {
        // A file system without locks: the unpack runs as it always could,
        // but what it finds may be another's.
        log("ZipUnpacker: the target %s cannot be locked (%s); unpacks into it that did not end are not "
            "recovered",
            printableName(target).c_str(), std::strerror(errno));
    }
    UnpackStaging staging(targetFd.get(), target);
    if (!staging.ok()) return fail(std::string("no staging folder in the target: ") + std::strerror(errno));

    const std::string prefix = target == "/" ? target : target + "/";
    std::vector<unsigned char> buffer(kUnpackChunk);
    // The journal names the folders and files that will be placed, in
    // placement order.
    UnpackJournal journal;
    journal.stagingInode = staging.inode();
    int step = unzGoToFirstFile(zip.get());
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        if (step != UNZ_OK) return fail("the directory changed while it was read");
        const ZipPlannedEntry& entry = plan.entries[i];
        if (!entry.folder) {
            uint64_t inode = 0;
            if (!stageEntry(zip, staging, i, entry.size, buffer, &inode, &reason)) {
                return fail("entry \"" + entry.path + "\": " + reason);
            }
            if (!entry.components.empty() && !entry.replaced) {
                journal.files.push_back({i, inode, false, entry.path});
            }
            if (_entryStaged) _entryStaged(prefix + entry.path);
        }
        step = unzGoToNextFile(zip.get());
    }
    std::vector<size_t> missing;
    std::vector<bool> standing;
    if (!treeTakesPlan(targetFd.get(), plan, &missing, &standing, &reason)) return fail(reason);
    for (UnpackJournalFile& file : journal.files) file.replaces = standing[file.index];
    if (!stageFolders(staging, plan, missing, &journal, &reason)) return fail(reason);
    if (!staging.writeJournal(journal, &reason)) return fail(reason);

    // Everything checked out: folders, then the files in archive order. A
    // step that fails undoes the steps before it (the placement goes away
    // unkept), so the target is left as it was; an unpack that never gets
    // to the end is undone by the next one, from the journal.
    UnpackPlacement placement(targetFd.get(), staging, plan);
    for (size_t i = 0; i < plan.folders.size(); ++i) {
        if (!placement.makeFolder(i, &reason)) return fail(reason);
    }
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const ZipPlannedEntry& entry = plan.entries[i];
        if (entry.components.empty() || entry.replaced) continue;
        if (!entry.folder && !placement.placeFile(i, &reason)) return fail(reason);
        if (_entryPlaced) _entryPlaced(prefix + entry.path);
    }
    if (!staging.markPlaced(&reason)) return fail(reason);
    placement.keep();
    // The new files stand; a staging folder left in the target (with what
    // they replaced) is a failure all the same, which the next unpack into
    // the target finishes.
    if (!staging.remove()) {
        log("ZipUnpacker: %s is unpacked into %s, but the unpack did not end: its staging folder stays",
            printableName(archivePath).c_str(), printableName(target).c_str());
        return false;
    }
    return true;
}

bool ZipUnpacker::recoverInterrupted(const std::string& targetFolder) {
    std::string target = targetFolder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty()) return true;
    UniqueFd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that is not there holds nothing to recover.
    if (targetFd.get() < 0) return errno == ENOENT;
    // An unpack into it is running: its folder is its own.
    UnpackTargetLock lock(targetFd.get(), UnpackTargetLock::Wait::No);
    if (!lock.held()) return false;
    return unpackrecovery::recoverTarget(targetFd.get(), target);
}

}  // namespace lark

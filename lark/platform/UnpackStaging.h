// The staging folder of one unpack: a fresh folder inside the target that
// holds each inflated entry as the file "<entry index>" and each folder the
// placement makes as "<folder index>.dir" until they are moved into place,
// and what each move replaced until the unpack is decided. Before the first
// move it takes the placement's journal, and once every file is in place
// the mark that the placement stands (UnpackJournal.h), so that an unpack
// that never ends can be recovered (UnpackRecovery.h).
//
// Removed with whatever it still holds when the unpack ends, however it
// ends (removeFolders, which recovery uses too): everything but the journal
// and the mark first, so that a placement that stands keeps both while its
// originals go; then the journal; then, once the journal's removal is on
// disk, the mark and the folder. A journal therefore never outlives its
// mark: cut short anywhere (a kill, a power cut, a removal that fails), the
// folder is left either with a journal and its mark, which recovery
// finishes, or with no journal, which it simply removes. A folder whose
// journal cannot be removed stays whole for the next unpack into the target
// to remove; only a placement that could not be undone whole leaves it with
// everything in it for the next recovery to try again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/platform/UniqueFd.h"
#include "lark/platform/UnpackJournal.h"

namespace lark {

class UnpackStaging {
public:
    // The files it may hold.
    enum Held : uint8_t {
        kEntry,     // "<index>": the inflated entry, or what its move swapped out
        kReplaced,  // "<index>.was": what its move replaced, set aside
        kFolder,    // "<index>.dir": a folder the placement makes (by folder index)
    };

    // A folder named with kZipStagingPrefix inside the open target, which
    // `targetPath` names; ok() false (errno set) when none could be made.
    UnpackStaging(int targetFd, std::string targetPath);
    ~UnpackStaging();
    UnpackStaging(const UnpackStaging&) = delete;
    UnpackStaging& operator=(const UnpackStaging&) = delete;

    bool ok() const { return _fd.get() >= 0; }
    int fd() const { return _fd.get(); }
    const std::string& name() const { return _name; }
    // The folder's own inode, which its journal names.
    uint64_t inode() const { return _inode; }

    // Removes the folder as told above (the destructor does it otherwise);
    // false when it stays (logged).
    bool remove();

    // A placement that could not be undone whole: the folder holds the only
    // copy of an original, so it stays as it is, journal and all, for a
    // later recovery (UnpackRecovery.h) to try again.
    void keepForRecovery() { _keptForRecovery = true; }

    static std::string nameOf(size_t index, Held file);
    // Makes the folder the placement moves into place as the plan's folder
    // `index`; its inode. False (errno set) when it cannot be made.
    bool stageFolder(size_t index, uint64_t* inode);

    // Writes the placement's journal, synced, once the staged files it
    // names are on disk. False, with the reason, when it cannot: nothing may
    // be moved then.
    bool writeJournal(const UnpackJournal& journal, std::string* reason);
    // Marks the placement as standing, once every file is in place and every
    // move is on disk. False, with the reason, when it cannot.
    bool markPlaced(std::string* reason);

    // Removes the named staging folders of the open target (`targetPath`
    // for log lines and for what lies deeper than the unpacker puts there)
    // in the order told above; what a placement moved back or into place
    // must be on disk first. False when one is kept (each logged); `gone`,
    // when given, says for each whether it was removed.
    static bool removeFolders(int targetFd, const std::string& targetPath,
                              const std::vector<std::string>& names, std::vector<bool>* gone = nullptr);

private:
    // Syncs the target's file system (syncfs): the staged files and every
    // move made so far reach the disk.
    bool syncFileSystem(const char* before, std::string* reason);

    int _targetFd;
    std::string _targetPath;
    std::string _name;
    UniqueFd _fd;
    uint64_t _inode = 0;
    bool _journaled = false;
    bool _placed = false;
    bool _keptForRecovery = false;
    bool _removed = false;
};

}  // namespace lark

// The staging folder of one unpack: a fresh folder inside the target that
// holds each inflated entry as the file "<entry index>" until it is moved
// into place, and what each move replaced until the unpack is decided.
// Before the first move it takes the placement's journal, and once every
// file is in place the mark that the placement stands (UnpackJournal.h), so
// that an unpack that never ends can be recovered (UnpackRecovery.h).
// Removed with whatever it still holds when the unpack ends, however it
// ends, the journal first; only a placement that could not be undone whole
// leaves it to the next recovery. What it holds is known by entry index, so
// the end costs one step per entry however many there are.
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
    // The files it may hold for one entry.
    enum Held : uint8_t {
        kNothing = 0,
        kEntry = 1,     // "<index>": the inflated entry, or what its move swapped out
        kReplaced = 2,  // "<index>.was": what its move replaced, set aside
    };

    // A folder named with kZipStagingPrefix inside the open target; ok()
    // false (errno set) when none could be made.
    UnpackStaging(int targetFd, size_t entries);
    ~UnpackStaging();
    UnpackStaging(const UnpackStaging&) = delete;
    UnpackStaging& operator=(const UnpackStaging&) = delete;

    bool ok() const { return _fd.get() >= 0; }
    int fd() const { return _fd.get(); }
    const std::string& name() const { return _name; }

    // A placement that could not be undone whole: the folder holds the only
    // copy of an original, so it stays as it is, journal and all, for a
    // later recovery (UnpackRecovery.h) to try again.
    void keepForRecovery() { _keptForRecovery = true; }

    static std::string nameOf(size_t index, Held file);
    // What the folder holds for the entry (or is about to hold): the end
    // removes exactly that.
    void setHeld(size_t index, Held file, bool held);

    // Writes the placement's journal, synced, once the staged files it
    // names are on disk. False, with the reason, when it cannot: nothing may
    // be moved then.
    bool writeJournal(const UnpackJournal& journal, std::string* reason);
    // Marks the placement as standing, once every file is in place and every
    // move is on disk. False, with the reason, when it cannot.
    bool markPlaced(std::string* reason);

private:
    // Syncs the target's file system (syncfs): the staged files and every
    // move made so far reach the disk.
    bool syncFileSystem(const char* before, std::string* reason);

    int _targetFd;
    std::string _name;
    UniqueFd _fd;
    std::vector<uint8_t> _held;
    bool _journaled = false;
    bool _placed = false;
    bool _keptForRecovery = false;
};

}  // namespace lark

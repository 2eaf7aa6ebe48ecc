// Unpacks a whole zip archive (minizip) into a folder, all or nothing.
//
// Archives come from the network, so nothing in them is trusted. Every
// entry name must stay below the folder (no "..", no absolute name, no "\"
// separator, no NUL byte, within the path limits); links, encrypted entries
// and zip64 entries (Zip64Entry.h) are refused; before anything is written,
// the sizes the entries declare are summed against a cap and held to what
// the archive's bytes may inflate to (zipInflationBound in ZipArchivePlan.h:
// a floor that holds what games ship, then a ratio, so a decompression bomb
// is refused whole); each entry must inflate to exactly its declared size
// with a matching CRC. Entries are inflated into a staging folder inside
// the target first, and only when every one checks out and the tree can
// take them (no link on the way, no folder where a file goes or the other
// way round) are they moved into place. What each move replaces is kept
// until every entry is in place: a refused or damaged archive, or one whose
// entries cannot all be put in place, leaves the target as it was, with no
// temporary file. A later entry of the same name replaces an earlier one. A
// link below the target is never followed.
//
// An unpack that never ends (the process killed, the power gone) leaves its
// staging folder, with a journal once it has begun to move files
// (UnpackJournal.h). One unpack runs into a target at a time (a lock on the
// target folder, UnpackTargetLock.h), and each first recovers what earlier
// ones left (UnpackRecovery.h): a placement cut short is undone, so the
// target holds the old files or, after the unpack, the new ones, never a
// mix, and no staging folder stays. Updaters recover their targets when
// they start, with recoverInterrupted. A power cut too: the staged files
// are on disk before the journal that names them, every move before the
// mark that says the unpack stands (two syncs of the target's file system
// per unpack, UnpackStaging.h), and the journal's removal before the
// mark's (a third). An unpack whose staging folder cannot be removed once
// it stands still stands, but reports failure: the folder keeps its journal
// and mark, and the next unpack into the target (or recovery) finishes
// removing it. No entry may name a
// staging folder at any depth (UnpackStagingName.h).
//
// An unpacker holds only its settings; unpack may run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lark {

class ZipUnpacker {
public:
    static constexpr uint64_t kDefaultMaxTotalBytes = uint64_t(1) << 30;
    // The cap the updaters hold a downloaded update package to.
    static constexpr uint64_t kUpdatePackageMaxBytes = uint64_t(512) << 20;
    // The full path of each entry as it is put in place (taken back with
    // the rest when a later entry cannot be).
    using EntryPlaced = std::function<void(const std::string& fullPath)>;
    // The full path of each file entry once it is inflated and checked,
    // before anything is put in place.
    using EntryStaged = std::function<void(const std::string& fullPath)>;
    // Whether an entry (its name in the archive) may be unpacked; false,
    // with the reason in *why, refuses the whole archive before anything is
    // written.
    using EntryAllowed = std::function<bool(const std::string& name, std::string* why)>;

    void setMaxTotalBytes(uint64_t bytes) { _maxTotalBytes = bytes; }
    uint64_t getMaxTotalBytes() const { return _maxTotalBytes; }
    void setEntryPlaced(EntryPlaced callback) { _entryPlaced = std::move(callback); }
    void setEntryStaged(EntryStaged callback) { _entryStaged = std::move(callback); }
    void setEntryAllowed(EntryAllowed allowed) { _entryAllowed = std::move(allowed); }

    // The target must be an existing folder. False, logged with the
    // reason, on any failure.
    bool unpack(const std::string& archivePath, const std::string& targetFolder) const;

    // Recovers what unpacks into the folder that did not end left there,
    // unless an unpack into it is running (it is never waited for). True
    // when the folder holds nothing left to recover (a missing folder
    // holds nothing); what it does is logged. With something to recover it
    // blocks for the file system's sync and for time linear in the journals
    // it reads: run it where a frame may wait for that, or off the main
    // thread.
    static bool recoverInterrupted(const std::string& targetFolder);

private:
    uint64_t _maxTotalBytes = kDefaultMaxTotalBytes;
    EntryPlaced _entryPlaced;
    EntryStaged _entryStaged;
    EntryAllowed _entryAllowed;
};

}  // namespace lark

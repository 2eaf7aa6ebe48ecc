// The journal of one unpack's placement, kept in its staging folder so that
// an unpack killed while it puts files in place (SIGKILL, a crash, the power
// going) can be undone by the next unpack into the same target.
//
// Before the first file moves, the journal names every folder the placement
// makes and every file it places, each with the inode it has in the staging
// folder: a folder is made there first and moved into place, a file is
// staged there as "<index>" (what it replaces then waits there as "<index>"
// or "<index>.was"). Renames keep inodes, so whether a file or folder stands
// in place is read from the tree itself: its path holds the staged inode
// once it is placed. No step needs a record of its own, and placement stays
// one rename per file. For each file the journal also says whether
// something stood at its path (an original it replaces), so that taking a
// file back never deletes one whose original is gone. It names the staging
// folder's own inode too: a target copied (or restored from a backup) while
// an unpack was cut short holds other inodes, which must not be read as
// these. Once every file is in place, the "placed" mark says the unpack
// stands: from then on it is finished, never undone.
//
// The journal is written to a temporary name, synced and renamed, then the
// folder is synced: it is on disk, whole, before the first file moves, and
// only after the staged files it names are (their writeback starts as each
// is inflated; one sync of the file system then waits for the rest). The
// mark follows a second sync, so every move is on disk before it says the
// placement stands, and it is synced too. The moves themselves are not
// synced one by one: what a power cut loses of them the journal still
// describes. The journal goes before the mark, and the mark only once the
// journal's removal is on disk (UnpackStaging.h): no journal ever outlives
// its mark, so a placement that stood is never read as one to take back.
//
// Read back, the journal is untrusted (anything on disk may have been
// changed): every path must be a confined relative path in its joined form,
// as an entry name must, and none may pass through a staging folder.
// Journals of the earlier format (1) are read too: they name no inodes of
// folders or of the staging folder, nor whether a file replaced one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lark {

// Journals of this format are written; format 1 is still read.
constexpr uint32_t kUnpackJournalFormat = 2;

struct UnpackJournalFolder {
    // Of the folder as made in the staging folder (0 when unknown, format 1).
    uint64_t inode = 0;
    std::string path;
};

struct UnpackJournalFile {
    uint64_t index = 0;
    uint64_t inode = 0;
    // Something stood at the path when the journal was written: taking the
    // file back must put it back, never leave the path empty. Format 1 does
    // not say (false).
    bool replaces = false;
    std::string path;
};

struct UnpackJournal {
    uint32_t format = kUnpackJournalFormat;
    // Of the staging folder (0 when unknown, format 1).
    uint64_t stagingInode = 0;
    // The folders the placement makes (none stood there), parents first.
    std::vector<UnpackJournalFolder> madeFolders;
    // The files it places, in placement order.
    std::vector<UnpackJournalFile> files;
};

namespace unpackjournal {

// The largest journal read back: some sixty bytes for each of a million
// files, past what an update package holds (each entry takes more bytes in
// the archive's directory than in the journal).
constexpr uint64_t kMostJournalBytes = uint64_t(64) << 20;

// The bytes of the journal in its own format (1 or 2).
std::string encode(const UnpackJournal& journal);
// False, with the reason, for bytes that are not a whole journal or name a
// path that is not confined below the target.
bool decode(const std::string& bytes, UnpackJournal* journal, std::string* reason);

// Writes the journal into the open staging folder and syncs it and the
// folder. False, with the reason, when it cannot.
bool write(int stagingFd, const UnpackJournal& journal, std::string* reason);

enum class ReadResult { Missing, Read, Refused };
// Missing when the folder holds no journal; Refused, with the reason, when
// it holds one that cannot be read or decoded.
ReadResult read(int stagingFd, UnpackJournal* journal, std::string* reason);
// Removes the journal (a missing one is no failure; errno set on a failure).
bool remove(int stagingFd);
// Whether a name in a staging folder is the journal's or the mark's.
bool isJournalOrMark(const std::string& name);

// Marks the placement as standing, synced. False, with the reason and no
// mark left, when it cannot.
bool markPlaced(int stagingFd, std::string* reason);
bool isPlaced(int stagingFd);
// Removes the mark (a missing one is no failure; errno set on a failure).
bool removePlacedMark(int stagingFd);

}  // namespace unpackjournal
}  // namespace lark

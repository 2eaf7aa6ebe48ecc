// The journal of one unpack's placement, kept in its staging folder so that
// an unpack killed while it puts files in place (SIGKILL, a crash, the power
// going) can be undone by the next unpack into the same target.
//
// Before the first file moves, the journal names every folder the placement
// makes and every file it places: the entry's path below the target, its
// index (its files in the staging folder are "<index>" and "<index>.was")
// and the inode of its staged file. Renames keep inodes, so whether a file
// stands in place is read from the tree itself: the entry's path holds the
// staged inode once it is placed, and "<index>" then holds what it replaced.
// No step needs a record of its own, and placement stays one rename per
// file. Once every file is in place, the "placed" mark says the unpack
// stands: from then on it is finished, never undone.
//
// The journal is written to a temporary name, synced and renamed, then the
// folder is synced: it is on disk, whole, before the first file moves, and
// only after the staged files it names are (their writeback starts as each
// is inflated; one sync of the file system then waits for the rest). The
// mark follows a second sync, so every move is on disk before it says the
// placement stands, and it is synced too. The moves themselves are not
// synced one by one: what a power cut loses of them the journal still
// describes. Read back, the journal is untrusted (anything on disk may have
// been changed): every path must be a confined relative path, as an entry
// name must.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lark {

struct UnpackJournalFile {
    uint64_t index = 0;
    uint64_t inode = 0;
    std::string path;
};

struct UnpackJournal {
    // The folders the placement makes (none stood there), parents first.
    std::vector<std::string> madeFolders;
    // The files it places, in placement order.
    std::vector<UnpackJournalFile> files;
};

namespace unpackjournal {

// The largest journal read back: some sixty bytes for each of a million
// files, past what an update package holds (each entry takes more bytes in
// the archive's directory than in the journal).
constexpr uint64_t kMostJournalBytes = uint64_t(64) << 20;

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
// Removes the journal (a missing one is no failure).
bool remove(int stagingFd);

// Marks the placement as standing, synced. False, with the reason and no
// mark left, when it cannot.
bool markPlaced(int stagingFd, std::string* reason);
bool isPlaced(int stagingFd);
void removePlacedMark(int stagingFd);

}  // namespace unpackjournal
}  // namespace lark

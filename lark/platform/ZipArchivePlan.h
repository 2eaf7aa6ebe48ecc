// What an archive would write, read from its central directory before a
// byte is inflated: each entry's place below the target folder, with every
// check that needs no data (names, links, encryption, zip64, declared
// sizes against the cap and against what the archive's bytes may inflate
// to, a folder and a file of one name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lark {

struct ZipPlannedEntry {
    // Below the target; empty for a folder entry naming the target itself.
    std::vector<std::string> components;
    std::string path;  // the components joined with "/"
    bool folder = false;
    // A later entry of the same name replaces this one.
    bool replaced = false;
    // Declared uncompressed size (files).
    uint64_t size = 0;
    // Declared size of its data in the archive (files).
    uint64_t packedSize = 0;
};

struct ZipArchivePlan {
    // One per archive entry, in archive order.
    std::vector<ZipPlannedEntry> entries;
    // Every folder the entries need, each after its parent.
    std::vector<std::string> folders;
    uint64_t totalBytes = 0;
};

// What an archive may inflate to: the floor freely, and past it at most
// kZipMostInflation bytes more for each byte behind them, for each entry
// (its packed data) and for the whole archive (the file, as entries may
// share data). Deflate reaches about 1,030 to 1 on runs such as zeros, and
// what games ship comes close (a tile-map CSV of repeated rows, a minute of
// silent audio, a mostly transparent raw texture): a ratio alone cannot
// tell them from a decompression bomb, so the floor holds such files whole
// and a bomb gets no further than it.
constexpr uint64_t kZipInflationFloor = uint64_t(64) << 20;
constexpr uint64_t kZipMostInflation = 200;

// The most `packed` bytes may inflate to (saturating).
uint64_t zipInflationBound(uint64_t packed);

// True when the archive file ends with a whole end record. minizip reads
// the end record's fields past the end of a cut file as zeros, so a file
// cut inside that record can still open; such a file is a damaged download.
bool zipEndRecordIsWhole(const std::string& archivePath);

// Reads the plan of an archive opened with minizip's unzOpen64. False, with
// the reason, when an entry is refused: a name that is not a confined
// relative path (NUL, absolute, "..", "\" separators, too long for the
// target of `targetLength` bytes) or that holds a staging folder's name at
// any depth (UnpackStagingName.h), a link, an encrypted entry, a zip64 entry
// (Zip64Entry.h), a folder and a file of one name, declared sizes summing
// above maxTotalBytes, or sizes past what the archive of `archiveBytes`
// bytes may inflate to (zipInflationBound).
bool planZipArchive(void* archive, size_t targetLength, uint64_t maxTotalBytes, uint64_t archiveBytes,
                    ZipArchivePlan* plan, std::string* reason);

}  // namespace lark

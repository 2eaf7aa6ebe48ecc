// What an archive would write, read from its central directory before a
// byte is inflated: each entry's place below the target folder, with every
// check that needs no data (names, links, encryption, declared sizes and
// whether the archive's bytes can hold them, a folder and a file of one
// name).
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

// Entries whose first component starts with this are refused: the unpacker
// stages files in such a folder inside the target.
constexpr const char* kZipStagingPrefix = ".lark-unpack-";

// What an archive may inflate to: up to the floor freely, beyond it at most
// kZipMostInflation times the bytes behind it, for each entry (its packed
// data) and for the whole archive (the file, as entries may share data).
// Deflate reaches its ~1000:1 only on runs such as zeros; no real package
// needs such a ratio past the floor, and a decompression bomb does.
constexpr uint64_t kZipInflationFloor = uint64_t(4) << 20;
constexpr uint64_t kZipMostInflation = 200;

// True when the archive file ends with a whole end record. minizip reads
// the end record's fields past the end of a cut file as zeros, so a file
// cut inside that record can still open; such a file is a damaged download.
bool zipEndRecordIsWhole(const std::string& archivePath);

// Reads the plan of an archive opened with minizip's unzOpen64. False, with
// the reason, when an entry is refused: a name that is not a confined
// relative path (NUL, absolute, "..", "\" separators, too long for the
// target of `targetLength` bytes), a link, an encrypted entry, a folder and
// a file of one name, declared sizes summing above maxTotalBytes, or sizes
// the archive of `archiveBytes` bytes cannot hold (kZipMostInflation).
bool planZipArchive(void* archive, size_t targetLength, uint64_t maxTotalBytes, uint64_t archiveBytes,
                    ZipArchivePlan* plan, std::string* reason);

}  // namespace lark

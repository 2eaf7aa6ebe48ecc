// Reads one entry of a zip archive into memory (minizip).
//
// Entry names match case-sensitively. The sizes an archive declares are not
// trusted: an entry claiming more than the cap is refused before anything is
// allocated, memory grows only with what actually inflates, and the entry
// must yield exactly its declared size with a matching CRC. Zip64 entries
// are refused (Zip64Entry.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace lark {

class ZipEntryReader {
public:
    // A malloc'ed block (never null on success, even for an empty entry) the
    // caller frees; null with *size 0 on any failure, which is logged.
    static unsigned char* read(const std::string& archivePath, const std::string& entryName, ssize_t* size,
                               size_t maxEntrySize);
};

}  // namespace lark

/*
 * Pulls one named entry out of a zip archive into a malloc'ed block that passes to the caller.
 * Locating makes the entry current in minizip, and the header checks, the open, the chunked reads
 * and the close then all act on that current entry, so their order is fixed. Archive owns the
 * handle, so an early return releases whatever is open by then. The block lies outside that guard:
 * once it is allocated, failures must reach the free at the end.
 */
#include "lark/platform/ZipEntryReader.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdlib>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/Zip64Entry.h"

namespace lark {

namespace {

// First allocation for an entry; the block then doubles as data arrives, so a
// header that lies about the size costs no more than what really inflates.
constexpr size_t kInitialCapacity = size_t(1) << 20;
// minizip takes the length as unsigned but returns the count as int, with negative values for
// errors, so a chunk must fit in an int.
constexpr unsigned kReadChunk = 1u << 20;

class Archive {
public:
    explicit Archive(const std::string& path) : _file(unzOpen64(path.c_str())) {}
    ~Archive() {
        // The flag is set only after a successful open, so a null handle never gets here.
        if (_entryOpen) unzCloseCurrentFile(_file);
        if (_file) unzClose(_file);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    unzFile get() const { return _file; }
    void markEntryOpen(bool open) { _entryOpen = open; }

private:
    unzFile _file;
    bool _entryOpen = false;
};

}  // namespace

unsigned char* ZipEntryReader::read(const std::string& archivePath, const std::string& entryName,
                                    ssize_t* size, size_t maxEntrySize) {
    // Set before the first return, so every failure leaves 0.
    if (size) *size = 0;
    if (archivePath.empty()) return nullptr;

    Archive archive(archivePath);
    if (!archive.get()) {
        log("ZipEntryReader: cannot open archive %s", printableName(archivePath).c_str());
        return nullptr;
    }
    // 1: names compare case-sensitively.
    if (unzLocateFile(archive.get(), entryName.c_str(), 1) != UNZ_OK) {
        log("ZipEntryReader: no entry %s in %s", printableName(entryName).c_str(),
            printableName(archivePath).c_str());
        return nullptr;
    }
    unz_file_info64 info;
    char nameBuffer[260];
    if (unzGetCurrentFileInfo64(archive.get(), &info, nameBuffer, sizeof(nameBuffer), nullptr, 0, nullptr,
                                0) != UNZ_OK) {
        log("ZipEntryReader: cannot read the header of %s in %s", printableName(entryName).c_str(),
            printableName(archivePath).c_str());
        return nullptr;
    }
    if (zipEntryIsZip64(archive.get())) {
        log("ZipEntryReader: entry %s in %s: %s", printableName(entryName).c_str(),
            printableName(archivePath).c_str(), kZip64NotRead);
        return nullptr;
    }
    if (unzOpenCurrentFile(archive.get()) != UNZ_OK) {
        log("ZipEntryReader: cannot open entry %s in %s", printableName(entryName).c_str(),
            printableName(archivePath).c_str());
        return nullptr;
    }
    // From here on, the early returns below rely on the destructor to close the entry.
    archive.markEntryOpen(true);

    const ZPOS64_T declared = info.uncompressed_size;
    // Compared at 64 bits, so the cast to size_t below cannot truncate.
    if (declared > maxEntrySize) {
        log("ZipEntryReader: entry %s in %s declares %llu bytes, more than the %zu allowed",
            printableName(entryName).c_str(), printableName(archivePath).c_str(),
            static_cast<unsigned long long>(declared), maxEntrySize);
        return nullptr;
    }
    const size_t expected = static_cast<size_t>(declared);

    // An empty entry gets 1 byte and skips the loop, 300 declared bytes get 300, and 5 MiB starts
    // at 1 MiB.
    size_t capacity = std::max<size_t>(1, std::min(expected, kInitialCapacity));
    auto* bytes = static_cast<unsigned char*>(std::malloc(capacity));
    if (!bytes) {
        log("ZipEntryReader: no memory for entry %s", printableName(entryName).c_str());
        return nullptr;
    }
    size_t total = 0;
    bool failed = false;
    while (total < expected) {
        if (total == capacity) {
            // For 5 MiB the block goes 1, 2, 4, then 5 MiB.
            size_t grown = std::min(expected, capacity * 2);
            auto* larger = static_cast<unsigned char*>(std::realloc(bytes, grown));
            // A failed realloc leaves the old block valid, and bytes still points to it for the
            // free below.
            if (!larger) {
                failed = true;
                break;
            }
            bytes = larger;
            capacity = grown;
        }
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(capacity - total, kReadChunk));
        int got = unzReadCurrentFile(archive.get(), bytes + total, chunk);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    // The declared size bounds every read, so an entry holding more than it
    // claims is caught by the CRC check when the entry is closed.
    archive.markEntryOpen(false);
    // The flag is cleared first so the destructor does not close again. minizip reports a CRC
    // mismatch only after the whole entry was read, so a short read needs the separate total
    // check.
    const int closeResult = unzCloseCurrentFile(archive.get());
    if (failed || total != expected || closeResult != UNZ_OK) {
        log("ZipEntryReader: entry %s in %s is corrupt (%zu of %zu bytes read)",
            printableName(entryName).c_str(), printableName(archivePath).c_str(), total, expected);
        std::free(bytes);
        return nullptr;
    }
    if (size) *size = static_cast<ssize_t>(total);
    return bytes;
}

}  // namespace lark

/*
 * Reads an archive's central directory through minizip and plans the folders and files to unpack,
 * refusing the whole archive at the first entry that cannot be taken. planZipArchive goes over the
 * entries once: each is checked, then entered in maps kept across the pass, which show name
 * clashes and repeated files. Declared sizes are summed on the way and held against the packed
 * bytes at the end. After a refusal the plan keeps what was gathered so far, so it counts only
 * when the call returns true. zipEndRecordIsWhole works apart from this, on the raw end of the
 * file.
 */
#include "lark/platform/ZipArchivePlan.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "lark/platform/ConfinedPath.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/Zip64Entry.h"

namespace lark {

namespace {

// Hosts whose external attributes carry a Unix mode in their high half.
constexpr uLong kHostUnix = 3;
constexpr uLong kHostMacOS = 19;
constexpr uLong kEncryptedFlag = 1;

// The high byte of the version field tells the host that made the entry; for hosts other than
// these two the attributes are not read as a mode. Of the mode only the file type counts: 0120777
// is a link, 0100644 is not.
bool isLinkEntry(const unz_file_info64& info) {
    const uLong host = info.version >> 8;
    if (host != kHostUnix && host != kHostMacOS) return false;
    const uLong mode = info.external_fa >> 16;
    return (mode & 0170000) == 0120000;
}

enum class PlannedKind { Folder, File };

bool refusePlan(std::string* reason, const std::string& name, const std::string& why) {
    if (reason != nullptr) *reason = "entry \"" + name + "\": " + why;
    return false;
}

// Marks the path's kind; a folder and a file of one name cannot both be.
bool markKind(std::unordered_map<std::string, PlannedKind>& kinds, const std::string& path, PlannedKind kind,
              std::vector<std::string>& folders) {
    // A folder is listed at its first mark only, so "a/b" and "a/c" list "a" once. A file marked
    // twice passes, and the caller treats the second as a replacement.
    auto found = kinds.find(path);
    if (found == kinds.end()) {
        kinds.emplace(path, kind);
        if (kind == PlannedKind::Folder) folders.push_back(path);
        return true;
    }
    return found->second == kind;
}

// How a refusal names the inflation bound that `declared` bytes passed.
std::string pastInflationBound(uint64_t declared, uint64_t packed, const std::string& from,
                               const char* perByte) {
    return std::to_string(declared) + " bytes, more than the " + std::to_string(zipInflationBound(packed)) +
           " bytes allowed from " + from + " (" + std::to_string(kZipInflationFloor) + " bytes and " +
           std::to_string(kZipMostInflation) + " for each " + perByte + ")";
}

// Every entry, and the archive as a whole, inflates to no more than its
// bytes may.
bool planIsBacked(const ZipArchivePlan& plan, uint64_t archiveBytes, std::string* reason) {
    for (const ZipPlannedEntry& entry : plan.entries) {
        if (entry.folder || entry.size <= zipInflationBound(entry.packedSize)) continue;
        return refusePlan(
            reason, entry.path,
            "it declares " + pastInflationBound(entry.size, entry.packedSize,
                                                "its " + std::to_string(entry.packedSize) + " packed bytes",
                                                "packed byte"));
    }
    // Entries can each keep their bound and still fail together: their packed sizes are only
    // declared, and several may point at the same data, so the sum is held against the archive's
    // own size.
    if (plan.totalBytes > zipInflationBound(archiveBytes)) {
        if (reason != nullptr) {
            *reason =
                "the entries declare " +
                pastInflationBound(plan.totalBytes, archiveBytes,
                                   "an archive of " + std::to_string(archiveBytes) + " bytes", "byte of it");
        }
        return false;
    }
    return true;
}

constexpr size_t kEndRecordSize = 22;
// The comment's length is a 16-bit field, so it can be no longer than this.
constexpr size_t kLongestComment = 0xFFFF;

}  // namespace

uint64_t zipInflationBound(uint64_t packed) {
    const uint64_t most = UINT64_MAX;
    // Tested by division, before the product could overflow; a bound that would pass UINT64_MAX
    // becomes UINT64_MAX.
    if (packed > (most - kZipInflationFloor) / kZipMostInflation) return most;
    return kZipInflationFloor + packed * kZipMostInflation;
}

bool zipEndRecordIsWhole(const std::string& archivePath) {
    FILE* file = std::fopen(archivePath.c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> tail;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0 && (size = std::ftell(file)) >= 0) {
        // At most 65,561 bytes are read, enough for the record with the longest comment; a shorter
        // file is read whole.
        const long length = std::min<long>(size, long(kEndRecordSize + kLongestComment + 4));
        tail.resize(static_cast<size_t>(length));
        if (std::fseek(file, size - length, SEEK_SET) != 0 ||
            std::fread(tail.data(), 1, tail.size(), file) != tail.size()) {
            // An empty tail skips the search below, so a failed read ends in false.
            tail.clear();
        }
    }
    std::fclose(file);
    // The last signature is the one minizip takes.
    for (size_t at = tail.size() >= 4 ? tail.size() - 4 : 0; tail.size() >= 4; --at) {
        if (tail[at] == 'P' && tail[at + 1] == 'K' && tail[at + 2] == 5 && tail[at + 3] == 6) {
            if (at + kEndRecordSize > tail.size()) return false;
            // The comment's length is little-endian at offset 20 of the record. With the record at
            // 100 and a comment of 10, the tail must hold at least 132 bytes; bytes beyond that
            // are accepted.
            const size_t comment = tail[at + 20] | size_t(tail[at + 21]) << 8;
            return at + kEndRecordSize + comment <= tail.size();
        }
        // The index is unsigned and would wrap below zero, so the loop must end here.
        if (at == 0) break;
    }
    return false;
}

bool planZipArchive(void* archive, size_t targetLength, uint64_t maxTotalBytes, uint64_t archiveBytes,
                    ZipArchivePlan* plan, std::string* reason) {
    // The pass moves the archive's current entry, so a caller has to select its entry again
    // afterwards.
    unzFile zip = static_cast<unzFile>(archive);
    *plan = ZipArchivePlan();
    std::unordered_map<std::string, PlannedKind> kinds;
    std::unordered_map<std::string, size_t> lastFileOf;
    std::vector<char> nameBuffer;

    int step = unzGoToFirstFile(zip);
    while (step == UNZ_OK) {
        unz_file_info64 info;
        // This first call only fetches the header, whose name length sizes the buffer for the
        // second.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            if (reason != nullptr) *reason = "an entry header cannot be read";
            return false;
        }
        // The whole name, however long: a name cut short would land
        // somewhere the archive never said.
        nameBuffer.assign(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer.data(), nameBuffer.size(), nullptr, 0, nullptr,
                                    0) != UNZ_OK) {
            if (reason != nullptr) *reason = "an entry name cannot be read";
            return false;
        }
        const std::string name(nameBuffer.data(), info.size_filename);
        // The two lengths differ when a NUL lies inside: "a\0b" has 3 bytes but a strlen of 1, and
        // C calls would see just "a".
        if (std::strlen(nameBuffer.data()) != info.size_filename) {
            return refusePlan(reason, name.c_str(), "the name holds a NUL byte");
        }
        if (name.find('\\') != std::string::npos) {
            return refusePlan(reason, name, "\"\\\" separators are not zip names");
        }
        if (info.flag & kEncryptedFlag) return refusePlan(reason, name, "encrypted entries are not unpacked");
        if (isLinkEntry(info)) return refusePlan(reason, name, "links are not unpacked");
        // Asks about the archive's current entry, which is still this one, and comes before the
        // sizes are used: a zip64 entry's may be mere markers.
        if (zipEntryIsZip64(zip)) return refusePlan(reason, name, kZip64NotRead);

        ZipPlannedEntry entry;
        std::string why;
        if (!confinedpath::split(name, &entry.components, &why)) return refusePlan(reason, name, why);
        // The trailing slash alone decides: "a/b/" is a folder, "a/b" a file.
        entry.folder = !name.empty() && name.back() == '/';
        entry.path = confinedpath::join(entry.components);
        if (entry.components.empty() && !entry.folder) return refusePlan(reason, name, "it names no file");
        if (pathNamesZipStagingFolder(entry.path)) {
            return refusePlan(reason, name, "a staging folder's name is kept for the unpacker");
        }
        // The 1 is the slash between target and path, and PATH_MAX counts the closing NUL. Where
        // it is 4096, a target of 10 leaves the path at most 4084.
        if (targetLength + 1 + entry.path.size() >= PATH_MAX) {
            return refusePlan(reason, name, "the path is longer than the path limit");
        }

        // Every folder on the way, then the entry itself.
        std::string prefix;
        // A file's last component is its own name and no parent, while a folder's counts: "a/b/c"
        // and "a/b/" both mark "a" and "a/b".
        const size_t parents =
            entry.components.empty() ? 0 : entry.components.size() - (entry.folder ? 0 : 1);
        for (size_t i = 0; i < parents; ++i) {
            if (!prefix.empty()) prefix += '/';
            prefix += entry.components[i];
            if (!markKind(kinds, prefix, PlannedKind::Folder, plan->folders)) {
                return refusePlan(reason, name, "a file of the archive has the name of this folder");
            }
        }
        if (!entry.folder) {
            if (!markKind(kinds, entry.path, PlannedKind::File, plan->folders)) {
                return refusePlan(reason, name, "a folder of the archive has the name of this file");
            }
            entry.size = info.uncompressed_size;
            entry.packedSize = info.compressed_size;
            // Compares with the room left, so that no sum can overflow: with 100 allowed and 70
            // planned, 30 passes and 31 is refused.
            if (entry.size > maxTotalBytes - std::min(maxTotalBytes, plan->totalBytes)) {
                if (reason != nullptr) {
                    *reason = "the entries declare more than the " + std::to_string(maxTotalBytes) +
                              " bytes allowed";
                }
                return false;
            }
            plan->totalBytes += entry.size;
            auto earlier = lastFileOf.find(entry.path);
            // The later file of a path wins. The earlier one stays in the list, marked, and its
            // size still counts in the total.
            if (earlier != lastFileOf.end()) plan->entries[earlier->second].replaced = true;
            // The index this entry gets from the push_back below; the path has to be read before
            // the entry is moved.
            lastFileOf[entry.path] = plan->entries.size();
        }
        plan->entries.push_back(std::move(entry));
        step = unzGoToNextFile(zip);
    }
    // Any result but the end of the list means the walk broke off, and a partial plan must not
    // pass for the whole archive.
    if (step != UNZ_END_OF_LIST_OF_FILE) {
        if (reason != nullptr) *reason = "the central directory is damaged";
        return false;
    }
    if (!planIsBacked(*plan, archiveBytes, reason)) return false;
    // Parents sort before their children.
    std::sort(plan->folders.begin(), plan->folders.end());
    return true;
}

}  // namespace lark

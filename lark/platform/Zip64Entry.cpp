#include "lark/platform/Zip64Entry.h"

#include <minizip/unzip.h>

#include <vector>

namespace lark {

namespace {

// A 32-bit field whose value stands in the zip64 extra field.
constexpr ZPOS64_T kZip64Marker = 0xFFFFFFFFu;
constexpr unsigned kZip64ExtraId = 0x0001;

unsigned littleEndian16(const std::vector<char>& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

}  // namespace

bool zipEntryIsZip64(void* archive) {
    unzFile zip = static_cast<unzFile>(archive);
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return true;
    if (info.uncompressed_size == kZip64Marker || info.compressed_size == kZip64Marker) return true;
    if (info.size_file_extra == 0) return false;
    std::vector<char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, extra.data(), extra.size(), nullptr, 0) != UNZ_OK) {
        return true;
    }
    // A zip64 field holds only values whose 32-bit field is the marker: with
    // plain sizes, any data in it is the entry's offset.
    for (size_t at = 0; at + 4 <= extra.size();) {
        const unsigned id = littleEndian16(extra, at);
        const size_t length = littleEndian16(extra, at + 2);
        if (id == kZip64ExtraId && length > 0) return true;
        at += 4 + length;
    }
    return false;
}

}  // namespace lark

/*
 * Writes a file through C stdio and lists a directory tree into a map sorted by relative path, so
 * two listings can be compared with ==. The string overload only forwards to the byte one. An
 * iteration error ends the listing with what was gathered so far, and a folder that cannot be
 * opened gives an empty map.
 */
#include "fuzz/ScratchFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lark {
namespace fuzz {

namespace fs = std::filesystem;

bool writeScratchFile(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // Closing comes first so the file is released even after a short write; a failed final flush
    // also counts as failure.
    return std::fclose(file) == 0 && written;
}

bool writeScratchFile(const std::string& path, const std::string& bytes) {
    return writeScratchFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::map<std::string, std::string> listBelow(const std::string& folder, Listed files) {
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder).string();
        // Tested before is_directory, which follows links and would report a link to a folder as a
        // folder.
        if (it->is_symlink()) {
            entries[relative] = "<link>";
        } else if (it->is_directory()) {
            entries[relative] = "<folder>";
        } else if (files == Listed::Sizes) {
            entries[relative] = std::to_string(it->file_size());
        } else {
            std::string bytes(64, '\0');
            FILE* file = std::fopen(it->path().c_str(), "rb");
            // Shrinks the buffer to what was read: a 10-byte file gives 10 bytes, one that cannot
            // be opened an empty text.
            bytes.resize(file != nullptr ? std::fread(&bytes[0], 1, bytes.size(), file) : 0);
            if (file != nullptr) std::fclose(file);
            entries[relative] = bytes;
        }
    }
    return entries;
}

}  // namespace fuzz
}  // namespace lark

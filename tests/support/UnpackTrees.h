// What the unpack tests read of a target: how many staging folders it
// holds, its tree without them, and the inodes journals name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

#include "lark/platform/UnpackStagingName.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

inline size_t stagingFoldersIn(const std::string& target) {
    size_t count = 0;
    for (const std::string& name : listDirectory(target)) count += isZipStagingName(name) ? 1 : 0;
    return count;
}

// A tree (ZipPackages.h readTree) without what lies in staging folders.
inline std::map<std::string, std::string> withoutStaging(const std::map<std::string, std::string>& tree) {
    std::map<std::string, std::string> kept;
    for (const auto& [path, bytes] : tree) {
        if (!pathNamesZipStagingFolder(path)) kept.emplace(path, bytes);
    }
    return kept;
}

// The path's own inode (a link's, not its target's); 0 when it is missing.
inline uint64_t inodeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace test
}  // namespace lark

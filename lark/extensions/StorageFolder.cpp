/*
 * Two separate path checks. The wipe check resolves both folders and compares them part by part;
 * the check on a full path works on plain text and leaves the judgement of what follows the
 * storage prefix to confinedpath.
 */
#include "lark/extensions/StorageFolder.h"

#include <filesystem>
#include <system_error>

#include "lark/platform/ConfinedPath.h"

namespace lark {
namespace extension {

namespace {

std::filesystem::path resolvedFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) resolved = std::filesystem::path(path).lexically_normal();
    // "a/b/" and "a/b" name one folder.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

}  // namespace

bool mayWipeStorageFolder(const std::string& storage, const std::string& writable) {
    if (storage.empty() || storage.find_first_not_of('/') == std::string::npos) return false;
    const std::filesystem::path folder = resolvedFolder(storage);
    if (folder.empty() || folder == folder.root_path()) return false;
    if (writable.empty()) return true;
    const std::filesystem::path kept = resolvedFolder(writable);
    // The writable folder is the storage folder or lies below it.
    auto inside = kept.begin();
    // Storage /a/b against writable /a/b/c runs out of parts with all of them equal, so the answer
    // is false; against /a/bc the last part differs and the answer is true.
    for (auto part = folder.begin(); part != folder.end(); ++part, ++inside) {
        if (inside == kept.end() || *inside != *part) return true;
    }
    return false;
}

bool liesBelowStorage(const std::string& storage, const std::string& fullPath) {
    // The match is on characters: the "/" that ends the storage path keeps "/a/bc" from counting
    // as below "/a/b/".
    if (fullPath.compare(0, storage.size(), storage) != 0) return false;
    return confinedpath::namesEntryBelow(fullPath.substr(storage.size()));
}

}  // namespace extension
}  // namespace lark

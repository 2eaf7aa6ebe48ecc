// Guards on the updater's storage folder, which it may wipe whole and into
// which it writes downloaded names.
#pragma once

#include <string>

namespace lark {
namespace extension {

// False for a folder whose removal would lose what is not the updater's:
// none (""), the root, or the writable folder itself or any folder holding
// it. Both paths are compared resolved ("..", links).
bool mayWipeStorageFolder(const std::string& storage, const std::string& writable);

// True when the full path lies below the storage folder (which ends with
// "/") by a relative path that cannot leave it.
bool liesBelowStorage(const std::string& storage, const std::string& fullPath);

}  // namespace extension
}  // namespace lark

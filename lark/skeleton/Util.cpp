/*
 * Loads a whole skeleton file into memory and hands the buffer to the caller. The path is
 * resolved, the size checked, the file read and the size checked again, and a failure at any step
 * returns null. *length is written only on success, so the result must be tested before the length
 * is used.
 */
#include "lark/skeleton/Util.h"

#include <climits>
#include <cstdint>
#include <string>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"

namespace skel {

char* skUtil_readFile(const char* path, int* length) {
    if (path == nullptr) {
        return nullptr;
    }
    lark::FileUtils* files = lark::FileUtils::getInstance();
    if (files == nullptr) {
        return nullptr;
    }
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        lark::UnloadableFiles::notFound("skeleton", path);
        return nullptr;
    }
    // Refused before reading: the size is checked again after the read, in
    // case the file grew in between.
    if (files->getFileSize(fullPath) > INT_MAX) {
        lark::log("skUtil_readFile: %s is larger than 2 GiB, not read", lark::printableName(path).c_str());
        return nullptr;
    }
    lark::Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        lark::UnloadableFiles::unreadable("skeleton", path);
        return nullptr;
    }
    if (data.getSize() > INT_MAX) {
        lark::log("skUtil_readFile: %s is larger than 2 GiB, not read", lark::printableName(path).c_str());
        return nullptr;
    }
    int64_t size = 0;
    // Taken out of data, which is destroyed on return, so that the bytes can outlive it. The check
    // above ensures that the size fits an int.
    unsigned char* bytes = data.takeBuffer(&size);
    *length = static_cast<int>(size);
    return reinterpret_cast<char*>(bytes);
}

}  // namespace skel

/*
 * Walks a relative path in place, one component at a time, and compares the head of each with the
 * staging prefix.
 */
#include "lark/platform/UnpackStagingName.h"

namespace lark {

bool pathNamesZipStagingFolder(const std::string& relativePath) {
    const size_t prefixLength = std::char_traits<char>::length(kZipStagingPrefix);
    for (size_t start = 0; start <= relativePath.size();) {
        size_t end = relativePath.find_first_of("/\\", start);
        if (end == std::string::npos) end = relativePath.size();
        if (end - start >= prefixLength &&
            relativePath.compare(start, prefixLength, kZipStagingPrefix) == 0) {
            return true;
        }
        // At the last component end is size(), so start passes it and the loop ends.
        start = end + 1;
    }
    return false;
}

}  // namespace lark

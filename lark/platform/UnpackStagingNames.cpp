/*
 * Cuts a relative path into components and puts each to isZipStagingName until one matches or none
 * is left.
 */
#include "lark/platform/UnpackStagingNames.h"

#include "lark/platform/ZipArchivePlan.h"

namespace lark {

bool namesUnpackStaging(const std::string& relativePath) {
    size_t start = 0;
    for (;;) {
        const size_t end = relativePath.find_first_of("/\\", start);
        // Zero between the slashes of "a//b" and after a trailing slash; an empty component
        // matches nothing.
        const size_t length = (end == std::string::npos ? relativePath.size() : end) - start;
        if (isZipStagingName(relativePath.substr(start, length))) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

}  // namespace lark

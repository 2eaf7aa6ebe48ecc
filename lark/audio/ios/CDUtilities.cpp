/*
 * Turns a resource name into a full path by splitting it at the last slash and asking a resource
 * bundle, rooted where the file utilities read when those are the Apple ones.
 */
#include "lark/audio/ios/CDUtilities.h"

#include "lark/platform/FileUtils.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/platform/ios/ResourceBundle.h"

namespace lark {

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    ResourceBundle bundle;
    // The resources the file utilities read from, when they are the
    // platform's.
    if (auto* files = dynamic_cast<FileUtilsApple*>(FileUtils::getInstance())) {
        bundle.setRootPath(files->getResourceRootPath());
    }
    // "sfx/ui/tap.wav" gives directory "sfx/ui" and name "tap.wav"; plain "tap.wav" gives an empty
    // directory.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string found = bundle.pathForResource(name, directory);
    return found.empty() ? path : found;
}

}  // namespace lark

// File names of the sound classes: relative ones are looked up in the
// application's resources (directory part and file name), absolute ones are
// taken as they are.
#pragma once

#include <string>

namespace lark {

class CDUtilities {
public:
    // The resource's path, or `path` unchanged when the resources have no
    // such file. Any thread.
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace lark

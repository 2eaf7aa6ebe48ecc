// FileLoader: how the base layer reads files by name.
//
// Settings files and property files are named the way resources are: the
// name resolves through the platform's search paths, and settings files are
// property lists. Both are the platform's file utilities' work, a layer
// above this one, so the platform provides a loader over its file utilities
// (FileUtilsLoader) and a higher layer installs it; the director does at
// init. Without one, reads log and find nothing, as for a missing file.
// Main thread only, like the settings and property files that read through
// it.
#pragma once

#include <string>

#include "lark/base/Data.h"
#include "lark/base/Value.h"

namespace lark {

class FileLoader {
public:
    virtual ~FileLoader() = default;

    // The whole file; empty when it is missing or empty.
    virtual Data getDataFromFile(const std::string& filename) = 0;
    // The root dictionary of a property-list file; empty when the file is
    // missing, unreadable or its root is not a dictionary.
    virtual ValueMap getValueMapFromFile(const std::string& filename) = 0;

    // The loader stays the installer's: it must outlive its installation.
    // Null uninstalls.
    static void install(FileLoader* loader);
    // Null when none is installed.
    static FileLoader* getInstalled();
};

}  // namespace lark

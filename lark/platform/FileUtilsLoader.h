// FileUtilsLoader: the file utilities as the base layer's file loader.
//
// Settings and property files (base layer) read through a FileLoader; this
// one resolves names and reads property lists with FileUtils, looked up at
// every read, so the director may destroy and rebuild the file utilities
// while it stays installed. install() is called from above (the director's
// init), uninstall() when that owner goes. Main thread only.
#pragma once

#include <string>

#include "lark/base/FileLoader.h"

namespace lark {

class FileUtilsLoader : public FileLoader {
public:
    // Installs the process's one FileUtilsLoader.
    static void install();
    // Uninstalls it, leaving any other installed loader in place.
    static void uninstall();

    // Empty (with a log line) when there are no file utilities.
    Data getDataFromFile(const std::string& filename) override;
    ValueMap getValueMapFromFile(const std::string& filename) override;
};

}  // namespace lark

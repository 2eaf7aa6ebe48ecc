// Fixtures shared by the settings, property-file and SAX tests: a private
// temporary directory, log capture, and a file loader installed for the
// length of a test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/core/FileLoader.h"
#include "lark/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace settings_test {

using ScratchDir = test::TempDir;
using LogCapture = test::LogCapture;

// Installs a loader (null: none) and puts back whatever was installed before.
class ScopedFileLoader {
public:
    explicit ScopedFileLoader(FileLoader* loader) : _previous(FileLoader::getInstalled()) {
        FileLoader::install(loader);
    }
    ~ScopedFileLoader() { FileLoader::install(_previous); }
    ScopedFileLoader(const ScopedFileLoader&) = delete;
    ScopedFileLoader& operator=(const ScopedFileLoader&) = delete;

private:
    FileLoader* _previous;
};

}  // namespace settings_test
}  // namespace lark

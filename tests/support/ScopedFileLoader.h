// Installs a file loader (null: none) for the length of a scope and puts
// back whatever was installed before.
#pragma once

#include "lark/base/FileLoader.h"

namespace lark {
namespace test {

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

}  // namespace test
}  // namespace lark

// A file loader that serves one file, the fuzz input, under one name, and
// its installation for the length of one call (the previous loader comes
// back afterwards), for targets whose entry point reads a file by name.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lark/base/Data.h"
#include "lark/base/FileLoader.h"
#include "lark/base/Value.h"

namespace lark {
namespace fuzz {

class InputLoader : public FileLoader {
public:
    InputLoader(const char* fileName, const Bytes& file) : _fileName(fileName), _file(file) {}
    Data getDataFromFile(const std::string& filename) override {
        Data data;
        if (filename == _fileName && !_file.empty()) data.copy(_file.data(), int64_t(_file.size()));
        return data;
    }
    ValueMap getValueMapFromFile(const std::string&) override { return ValueMap(); }

private:
    const char* _fileName;
    const Bytes& _file;
};

class InstalledLoader {
public:
    explicit InstalledLoader(FileLoader* loader) : _previous(FileLoader::getInstalled()) {
        FileLoader::install(loader);
    }
    ~InstalledLoader() { FileLoader::install(_previous); }
    InstalledLoader(const InstalledLoader&) = delete;
    InstalledLoader& operator=(const InstalledLoader&) = delete;

private:
    FileLoader* _previous;
};

}  // namespace fuzz
}  // namespace lark

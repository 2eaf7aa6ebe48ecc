// Files a fuzz input serves to the code under test, for targets whose entry
// point reads the files a description names (nested documents, sprite
// sheets, animation files, fonts).
//
// splitInputFiles cuts an input at each kFileSeparator: the first piece is
// the main input, each later piece a file, its name up to the first
// newline and its bytes after it. While an InputFiles is the file utilities'
// delegate, a lookup finds exactly the names it serves (or, with a file for
// any name, every name) and reads their bytes; pictures and sounds are never
// found, so no texture is made and nothing plays, and nothing on disk is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lark/platform/ios/FileUtilsApple.h"

namespace lark {
namespace fuzz {

constexpr const char* kFileSeparator = "\n#file#\n";

struct SplitInput {
    Bytes main;
    // By name; a later piece of the same name replaces an earlier one.
    std::map<std::string, Bytes> files;
};

SplitInput splitInputFiles(const uint8_t* data, size_t size);

class InputFiles : public FileUtilsApple {
public:
    // Serves the files by name; they must outlive this object's use.
    explicit InputFiles(const std::map<std::string, Bytes>& files) : _files(&files) {}
    // Serves `file` under every name.
    explicit InputFiles(const Bytes& file) : _anyName(&file) {}

    std::string fullPathForFilename(const std::string& filename) override;
    bool isFileExist(const std::string& filename) override { return find(filename) != nullptr; }
    Status getContents(const std::string& filename, ResizableBuffer* buffer) override;

    // How often the file served under `name` was read.
    int readsOf(const std::string& name) const;

private:
    static constexpr const char* kRoot = "/fuzz/";
    // The name a name or a full path this object gave stands for.
    static std::string servedName(const std::string& filename);
    // The bytes a name (or a full path this object gave) holds, or null.
    const Bytes* find(const std::string& filename) const;

    const std::map<std::string, Bytes>* _files = nullptr;
    const Bytes* _anyName = nullptr;
    std::map<std::string, int> _reads;
};

// Installs a file-utilities delegate for the length of one call; the
// platform's file utilities come back afterwards.
class InstalledFiles {
public:
    explicit InstalledFiles(InputFiles* files) : _files(files) { FileUtils::setDelegate(files); }
    ~InstalledFiles() { FileUtils::setDelegate(nullptr); }
    InstalledFiles(const InstalledFiles&) = delete;
    InstalledFiles& operator=(const InstalledFiles&) = delete;

    const InputFiles* files() const { return _files; }

private:
    InputFiles* _files;
};

}  // namespace fuzz
}  // namespace lark

// An output file written beside its destination under a temporary name and
// renamed over it only when complete, so a failed or interrupted write
// never leaves half a file where a reader expects a whole one.
#pragma once

#include <cstdio>
#include <string>

namespace pelu {

class ReplacingFile {
public:
    explicit ReplacingFile(std::string destination);
    // Removes the temporary file unless committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opened for reading and writing; null when the folder cannot take it.
    FILE* file() const { return _file; }
    // Closes and renames over the destination; false (and nothing renamed)
    // when a write or the close failed.
    bool commit();

private:
    std::string _destination;
    std::string _temporary;
    FILE* _file = nullptr;
};

}  // namespace pelu

/*
 * Tracks its progress in two members: a non-empty temporary name means there is still a file to
 * delete, and a null stream means there is nothing to commit.
 */
#include "app/ios/voice/ReplacingFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace pelu {

ReplacingFile::ReplacingFile(std::string destination) : _destination(std::move(destination)) {
    std::vector<char> pattern(_destination.begin(), _destination.end());
    const char suffix[] = ".part-XXXXXX";
    // sizeof counts the terminating zero too, which mkstemp needs because it rewrites the X's in
    // place.
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        return;
    }
    _temporary = pattern.data();
    _file = fdopen(descriptor, "w+b");
    if (_file == nullptr) {
        close(descriptor);
        unlink(_temporary.c_str());
        _temporary.clear();
    }
}

ReplacingFile::~ReplacingFile() {
    if (_file != nullptr) {
        fclose(_file);
    }
    if (!_temporary.empty()) {
        unlink(_temporary.c_str());
    }
}

bool ReplacingFile::commit() {
    if (_file == nullptr) {
        return false;
    }
    // Flushing forces buffered bytes out, so a full disk is noticed before the rename.
    const bool written = fflush(_file) == 0 && ferror(_file) == 0;
    const bool closed = fclose(_file) == 0;
    _file = nullptr;
    if (!written || !closed || std::rename(_temporary.c_str(), _destination.c_str()) != 0) {
        return false;
    }
    // With the name cleared the destructor deletes nothing; after a failed commit it stays set.
    _temporary.clear();
    return true;
}

}  // namespace pelu

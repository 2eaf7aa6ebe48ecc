#include "lark/platform/UnpackStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "lark/platform/ZipArchivePlan.h"

namespace lark {

UnpackStaging::UnpackStaging(int targetFd, size_t entries) : _targetFd(targetFd), _held(entries, kNothing) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 16 && _fd.get() < 0; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%08x%08x", kZipStagingPrefix, entropy(), entropy());
        if (::mkdirat(targetFd, name, 0700) == 0) {
            _name = name;
            _fd.reset(::openat(targetFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        } else if (errno != EEXIST) {
            break;
        }
    }
}

UnpackStaging::~UnpackStaging() {
    if (_name.empty() || _keptForRecovery) return;
    if (_journaled) {
        // A placement that did not stand was undone: the files put back
        // reach the disk before the journal that could undo them goes.
        if (!_placed) ::syncfs(_fd.get());
        unpackjournal::remove(_fd.get());
        unpackjournal::removePlacedMark(_fd.get());
    }
    for (size_t index = 0; index < _held.size(); ++index) {
        for (Held file : {kEntry, kReplaced}) {
            if (_held[index] & file) ::unlinkat(_fd.get(), nameOf(index, file).c_str(), 0);
        }
    }
    _fd.reset();
    ::unlinkat(_targetFd, _name.c_str(), AT_REMOVEDIR);
}

std::string UnpackStaging::nameOf(size_t index, Held file) {
    return std::to_string(index) + (file == kReplaced ? ".was" : "");
}

void UnpackStaging::setHeld(size_t index, Held file, bool held) {
    if (held) {
        _held[index] |= file;
    } else {
        _held[index] &= uint8_t(~file);
    }
}

bool UnpackStaging::syncFileSystem(const char* before, std::string* reason) {
    if (::syncfs(_fd.get()) == 0) return true;
    *reason = std::string("the target's file system cannot be synced before ") + before + ": " +
              std::strerror(errno);
    return false;
}

bool UnpackStaging::writeJournal(const UnpackJournal& journal, std::string* reason) {
    // The journal names the staged files by inode: they are on disk, bytes
    // and names, before it is. One sync of the file system costs one
    // commit, where a sync per file would cost one each.
    _journaled =
        syncFileSystem("the unpack journal", reason) && unpackjournal::write(_fd.get(), journal, reason);
    return _journaled;
}

bool UnpackStaging::markPlaced(std::string* reason) {
    // Once marked, the placement is finished, never undone, and what the
    // files replaced goes: every move is on disk before the mark is.
    _placed =
        syncFileSystem("the placement is marked", reason) && unpackjournal::markPlaced(_fd.get(), reason);
    return _placed;
}

}  // namespace lark

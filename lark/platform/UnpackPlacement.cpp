#include "lark/platform/UnpackPlacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/ConfinedPath.h"
#include "lark/platform/FolderWalk.h"

namespace lark {

namespace {

bool refusePlacement(std::string* reason, const std::string& what) {
    *reason = what + ": " + std::strerror(errno);
    return false;
}

// The file system can neither swap nor refuse to replace in a rename.
bool renameFlagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

UnpackPlacement::UnpackPlacement(int targetFd, UnpackStaging& staging, const ZipArchivePlan& plan,
                                 bool swapping)
    : _staging(staging), _plan(plan), _swapping(swapping), _folders(targetFd) {}

UnpackPlacement::~UnpackPlacement() {
    undo();
}

bool UnpackPlacement::makeFolder(size_t index, std::string* reason) {
    const std::string& folder = _plan.folders[index];
    // Parents come first in the plan, so only the last component can be
    // missing.
    const int parent = _folders.open(confinedpath::folderOf(folder));
    if (parent < 0) return refusePlacement(reason, "the folder " + folder + " cannot be made");
    const std::string last(confinedpath::lastComponentOf(folder));
    const char* name = last.c_str();
    auto standsThere = [parent, name] {
        return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)).get() >= 0;
    };
    // A folder that stood there before (or came meanwhile) is used as it is.
    if (standsThere()) return true;
    if (errno == ENOENT && placeFolder(index, parent, name)) {
        _steps.push_back({StepKind::MadeFolder, index});
        return true;
    }
    if (errno == EEXIST && standsThere()) return true;
    return refusePlacement(reason, "the folder " + folder + " cannot be made");
}

bool UnpackPlacement::placeFolder(size_t index, int parentFd, const char* name) {
    const std::string staged = UnpackStaging::nameOf(index, UnpackStaging::kFolder);
    if (_swapping) {
        if (::renameat2(_staging.fd(), staged.c_str(), parentFd, name, RENAME_NOREPLACE) == 0) return true;
        if (!renameFlagUnsupported(errno)) return false;
        _swapping = false;
    }
    // A plain rename would replace an empty folder standing there.
    struct stat standing;
    if (::fstatat(parentFd, name, &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::renameat(_staging.fd(), staged.c_str(), parentFd, name) == 0;
}

bool UnpackPlacement::placeFile(size_t index, std::string* reason) {
    const ZipPlannedEntry& entry = _plan.entries[index];
    const int parent = _folders.open(confinedpath::folderOf(entry.path));
    if (parent < 0) return refusePlacement(reason, "the folder of " + entry.path + " cannot be opened");
    const char* name = entry.components.back().c_str();
    bool placed = false;
    if (_swapping) {
        // The way the last file took goes first (a fresh tree takes new
        // files, an update mostly replaces); what appears at the path
        // meanwhile is never replaced unkept.
        placed = _lastWasNew ? placeNewFile(index, parent, name, RENAME_NOREPLACE) ||
                                   (errno == EEXIST && swapFile(index, parent, name))
                             : swapFile(index, parent, name) ||
                                   (errno == ENOENT && placeNewFile(index, parent, name, RENAME_NOREPLACE));
        if (!placed && renameFlagUnsupported(errno)) _swapping = false;
    }
    if (!_swapping) placed = stepAsideAndPlace(index, parent, name);
    return placed || refusePlacement(reason, "\"" + entry.path + "\" cannot be put in place");
}

bool UnpackPlacement::swapFile(size_t index, int parentFd, const char* name) {
    const std::string staged = UnpackStaging::nameOf(index, UnpackStaging::kEntry);
    if (::renameat2(_staging.fd(), staged.c_str(), parentFd, name, RENAME_EXCHANGE) != 0) return false;
    if (folderwalk::kindOf(_staging.fd(), staged) == folderwalk::EntryKind::Folder) {
        // A folder came to stand where the file goes: it goes back.
        ::renameat2(_staging.fd(), staged.c_str(), parentFd, name, RENAME_EXCHANGE);
        errno = EISDIR;
        return false;
    }
    // The staging folder now holds what stood there, under the entry's name.
    _lastWasNew = false;
    _steps.push_back({StepKind::SwappedFile, index});
    return true;
}

bool UnpackPlacement::placeNewFile(size_t index, int parentFd, const char* name, unsigned flags) {
    const std::string staged = UnpackStaging::nameOf(index, UnpackStaging::kEntry);
    if (::renameat2(_staging.fd(), staged.c_str(), parentFd, name, flags) != 0) return false;
    _lastWasNew = true;
    _steps.push_back({StepKind::NewFile, index});
    return true;
}

bool UnpackPlacement::stepAsideAndPlace(size_t index, int parentFd, const char* name) {
    struct stat standing;
    if (::fstatat(parentFd, name, &standing, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT && placeNewFile(index, parentFd, name, 0);
    }
    if (S_ISDIR(standing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const std::string staged = UnpackStaging::nameOf(index, UnpackStaging::kEntry);
    const std::string aside = UnpackStaging::nameOf(index, UnpackStaging::kReplaced);
    if (::renameat(parentFd, name, _staging.fd(), aside.c_str()) != 0) return false;
    if (::renameat(_staging.fd(), staged.c_str(), parentFd, name) != 0) {
        const int error = errno;
        if (::renameat(_staging.fd(), aside.c_str(), parentFd, name) != 0) {
            // What stood there waits in the staging folder: the undo tries
            // again to put it back.
            _steps.push_back({StepKind::SteppedAside, index});
        }
        errno = error;
        return false;
    }
    _steps.push_back({StepKind::SteppedAside, index});
    return true;
}

void UnpackPlacement::undo() {
    bool whole = true;
    for (auto step = _steps.rbegin(); step != _steps.rend(); ++step) {
        if (undoStep(*step)) continue;
        const std::string& path =
            step->kind == StepKind::MadeFolder ? _plan.folders[step->index] : _plan.entries[step->index].path;
        log("ZipUnpacker: \"%s\" cannot be put back as it was: %s", printableName(path).c_str(),
            std::strerror(errno));
        // An original that stays in the staging folder must not go with it;
        // nor may the journal that names a folder the old version never had
        // (unless something else was put in it since: then it stays).
        if (step->kind != StepKind::MadeFolder || (errno != ENOTEMPTY && errno != EEXIST)) whole = false;
    }
    if (!whole) {
        log("ZipUnpacker: the unpack could not be undone whole; its staging folder %s keeps what it could "
            "not put back, for the next unpack into the target to recover",
            printableName(_staging.name()).c_str());
        _staging.keepForRecovery();
    }
    _steps.clear();
}

bool UnpackPlacement::undoStep(const Step& step) {
    if (step.kind == StepKind::MadeFolder) {
        const std::string& folder = _plan.folders[step.index];
        const int parent = _folders.open(confinedpath::folderOf(folder));
        return parent >= 0 && ::unlinkat(parent, std::string(confinedpath::lastComponentOf(folder)).c_str(),
                                         AT_REMOVEDIR) == 0;
    }
    const ZipPlannedEntry& entry = _plan.entries[step.index];
    const int parent = _folders.open(confinedpath::folderOf(entry.path));
    if (parent < 0) return false;
    const char* name = entry.components.back().c_str();
    if (step.kind == StepKind::NewFile) return ::unlinkat(parent, name, 0) == 0;
    const UnpackStaging::Held held =
        step.kind == StepKind::SwappedFile ? UnpackStaging::kEntry : UnpackStaging::kReplaced;
    return ::renameat(_staging.fd(), UnpackStaging::nameOf(step.index, held).c_str(), parent, name) == 0;
}

}  // namespace lark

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

std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> components;
    confinedpath::split(path, &components, nullptr);
    return components;
}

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
    : _targetFd(targetFd), _staging(staging), _plan(plan), _swapping(swapping) {}

UnpackPlacement::~UnpackPlacement() {
    undo();
}

int UnpackPlacement::folderOf(const std::vector<std::string>& components, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) (path += components[i]) += '/';
    if (_openFolder.get() < 0 || path != _openFolderPath) {
        _openFolder.reset(folderwalk::openFolder(_targetFd, components, count, false));
        _openFolderPath = _openFolder.get() < 0 ? std::string() : path;
    }
    return _openFolder.get();
}

bool UnpackPlacement::makeFolder(size_t index, std::string* reason) {
    const std::string& folder = _plan.folders[index];
    const std::vector<std::string> components = componentsOf(folder);
    // Parents come first in the plan, so only the last component can be
    // missing.
    const int parent = folderOf(components, components.size() - 1);
    if (parent < 0) return refusePlacement(reason, "the folder " + folder + " cannot be made");
    const char* name = components.back().c_str();
    if (::mkdirat(parent, name, 0777) == 0) {
        _steps.push_back({StepKind::MadeFolder, index});
    } else if (errno != EEXIST) {
        return refusePlacement(reason, "the folder " + folder + " cannot be made");
    }
    UniqueFd made(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0) return refusePlacement(reason, "the folder " + folder + " cannot be made");
    return true;
}

bool UnpackPlacement::placeFile(size_t index, std::string* reason) {
    const ZipPlannedEntry& entry = _plan.entries[index];
    const int parent = folderOf(entry.components, entry.components.size() - 1);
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
    _staging.setHeld(index, UnpackStaging::kEntry, false);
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
    _staging.setHeld(index, UnpackStaging::kReplaced, true);
    if (::renameat(parentFd, name, _staging.fd(), aside.c_str()) != 0) {
        _staging.setHeld(index, UnpackStaging::kReplaced, false);
        return false;
    }
    if (::renameat(_staging.fd(), staged.c_str(), parentFd, name) != 0) {
        const int error = errno;
        if (::renameat(_staging.fd(), aside.c_str(), parentFd, name) == 0) {
            _staging.setHeld(index, UnpackStaging::kReplaced, false);
        } else {
            // What stood there waits in the staging folder: the undo tries
            // again to put it back.
            _steps.push_back({StepKind::SteppedAside, index});
        }
        errno = error;
        return false;
    }
    _staging.setHeld(index, UnpackStaging::kEntry, false);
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
        // A folder left behind loses nothing; an original that stays in the
        // staging folder must not go with it.
        if (step->kind != StepKind::MadeFolder) whole = false;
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
        const std::vector<std::string> components = componentsOf(_plan.folders[step.index]);
        const int parent = folderOf(components, components.size() - 1);
        return parent >= 0 && ::unlinkat(parent, components.back().c_str(), AT_REMOVEDIR) == 0;
    }
    const ZipPlannedEntry& entry = _plan.entries[step.index];
    const int parent = folderOf(entry.components, entry.components.size() - 1);
    if (parent < 0) return false;
    const char* name = entry.components.back().c_str();
    if (step.kind == StepKind::NewFile) return ::unlinkat(parent, name, 0) == 0;
    const UnpackStaging::Held held =
        step.kind == StepKind::SwappedFile ? UnpackStaging::kEntry : UnpackStaging::kReplaced;
    if (::renameat(_staging.fd(), UnpackStaging::nameOf(step.index, held).c_str(), parent, name) != 0)
        return false;
    _staging.setHeld(step.index, held, false);
    return true;
}

}  // namespace lark

// Puts the staged entries of one unpack into the target, one step at a
// time, and remembers each step, so that when a later step fails the target
// goes back to what it was: a folder made is removed, a file that replaced
// another is swapped back for it, a new file is taken away. A folder is
// made by moving the one staged for it into place (so that it keeps the
// inode its journal names); one that meanwhile stands there is used. Unless kept,
// the steps are undone, last first, when the placement goes away; when an
// original cannot be put back, the staging folder is kept with it and the
// journal, for a later recovery to try again.
//
// A file takes the place of what stood at its path by swapping the two, so
// the path is never missing and what stood there waits in the staging
// folder; on a file system that cannot swap, what stood there steps aside
// into the staging folder first. A link standing where a file goes is
// replaced, never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/platform/FolderWalk.h"
#include "lark/platform/UnpackStaging.h"
#include "lark/platform/ZipArchivePlan.h"

namespace lark {

class UnpackPlacement {
public:
    // `swapping` false takes the way of file systems that cannot swap.
    UnpackPlacement(int targetFd, UnpackStaging& staging, const ZipArchivePlan& plan, bool swapping = true);
    ~UnpackPlacement();
    UnpackPlacement(const UnpackPlacement&) = delete;
    UnpackPlacement& operator=(const UnpackPlacement&) = delete;

    // Moves the staged folder of plan.folders[index] into place unless there
    // is a folder of that name. False, with the reason, when it cannot.
    bool makeFolder(size_t index, std::string* reason);
    // Moves the staged file of plan.entries[index] into place. False, with
    // the reason, when it cannot; nothing changed then.
    bool placeFile(size_t index, std::string* reason);
    // Every step stands: what the files replaced goes with the staging
    // folder.
    void keep() { _steps.clear(); }

private:
    enum class StepKind : uint8_t { MadeFolder, NewFile, SwappedFile, SteppedAside };
    struct Step {
        StepKind kind;
        size_t index;  // in plan.folders for MadeFolder, else in plan.entries
    };

    bool swapFile(size_t index, int parentFd, const char* name);
    // Moves the staged file to a path where nothing stands (renameat2 flags).
    bool placeNewFile(size_t index, int parentFd, const char* name, unsigned flags);
    bool stepAsideAndPlace(size_t index, int parentFd, const char* name);
    // Moves the staged folder to a path where nothing stands.
    bool placeFolder(size_t index, int parentFd, const char* name);
    void undo();
    bool undoStep(const Step& step);

    UnpackStaging& _staging;
    const ZipArchivePlan& _plan;
    bool _swapping;
    bool _lastWasNew = true;
    std::vector<Step> _steps;
    // The folders the steps reach into.
    folderwalk::FolderChain _folders;
};

}  // namespace lark

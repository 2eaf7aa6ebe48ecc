// Folders below an open folder, reached one component at a time without
// ever following a symbolic link: a link planted below a folder we write
// into cannot send a write elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lark/platform/UniqueFd.h"

namespace lark {
namespace folderwalk {

// Opens the folder named by the first `count` components below the open
// folder `rootFd` (count 0 opens rootFd itself again). With `create`,
// missing folders are made (mode 0777 & ~umask). -1 (errno set) when a
// component is missing and not made, is a link, or is not a folder.
int openFolder(int rootFd, const std::vector<std::string>& components, size_t count, bool create);

// The folders along the last path opened below an open root, kept open so
// that the next path reopens only what it does not share with that one.
// Of the folders on the way, every kKeptStride-th and the last stay open:
// however deep the paths, the chain holds few descriptors, and a path costs
// at most the stride and the components it does not share. Paths visited
// in sorted order (all "a/..." together) open each folder about once, so a
// walk over many paths (a rollback) costs time linear in them rather than
// in their depth each.
class FolderChain {
public:
    explicit FolderChain(int rootFd) : _rootFd(rootFd) {}
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // The folder the relative path names below the root, in its joined form
    // (components separated by one "/"; "" is the root itself, and leaves
    // the chain as it is), reached as openFolder does; -1 (errno set) as it
    // gives. Held by the chain until the next call.
    int open(std::string_view folder, bool create = false);

private:
    static constexpr size_t kKeptStride = 32;
    struct Kept {
        size_t depth;
        size_t end;  // of its path in _path
        UniqueFd fd;
    };
    int _rootFd;
    // The path of the last folder opened, and the folders kept of those on
    // its way, shallowest first.
    std::string _path;
    std::vector<Kept> _kept;
    std::string _name;
};

enum class EntryKind { Missing, Folder, File, Link, Other, Unreadable };

// What the relative path names below the open folder, the last component
// not followed. Intermediate components are followed: callers check each
// folder on the way first.
EntryKind kindOf(int rootFd, const std::string& relativePath);

}  // namespace folderwalk
}  // namespace lark

// Folders below an open folder, reached one component at a time without
// ever following a symbolic link: a link planted below a folder we write
// into cannot send a write elsewhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lark {
namespace folderwalk {

// Opens the folder named by the first `count` components below the open
// folder `rootFd` (count 0 opens rootFd itself again). With `create`,
// missing folders are made (mode 0777 & ~umask). -1 (errno set) when a
// component is missing and not made, is a link, or is not a folder.
int openFolder(int rootFd, const std::vector<std::string>& components, size_t count, bool create);

enum class EntryKind { Missing, Folder, File, Link, Other, Unreadable };

// What the relative path names below the open folder, the last component
// not followed. Intermediate components are followed: callers check each
// folder on the way first.
EntryKind kindOf(int rootFd, const std::string& relativePath);

}  // namespace folderwalk
}  // namespace lark

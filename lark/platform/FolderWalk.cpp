#include "lark/platform/FolderWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lark {
namespace folderwalk {

namespace {

// The folder named below an open one, never through a link; made first when
// missing and asked to. -1 (errno set) when it cannot be opened.
int openChild(int folderFd, const char* name, bool create) {
    int child = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 && errno == ENOENT && create) {
        if (::mkdirat(folderFd, name, 0777) == 0 || errno == EEXIST) {
            child = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
    }
    return child;
}

}  // namespace

int openFolder(int rootFd, const std::vector<std::string>& components, size_t count, bool create) {
    int current = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        const int next = openChild(current, components[i].c_str(), create);
        const int saved = errno;
        ::close(current);
        errno = saved;
        current = next;
    }
    return current;
}

int FolderChain::open(std::string_view folder, bool create) {
    if (folder.empty()) return _rootFd;
    // The bytes both paths share, back to where a component ends in both.
    size_t shared = 0;
    while (shared < folder.size() && shared < _path.size() && folder[shared] == _path[shared]) ++shared;
    const bool endsInBoth = (shared == folder.size() || folder[shared] == '/') &&
                            (shared == _path.size() || _path[shared] == '/');
    if (!endsInBoth) {
        const size_t slash = folder.rfind('/', shared);
        shared = slash == std::string_view::npos ? 0 : slash;
    }
    // Back to the deepest kept folder the path shares.
    while (!_kept.empty() && _kept.back().end > shared) _kept.pop_back();
    _path.resize(_kept.empty() ? 0 : _kept.back().end);
    size_t depth = _kept.empty() ? 0 : _kept.back().depth;
    int current = _kept.empty() ? _rootFd : _kept.back().fd.get();
    while (_path.size() < folder.size()) {
        const size_t start = _path.empty() ? 0 : _path.size() + 1;
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        _name.assign(folder.substr(start, end - start));
        const int next = openChild(current, _name.c_str(), create);
        if (next < 0) return -1;
        // The folder it was opened from stays only on a stride.
        if (!_kept.empty() && _kept.back().depth % kKeptStride != 0) _kept.pop_back();
        if (!_path.empty()) _path += '/';
        _path += _name;
        _kept.push_back({++depth, end, UniqueFd(next)});
        current = next;
    }
    return current;
}

EntryKind kindOf(int rootFd, const std::string& relativePath) {
    struct stat st;
    if (::fstatat(rootFd, relativePath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? EntryKind::Missing : EntryKind::Unreadable;
    }
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

}  // namespace folderwalk
}  // namespace lark

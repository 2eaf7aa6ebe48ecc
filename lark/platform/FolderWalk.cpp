#include "lark/platform/FolderWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lark {
namespace folderwalk {

int openFolder(int rootFd, const std::vector<std::string>& components, size_t count, bool create) {
    int current = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        const char* name = components[i].c_str();
        int next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current, name, 0777) == 0 || errno == EEXIST) {
                next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
        }
        const int saved = errno;
        ::close(current);
        errno = saved;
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

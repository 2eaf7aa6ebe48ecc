// The engine's one way of writing a file: whole or not at all, across a
// kill of the process and a power cut alike. Every save goes through it
// (the file utilities' text, data and property-list writers, the image
// encoders, the unpack journal).
//
// The bytes go to a temporary beside the target, which is synced before it
// is renamed over the target; the folder is synced after the rename. A
// reader (or the next start, after a power cut) finds the old file or the
// complete new one, never an empty or partial one.
//
// The temporary's name is fixed for each target (".lktmp-" and a hash of
// the target's name), and a write holds a lock on its temporary from its
// creation to its rename. So a temporary that a kill left behind is found
// by the next write of the same target without listing the folder, and
// removed (or a leftover of another name sharing the hash: it is no live
// write's, as none holds its lock) before the new one is made: a target
// never has more than one temporary, however often its writes were killed.
// Two writes of one target take turns. removeAbandonedTemporaries clears
// what kills left in a folder whose targets are not written again (the
// shell runs it on the writable folder at start-up).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace lark {
namespace posixfs {

// Writes every byte of the file to the open descriptor (positioned at its
// start); false, errno set, when it cannot.
using FileFiller = std::function<bool(int fd)>;

// Replaces `name` in the open folder with what `fill` writes, as told
// above. A new file gets `mode` (less the umask); a regular file it replaces
// keeps its own mode. A link at `name` is replaced, not followed. False,
// with the reason, when any step fails: the target is then as it was, and
// no temporary is left (except when the rename is done and only the
// folder's sync failed: the new file stands but may not survive a power
// cut).
bool replaceFileIn(int folderFd, const std::string& name, const FileFiller& fill, mode_t mode,
                   std::string* reason);

// Writes the bytes to the path, as replaceFileIn does in the path's folder.
// A symbolic link at the path is written through to the file it names.
// Failures are logged with their reason.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);
// The same with the bytes written by `fill`.
bool writeFileAtomically(const std::string& path, const FileFiller& fill);

// The temporary a write of a file of this name uses in its folder.
std::string temporaryNameFor(const std::string& name);
// Whether a name has the form of the writer's temporaries.
bool isTemporaryName(const std::string& name);

// Removes every temporary of the writer in the folder (not below it) that
// no write holds: what writes cut short by a kill or a crash left. The
// number removed; a missing folder holds none. Never waits for a write.
std::size_t removeAbandonedTemporaries(const std::string& folder);

// Syncs the open folder's entries (names made, renamed or removed in it).
// A file system that cannot sync a folder (EINVAL) has nothing to sync.
// False, errno set, when the sync fails.
bool syncFolder(int folderFd);

}  // namespace posixfs
}  // namespace lark

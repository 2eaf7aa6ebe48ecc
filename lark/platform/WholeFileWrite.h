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
// A temporary's name comes from its target's (".lktmp-" and a hash of the
// target's name, then "-1" to "-7" for the others), and it carries a mark
// (an extended attribute) from its creation to its rename: only a file with
// the mark is ever taken for a leftover, so a game's own file of such a name
// is never touched. A write holds a lock on its temporary from its creation
// to its rename. So a temporary that a kill left behind is found by the next
// write of the same target without listing the folder, and removed before
// the new one is made; a name another write holds (a write under way in
// another thread or process, or one stopped there) is passed over for the
// next, and a write waits at most 200 ms for a name before it fails: no
// other process can hang a save. removeAbandonedTemporaries clears what
// kills left in a folder and the folders below it (the shell runs it on the
// writable folder at start-up). On a file system that keeps no extended
// attributes the name alone tells a temporary, as it must there.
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

// The temporary a write of a file of this name uses in its folder first
// (turn 0), or when the earlier turns' names are held.
std::string temporaryNameFor(const std::string& name, int turn = 0);
// Whether a name has the form of the writer's temporaries.
bool isTemporaryName(const std::string& name);

// Removes every temporary of the writer in the folder and the folders below
// it (links not followed; at most 32 folders deep and 200,000 entries, a
// line says when the walk stopped there) that no write holds: what writes
// cut short by a kill or a crash left. The number removed; a missing folder
// holds none. Never waits for a write.
std::size_t removeAbandonedTemporaries(const std::string& folder);

// Syncs the open folder's entries (names made, renamed or removed in it).
// A file system that cannot sync a folder (EINVAL) has nothing to sync.
// False, errno set, when the sync fails.
bool syncFolder(int folderFd);

}  // namespace posixfs
}  // namespace lark

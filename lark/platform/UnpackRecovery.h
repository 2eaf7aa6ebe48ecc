// Makes a target folder whole again after unpacks into it that did not end
// (the process was killed, crashed, or the power went), from the staging
// folders they left in it:
// - a folder with no journal belongs to an unpack that never moved a file
//   (or whose removal had begun): it goes, and the target is as that
//   unpack found it (or left it);
// - one whose journal is marked placed belongs to an unpack that put every
//   file in place and stands: a move a power cut lost is made again, and
//   what the files replaced goes with the folder;
// - one with a journal but no mark was placing: every file it placed is
//   taken back and what it replaced put back, and the folders it made are
//   removed when empty, so the target holds the old files, never a mix;
//   then the folder goes. A file is taken away only when what it replaced
//   is there to put back or it replaced nothing, and a folder only when it
//   is the one the unpack made (its inode): a journal never costs the game
//   a file or a folder it had.
// A journal names the staging folder's own inode: in a target copied (or
// restored from a backup) while an unpack was cut short, the inodes are not
// those of the files, so nothing is moved; the folder goes, with one line.
// A journal of the earlier format names no such inode: it is taken back
// only when one of its files is still staged (an inode only the unpack that
// wrote it could know), finished when all of them stand in place (all its
// faulty clean-up could leave), and otherwise removed without moving a file.
//
// Names from the journal are confined below the target and reached without
// following a link. Each file is taken back (or finished) on its own, so
// they are visited in path order and each folder on the way is opened once
// for all the files below it (FolderChain): a journal costs time linear in
// its length, not in its length times its depth. A journal that names
// anything else, or a rollback that cannot put an original back, leaves the
// folder as it is, with a log line. The folders are then removed as
// UnpackStaging::removeFolders does, after one sync for all the files
// moved; one line tells what was removed.
#pragma once

#include <string>

namespace lark {
namespace unpackrecovery {

// Recovers every staging folder in the open target; `targetPath` names it
// for log lines and removals. The caller holds the target's lock
// (UnpackTargetLock), so no folder it finds is a running unpack's. True
// when none is left. It blocks for as long as the file system takes to
// sync what it moved.
bool recoverTarget(int targetFd, const std::string& targetPath);

}  // namespace unpackrecovery
}  // namespace lark

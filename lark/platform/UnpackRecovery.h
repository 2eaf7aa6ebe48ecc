// Makes a target folder whole again after unpacks into it that did not end
// (the process was killed, crashed, or the power went), from the staging
// folders they left in it:
// - a folder with no journal belongs to an unpack that never moved a file:
//   it goes, and the target is as that unpack found it;
// - one whose journal is marked placed belongs to an unpack that put every
//   file in place and stands: a move a power cut lost is made again, and
//   what the files replaced goes with the folder;
// - one with a journal but no mark was placing: every file it placed is
//   taken back and what it replaced put back, last first, and the folders
//   it made are removed when empty, so the target holds the old files, never
//   a mix; then the folder goes.
// Names from the journal are confined below the target and reached without
// following a link; a journal that names anything else, or a rollback that
// cannot put an original back, leaves the folder as it is, with a log line.
#pragma once

#include <string>

namespace lark {
namespace unpackrecovery {

// Recovers every staging folder in the open target; `targetPath` names it
// for log lines and removals. The caller holds the target's lock
// (UnpackTargetLock), so no folder it finds is a running unpack's. True
// when none is left.
bool recoverTarget(int targetFd, const std::string& targetPath);

}  // namespace unpackrecovery
}  // namespace lark

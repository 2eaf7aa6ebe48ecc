/*
 * Takes an flock on construction and drops it on destruction, through a descriptor the caller must
 * keep open meanwhile.
 */
#include "lark/platform/UnpackTargetLock.h"

#include <sys/file.h>

#include <cerrno>

namespace lark {

UnpackTargetLock::UnpackTargetLock(int targetFd, Wait wait) : _targetFd(targetFd) {
    const int operation = LOCK_EX | (wait == Wait::No ? LOCK_NB : 0);
    int result;
    // A signal that interrupts the wait is no refusal.
    do {
        result = ::flock(targetFd, operation);
    } while (result != 0 && errno == EINTR);
    _held = result == 0;
}

UnpackTargetLock::~UnpackTargetLock() {
    if (_held) ::flock(_targetFd, LOCK_UN);
}

}  // namespace lark

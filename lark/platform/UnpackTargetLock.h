// One unpack at a time into a target folder, across threads and processes:
// an exclusive flock on the open folder itself (no lock file to leave
// behind). While an unpack holds it, its staging folder is its own, and
// nothing else recovers it; the kernel lets go of a killed process's lock.
#pragma once

namespace lark {

class UnpackTargetLock {
public:
    enum class Wait { Yes, No };

    // Locks the open target folder; with Wait::No, held() is false at once
    // when another unpack holds it.
    UnpackTargetLock(int targetFd, Wait wait);
    ~UnpackTargetLock();
    UnpackTargetLock(const UnpackTargetLock&) = delete;
    UnpackTargetLock& operator=(const UnpackTargetLock&) = delete;

    // False (errno set) when the lock is not held.
    bool held() const { return _held; }

private:
    int _targetFd;
    bool _held = false;
};

}  // namespace lark

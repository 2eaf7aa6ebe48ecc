// A file descriptor closed when its holder lets it go.
#pragma once

#include <unistd.h>

namespace lark {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : _fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other._fd);
            other._fd = -1;
        }
        return *this;
    }

    int get() const { return _fd; }
    void reset(int fd = -1) {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }
    // Closes now; false (errno set) when the close reports a failure, as
    // some file systems report a failed write only then.
    bool close() {
        const int fd = _fd;
        _fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int _fd;
};

}  // namespace lark

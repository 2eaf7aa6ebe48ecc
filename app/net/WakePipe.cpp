/*
 * Turns a pipe into a wake-up signal: wake() writes a byte that makes the read end ready for poll,
 * and drain() reads until nothing is left.
 */
#include "app/net/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lark/base/Log.h"

namespace lark {
namespace zarel {
namespace {

// Without the non-blocking flag, drain() would hang in its last read, on the empty pipe.
void makeNonBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

}  // namespace

WakePipe::WakePipe() {
    int ends[2];
    // On failure both ends stay -1, and wake() and drain() do nothing.
    if (::pipe(ends) != 0) {
        lark::log("WakePipe: no pipe: %s", std::strerror(errno));
        return;
    }
    _read = ends[0];
    _write = ends[1];
    makeNonBlocking(_read);
    makeNonBlocking(_write);
}

WakePipe::~WakePipe() {
    if (_read >= 0) ::close(_read);
    if (_write >= 0) ::close(_write);
}

void WakePipe::wake() {
    if (_write < 0) return;
    const char byte = 1;
    // A full pipe is already readable: the wake-up is pending either way.
    while (::write(_write, &byte, 1) < 0 && errno == EINTR) {
    }
}

void WakePipe::drain() {
    if (_read < 0) return;
    char bytes[64];
    for (;;) {
        // After 100 wake-ups the reads give 64, then 36, then fail and end the loop.
        const ssize_t got = ::read(_read, bytes, sizeof bytes);
        if (got > 0) continue;
        if (got < 0 && errno == EINTR) continue;
        return;
    }
}

}  // namespace zarel
}  // namespace lark

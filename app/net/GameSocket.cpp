/*
 * Moves bytes between one non-blocking TCP descriptor and two fixed buffers. Outgoing bytes gather
 * in _sendBuffer until flush hands them to the system; incoming ones go through fillRing into
 * _ring, and awaitFrame decides when readFrame or takeFrame may lift a frame out. A _descriptor of
 * -1 means no connection, and the sending and reading methods test it first. Fatal errors end in
 * drop, which empties both buffers, so nothing from one connection reaches the next. An operation
 * that merely has to wait is no error and leaves the connection open.
 */
#include "app/net/GameSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

using lark::zarel::FrameRing;

namespace {

#ifdef MSG_NOSIGNAL
// A peer that reset the connection must not kill the process by SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
// Here the signal is held off by the SO_NOSIGPIPE option in openDescriptor, where the system has
// it.
constexpr int kSendFlags = 0;
#endif

// EINPROGRESS is the answer of a non-blocking connect still under way; the other two mean that
// send has no room or recv has no bytes at the moment. None of them ends the connection.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

}  // namespace

GameSocket::GameSocket() = default;

GameSocket::~GameSocket() {
    if (_descriptor >= 0) ::close(_descriptor);
}

// drop leaves _ipv6 as it was, so isIPv6 still answers for a connection that was lost; only reset
// clears it.
void GameSocket::reset() {
    drop();
    _ipv6 = false;
}

void GameSocket::drop() {
    // No lingering: close returns at once and the system still delivers
    // what was handed to it.
    if (_descriptor >= 0) ::close(_descriptor);
    // The number may be reused by the system for another descriptor, so it must be forgotten here:
    // a later drop or the destructor would otherwise close something that belongs to other code.
    _descriptor = -1;
    std::memset(_sendBuffer, 0, sizeof _sendBuffer);
    _sendLength = 0;
    _ring.clear();
    _peerClosed = false;
}

// The error comes in as an argument because the calls made here may change errno.
void GameSocket::fail(const char* operation, int error) {
    lark::log("GameSocket::%s: %s; connection dropped", operation, std::strerror(error));
    drop();
}

// Needs _ipv6 to be set already, as it picks the address family. Every false return leaves
// _descriptor at -1, so connect can return without cleaning up.
bool GameSocket::openDescriptor(bool keepAlive) {
    _descriptor = ::socket(_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (_descriptor < 0) {
        lark::log("GameSocket::connect: no socket: %s", std::strerror(errno));
        _descriptor = -1;
        return false;
    }
    ::fcntl(_descriptor, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
    const int noSignal = 1;
    ::setsockopt(_descriptor, SOL_SOCKET, SO_NOSIGPIPE, &noSignal, sizeof noSignal);
#endif
    // Frames are already batched into one send per pass: holding a small
    // send back for an acknowledgement would only add a round trip.
    const int noDelay = 1;
    ::setsockopt(_descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (keepAlive) {
        const int on = 1;
        if (::setsockopt(_descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
            fail("connect (keep-alive)", errno);
            return false;
        }
    }
    // This has to precede ::connect: on a blocking descriptor that call could wait far beyond
    // timeoutSeconds and would not notice cancelDescriptor.
    const int flags = ::fcntl(_descriptor, F_GETFL, 0);
    if (flags < 0 || ::fcntl(_descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        fail("connect (non-blocking)", errno);
        return false;
    }
    return true;
}

bool GameSocket::connect(const char* host, int port, int timeoutSeconds, bool keepAlive,
                         int cancelDescriptor) {
    // Comes before any argument is checked, so even a null host ends the previous connection and
    // leaves no descriptor.
    reset();
    if (host == nullptr) return false;
    // A colon occurs in every textual IPv6 address and in no dotted IPv4 one. A host name falls
    // into one of the two branches and is refused there by the parser.
    _ipv6 = std::strchr(host, ':') != nullptr;

    sockaddr_storage address{};
    socklen_t addressLength = 0;
    if (_ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        if (::inet_pton(AF_INET6, host, &v6->sin6_addr) != 1) {
            lark::log("GameSocket::connect: \"%s\" is not an IPv6 address",
                      lark::printableName(host).c_str());
            return false;
        }
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        addressLength = sizeof(sockaddr_in6);
    } else {
        // The classic dotted form (127.1 and hexadecimal parts included);
        // the all-ones address is no server.
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        if (::inet_aton(host, &v4->sin_addr) == 0 || v4->sin_addr.s_addr == INADDR_NONE) {
            lark::log("GameSocket::connect: \"%s\" is not a numeric IPv4 address",
                      lark::printableName(host).c_str());
            return false;
        }
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        addressLength = sizeof(sockaddr_in);
    }
    // The cast to 16 bits above has already cut a larger port down (70000 became 4464), but that
    // address goes unused: the refusal comes before a descriptor is opened.
    if (port < 0 || port > 65535) {
        lark::log("GameSocket::connect: port %d refused", port);
        return false;
    }
    if (!openDescriptor(keepAlive)) return false;

    int result;
    do {
        result = ::connect(_descriptor, reinterpret_cast<const sockaddr*>(&address), addressLength);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (!wouldBlock(errno)) {
            lark::log("GameSocket::connect: %s:%d: %s", lark::printableName(host).c_str(), port,
                      std::strerror(errno));
            drop();
            return false;
        }
        if (!waitForConnect(timeoutSeconds, cancelDescriptor, host, port)) return false;
    }
    return true;
}

// Polls until the pending connect is decided, the cancel descriptor becomes readable or the
// deadline passes; every false return has dropped the socket. With timeoutSeconds 0 or less the
// deadline is already reached, so a connect still pending fails without a poll.
bool GameSocket::waitForConnect(int timeoutSeconds, int cancelDescriptor, const char* host, int port) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds < 0 ? 0 : timeoutSeconds);
    for (;;) {
        // Worked out anew on each round from a steady clock, so neither signals nor changes of the
        // system time stretch the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            lark::log("GameSocket::connect: %s:%d: no connection within %d s",
                      lark::printableName(host).c_str(), port, timeoutSeconds);
            drop();
            return false;
        }
        pollfd descriptors[2] = {{_descriptor, POLLOUT, 0}, {cancelDescriptor, POLLIN, 0}};
        const int ready = ::poll(descriptors, cancelDescriptor >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            fail("connect (poll)", errno);
            return false;
        }
        // The timeout is not reported here: the next round finds no time left and logs it, or
        // polls again for a remaining millisecond.
        if (ready == 0) continue;
        // Tested before the connection, so a cancellation wins when both are ready in the same
        // poll.
        if (cancelDescriptor >= 0 && (descriptors[1].revents & POLLIN) != 0) {
            drop();
            return false;
        }
        if (descriptors[0].revents == 0) continue;
        // Writable, or an error: only the pending error tells a made
        // connection from a refused one.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(_descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error != 0) {
            lark::log("GameSocket::connect: %s:%d: %s", lark::printableName(host).c_str(), port,
                      std::strerror(error));
            drop();
            return false;
        }
        return true;
    }
}

bool GameSocket::queueSend(const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr || count < 1 || _descriptor < 0) return false;
    if (count > lark::zarel::kMaxFrameSize) {
        lark::log("GameSocket::queueSend: %d bytes exceed the largest frame (%d); not sent", count,
                  lark::zarel::kMaxFrameSize);
        return false;
    }
    // With 8000 bytes queued, 300 more would make 8300, over 8192, so a flush comes first. If the
    // system takes 5000, 3000 stay and the new bytes fit; if it takes none, the connection is
    // dropped below.
    if (_sendLength + count > kSendBufferSize) {
        if (!flush()) return false;
        // An empty buffer is exempt from the limit, which lets a single frame larger than
        // kSendBufferSize through.
        if (_sendLength > 0 && _sendLength + count > kSendBufferSize) {
            lark::log("GameSocket::queueSend: the peer takes no bytes (%d queued); connection dropped",
                      _sendLength);
            drop();
            return false;
        }
    }
    std::memcpy(_sendBuffer + _sendLength, bytes, static_cast<size_t>(count));
    _sendLength += count;
    return true;
}

// Applies the same limit as queueSend, so a caller can hold a frame back instead of losing the
// connection. The flush inside may itself hit a fatal error and drop the socket.
bool GameSocket::canQueue(int32_t count) {
    if (_descriptor < 0) return false;
    if (_sendLength == 0 || _sendLength + count <= kSendBufferSize) return true;
    return flush() && (_sendLength == 0 || _sendLength + count <= kSendBufferSize);
}

// True means the connection still stands, not that the buffer is empty; pendingSendBytes tells
// what is left.
bool GameSocket::flush() {
    if (_descriptor < 0) return false;
    if (_sendLength < 1) return true;
    ssize_t sent;
    do {
        sent = ::send(_descriptor, _sendBuffer, static_cast<size_t>(_sendLength), kSendFlags);
    } while (sent < 0 && errno == EINTR);
    if (sent > 0) {
        _sendLength -= static_cast<int32_t>(sent);
        // The unsent rest moves to the front, because sends start at offset 0: of 5000 bytes with
        // 1200 taken, 3800 move down. The ranges can overlap, hence memmove.
        std::memmove(_sendBuffer, _sendBuffer + sent, static_cast<size_t>(_sendLength));
        return true;
    }
    if (sent < 0 && wouldBlock(errno)) return true;
    lark::log("#flush error");
    fail("flush", sent < 0 ? errno : EPIPE);
    return false;
}

// True does not promise new bytes, since a receive that would block also gives true; awaitFrame
// therefore compares the ring's count before and after.
bool GameSocket::fillRing() {
    if (_descriptor < 0 || _peerClosed || _ring.full()) return false;
    // At most two receives: up to the ring's end, then the wrapped part.
    for (int pass = 0; pass < 2; ++pass) {
        int32_t space = 0;
        uint8_t* span = _ring.freeSpan(&space);
        // The first pass filled the ring. A receive of zero bytes would return 0 and look like the
        // peer closing.
        if (space == 0) return true;
        ssize_t got;
        do {
            got = ::recv(_descriptor, span, static_cast<size_t>(space), 0);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            _ring.commit(static_cast<int32_t>(got));
            // Fewer bytes than asked for means the system had no more at hand, so the wrapped part
            // needs no second call.
            if (got < space) return true;
            continue;
        }
        if (got == 0) {
            // Frames already buffered are still handed out; the socket drops
            // itself once none is left.
            _peerClosed = true;
            // After a first pass that brought bytes the caller must still examine them, so this
            // counts as success.
            return pass > 0;
        }
        if (wouldBlock(errno)) return true;
        fail("receive", errno);
        return false;
    }
    return true;
}

FrameRing::Next GameSocket::awaitFrame(int32_t* frameSize) {
    FrameRing::Next next = _ring.next(frameSize);
    // One receive for the header, one more for the rest of the frame.
    for (int fills = 0; next == FrameRing::Next::kIncomplete && fills < 2; ++fills) {
        const int32_t before = _ring.count();
        // Stops as soon as a fill adds nothing. If the fill failed fatally, the socket is already
        // dropped and next still says kIncomplete; the descriptor test below then prevents a
        // second report.
        if (!fillRing() || _ring.count() == before) break;
        next = _ring.next(frameSize);
    }
    if (next == FrameRing::Next::kMalformed) {
        lark::log("GameSocket::readFrame: a frame of %d bytes is refused (%d to %d); connection dropped",
                  *frameSize, lark::zarel::kFrameHeaderSize, lark::zarel::kMaxFrameSize);
        drop();
    } else if (next == FrameRing::Next::kIncomplete && _peerClosed && _descriptor >= 0) {
        if (_ring.count() > 0) {
            lark::log("GameSocket::readFrame: the peer closed in the middle of a frame (%d bytes lost)",
                      _ring.count());
        }
        drop();
    }
    return next;
}

bool GameSocket::readFrame(uint8_t* destination, int32_t& length) {
    if (destination == nullptr || length < 1 || _descriptor < 0) return false;
    int32_t frameSize = 0;
    if (awaitFrame(&frameSize) != FrameRing::Next::kFrame) return false;
    // The frame stays at the front of the ring and length is unchanged, so a call with a larger
    // destination can still take it.
    if (frameSize > length) {
        lark::log("GameSocket::readFrame: a frame of %d bytes does not fit %d", frameSize, length);
        return false;
    }
    _ring.take(destination, frameSize);
    length = frameSize;
    return true;
}

uint8_t* GameSocket::takeFrame(int32_t* length) {
    *length = 0;
    if (_descriptor < 0) return nullptr;
    int32_t frameSize = 0;
    if (awaitFrame(&frameSize) != FrameRing::Next::kFrame) return nullptr;
    *length = frameSize;
    // *length is already set, so a null block with a positive length tells the caller that memory
    // ran out. The frame leaves the ring only once there is a block to hold it.
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(frameSize)));
    if (block != nullptr) _ring.take(block, frameSize);
    return block;
}

bool GameSocket::checkAlive() {
    if (_descriptor < 0) return false;
    uint8_t byte;
    ssize_t got;
    do {
        // MSG_PEEK leaves the byte with the system, so the next fillRing still receives it as part
        // of the stream.
        got = ::recv(_descriptor, &byte, 1, MSG_PEEK);
    } while (got < 0 && errno == EINTR);
    if (got > 0) return true;
    if (got == 0) {
        drop();
        return false;
    }
    if (wouldBlock(errno)) return true;
    fail("checkAlive", errno);
    return false;
}

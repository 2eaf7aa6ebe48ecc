// What the connection tests share: the Python game peer (game_peer.py), a
// main-thread frame loop over a scheduler of the test's own, frames built by
// hand, and a loopback port where nothing listens.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Scheduler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeerProcess.h"

namespace lark {
namespace test {

using Bytes = std::vector<uint8_t>;

inline std::unique_ptr<PeerProcess> startGamePeer(const std::vector<std::string>& arguments,
                                                  int lifetimeSeconds = 120) {
    std::vector<std::string> command = {"python3", LARK_GAME_PEER_SCRIPT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<PeerProcess>(command, lifetimeSeconds);
}

// A peer of a mode that serves every connection alike and reports nothing
// (echo, echo-bytewise, never-read, flood, accept-close), started once per
// test binary: starting Python is most of a connection test's time.
inline PeerProcess* sharedGamePeer(const std::string& mode) {
    static std::map<std::string, std::unique_ptr<PeerProcess>> peers;
    std::unique_ptr<PeerProcess>& peer = peers[mode];
    if (!peer) peer = startGamePeer({mode}, 900);
    return peer.get();
}

// A peer running the mode: the shared one when the mode allows it, else a
// new one that `owned` keeps for the test.
inline PeerProcess* gamePeer(const std::vector<std::string>& mode, std::unique_ptr<PeerProcess>& owned) {
    static const std::set<std::string> kShared = {"echo", "echo-bytewise", "never-read", "flood",
                                                  "accept-close"};
    if (mode.size() == 1 && kShared.count(mode[0]) > 0) return sharedGamePeer(mode[0]);
    owned = startGamePeer(mode);
    return owned.get();
}

// A frame: N (big-endian), the code's low 16 bits, the payload.
inline Bytes makeFrame(int32_t code, const Bytes& payload) {
    const size_t n = payload.size() + 2;
    // Sized once and filled: growing a four-byte vector by insert draws a
    // false out-of-bounds warning from gcc 12 in optimised builds.
    Bytes frame(4 + payload.size());
    frame[0] = uint8_t(n >> 8);
    frame[1] = uint8_t(n);
    frame[2] = uint8_t(code >> 8);
    frame[3] = uint8_t(code);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

inline Bytes payloadOf(size_t size, uint8_t seed) {
    Bytes payload(size);
    for (size_t i = 0; i < size; ++i) payload[i] = uint8_t(seed + i * 7);
    return payload;
}

inline std::string hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

inline std::string hex(const uint8_t* bytes, size_t count) {
    return hex(Bytes(bytes, bytes + count));
}

// What a test keeps of a message delivered to it, and in which frame.
struct ReceivedMessage {
    int32_t code;
    Bytes payload;
    int frame;
};

inline ReceivedMessage receivedOf(const MessageIn* message, int frame) {
    const uint8_t* bytes = message->getBuffer();
    return {message->getCode(), Bytes(bytes + 4, bytes + message->getLength()), frame};
}

// What a connection sends of three messages: writeInt(7) as code 1, then
// code 2 of writeInt(7), a write that fails, writeInt(9), then writeInt(9)
// as code 3. The results of the three sends and of the failing write.
struct AroundABrokenMessage {
    bool before, failedWrite, broken, after;
};
template <typename Connection>
AroundABrokenMessage sendAroundABrokenMessage(Connection* connection,
                                              const std::function<bool(MessageOut*)>& failingWrite) {
    AroundABrokenMessage sent{};
    MessageOut* before = connection->getMessageOut(1);
    before->writeInt(7);
    sent.before = connection->send(before);
    MessageOut* broken = connection->getMessageOut(2);
    broken->writeInt(7);
    sent.failedWrite = failingWrite(broken);
    broken->writeInt(9);
    sent.broken = connection->send(broken);
    MessageOut* after = connection->getMessageOut(3);
    after->writeInt(9);
    sent.after = connection->send(after);
    return sent;
}
// What a recording peer prints of them, up to the connection's close: the
// other two frames byte for byte, nothing of the broken one.
constexpr const char* kRecordedAroundABrokenMessage =
    "FRAME 0006000100000007\nFRAME 0006000300000009\nCLOSED\n";

// A loopback port that refuses connections: bound, then closed.
inline int closedPort() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(descriptor);
    return ntohs(address.sin_port);
}

// A listener that never accepts, with its backlog filled: a connect to it
// waits for an answer that does not come.
class SilentListener {
public:
    SilentListener() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 0);
        socklen_t size = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            _fillers.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SilentListener() {
        for (int filler : _fillers) ::close(filler);
        ::close(_listener);
    }
    int port() const { return _port; }

private:
    int _listener = -1;
    int _port = 0;
    std::vector<int> _fillers;
};

// The main thread's frames: the scheduler's update, then the autorelease
// pool's drain, as the director does.
class FrameLoop {
public:
    FrameLoop() : _scheduler(new Scheduler()) {}
    ~FrameLoop() { _scheduler->release(); }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    Scheduler* scheduler() const { return _scheduler; }

    void step() {
        _scheduler->update(1.0f / 60);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ++_frames;
    }
    // Steps (1 ms apart) until done() holds; false when the time runs out.
    bool runUntil(const std::function<bool()>& done, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void runFor(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int frames() const { return _frames; }

private:
    Scheduler* _scheduler;
    int _frames = 0;
};

// What a connection fixture keeps: the log, the frames it runs and the peer
// it talks to (gamePeer fills peer, and ownedPeer when the test owns it).
class ConnectionTest : public ::testing::Test {
protected:
    LogCapture log;
    FrameLoop loop;
    PeerProcess* peer = nullptr;
    std::unique_ptr<PeerProcess> ownedPeer;
};

}  // namespace test
}  // namespace lark

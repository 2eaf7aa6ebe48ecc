// The HTTP GET of a Socket.IO handshake, made with libcurl on its own
// thread; the reply reaches the main thread through MainThreadQueue.
// Deleting the request cancels it: the transfer stops at its next progress
// check and the callback never runs. The body is bounded (a handshake reply
// is small), and so are its header fields and the connect and
// whole-transfer times. A reply whose Content-Length fields disagree is
// refused: its body cannot be trusted.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lark {
namespace network {

class SocketIOHandshakeRequest {
public:
    // ok: a 2xx reply was read whole; otherwise `error` says what failed.
    using Callback = std::function<void(bool ok, const std::string& body, const std::string& error)>;

    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxHeadBytes = 256 * 1024;

    // Main thread. Starts the request at once.
    SocketIOHandshakeRequest(const std::string& url, Callback callback);
    ~SocketIOHandshakeRequest();

    SocketIOHandshakeRequest(const SocketIOHandshakeRequest&) = delete;
    SocketIOHandshakeRequest& operator=(const SocketIOHandshakeRequest&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> _cancelled;
    std::thread _thread;
};

}  // namespace network
}  // namespace lark

// The service thread of one WebSocket and the messages it has still to
// write. Private to the WebSocket files.
#pragma once

#include <libwebsockets.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lark {
namespace network {

class WebSocket;

// One fragment being written: the library's header room, then the bytes.
struct WsFrame {
    std::vector<unsigned char> buffer;
    size_t pendingOffset = LWS_PRE;  // first byte still to write
    size_t pendingLength = 0;
    size_t fragmentLength = 0;
};

// One queued outgoing message. A text message keeps a terminating zero
// that `length` does not count.
struct WsQueueEntry {
    uint32_t id = 0;
    uint32_t kind = 0;  // kTextKind or kBinaryKind
    std::vector<char> bytes;
    size_t length = 0;
    size_t written = 0;
    std::unique_ptr<WsFrame> frame;

    static constexpr uint32_t kTextKind = 0;
    static constexpr uint32_t kBinaryKind = 1;
};

class WsWorker {
public:
    explicit WsWorker(WebSocket* socket) : socket(socket) {}
    // Sets the quit flag and waits for the thread (which ends within its
    // close bound), then drops what is still queued.
    ~WsWorker();

    // False, with the cause, when the system refuses the thread.
    bool start(std::string* cause);
    // Any thread but the service thread itself.
    void join();
    // The library's event function for every protocol of the socket.
    static int dispatch(lws* connection, lws_callback_reasons reason, void* user, void* in, size_t length);

    bool isServiceThread() const { return std::this_thread::get_id() == thread.get_id(); }

    std::mutex queueMutex;
    std::list<WsQueueEntry> queue;
    std::thread thread;
    WebSocket* socket;
    std::atomic<bool> quit{false};
    // The connection's Host and Origin value and offered protocols, kept
    // for the library while it connects.
    std::string hostHeader;
    std::string offeredProtocols;

    // Wakes the service loop every pass interval, so flags set by other
    // threads are seen even when the connection is idle.
    struct Tick {
        lws_sorted_usec_list_t sul{};
        lws_context* context = nullptr;
    } tick;
};

}  // namespace network
}  // namespace lark

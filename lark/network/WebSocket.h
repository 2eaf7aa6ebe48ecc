// A WebSocket client over libwebsockets, for scripts and the Socket.IO
// transport.
//
// Each socket owns one service thread that runs the library: it writes the
// messages the main thread queued and hands every received message and
// state change back to the main thread (MainThreadQueue), where the
// delegate is called. Functions posted to the main thread carry a shared
// destroyed flag, so a socket deleted in the meantime is never touched.
// Only unencrypted "ws://" connections are made; a "wss://" URL reports an
// error and closes.
//
// A handshake that fails, or that the peer never answers within the
// handshake time-out, reports onError and then onClose.
//
// A received message larger than getMaxMessageSize() (summed over its
// fragments), or a text message that is not valid UTF-8, closes the
// connection (1009 and 1007) with a log line and onError. Received messages
// still waiting for the main thread are bounded too (four times the
// message bound): past that the socket stops reading until the main thread
// catches up, so a fast peer cannot fill memory. The destructor never waits
// longer than the close handshake's short bound.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace lark {

class EventDispatcher;
class EventListenerCustom;

namespace network {

class WsWorker;

// One received message: `bytes` holds `length` bytes; a text message is
// followed by a zero byte that the length does not count.
struct WsPayload {
    const char* bytes = nullptr;
    ssize_t length = 0;
    bool isBinary = false;
};

class WebSocket {
public:
    enum class State : int32_t { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };

    // The only error code reported: the connection failed (or broke).
    static constexpr int kErrorConnectionFailed = 1;
    // Messages are written in fragments of at most this many bytes.
    static constexpr size_t kFragmentSize = 65536;
    // Default bound of one received message.
    static constexpr size_t kDefaultMaxMessageSize = 16u * 1024u * 1024u;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* socket) = 0;
        virtual void onMessage(WebSocket* socket, const WsPayload& payload) = 0;
        virtual void onClose(WebSocket* socket) = 0;
        virtual void onError(WebSocket* socket, int errorCode) = 0;
    };

    WebSocket();
    virtual ~WebSocket();

    // Main thread. Parses the URL, starts the service thread; false (with a
    // log line) for a URL without a host or with a bad port, or when called
    // twice.
    bool init(Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr);

    // Main thread. Queue one message while OPEN; otherwise dropped.
    void send(const std::string& text);
    void send(const unsigned char* bytes, size_t length);

    // Asks the service thread to close and returns at once; onClose follows
    // on the main thread.
    void close();
    // Closes, waits for the service thread and calls onClose on the calling
    // thread; does nothing when already CLOSED.
    void closeAndWait();

    State getReadyState() const;

    // Bound of one received message, summed over its fragments. Set before
    // init.
    void setMaxMessageSize(size_t bytes) { _maxMessageSize = bytes; }
    size_t getMaxMessageSize() const { return _maxMessageSize; }

    // Seconds the library waits for each network round trip of the opening
    // handshake before it gives up (onError, then onClose). 0, the default,
    // keeps the library's own bound of 5 s. Set before init.
    void setHandshakeTimeout(unsigned seconds) { _handshakeTimeoutSeconds = seconds; }
    unsigned getHandshakeTimeout() const { return _handshakeTimeoutSeconds; }

    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }

    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

private:
    friend class WsWorker;

    using DestroyedFlag = std::shared_ptr<std::atomic<bool>>;

    void setState(State state);
    void setUpProtocols(const std::vector<std::string>* protocols);
    void queueMessage(std::vector<char> bytes, size_t length, uint32_t kind);
    void wakeService();

    // Service thread.
    void serviceLoop();
    void serviceConnection(lws_context* context);
    bool connectClient();
    int handleEvent(lws* connection, int reason, void* in, size_t length);
    void onConnectionError();
    void reportError();
    void onConnectionOpened();
    void onConnectionClosed();
    void onConnectionDestroyed();
    int onReceive(const void* data, size_t length);
    int onWritable();
    int failReceive(int closeCode, const char* why);
    // The service thread's work threw (an allocation failure): the
    // connection fails (onError) and closes.
    void failThrown(const char* cause);
    void deliverMessage(std::vector<char> content, size_t length, bool binary);
    size_t pendingLimit() const { return 4 * _maxMessageSize; }
    void resumeReceivingWhenCaughtUp();

    // Main thread: posts `function` unless the socket is gone by then.
    template <class Function>
    void postToMainThread(Function function);

    mutable std::mutex _stateMutex;
    State _readyState = State::CONNECTING;
    std::string _host;
    int _port = 80;
    std::string _path;
    std::vector<char> _receiveBuffer;
    std::unique_ptr<WsWorker> _worker;
    lws* _connection = nullptr;
    // Guarded by _contextMutex: other threads wake the service through it.
    std::mutex _contextMutex;
    lws_context* _context = nullptr;
    DestroyedFlag _destroyed;
    Delegate* _delegate = nullptr;
    int _secure = 0;
    std::vector<std::string> _protocolNames;
    std::unique_ptr<lws_protocols[]> _protocols;
    EventDispatcher* _dispatcher = nullptr;
    EventListenerCustom* _resetListener = nullptr;
    size_t _maxMessageSize = kDefaultMaxMessageSize;
    unsigned _handshakeTimeoutSeconds = 0;
    // Bytes of received messages posted to the main thread and not yet
    // delivered; shared with the posted functions.
    std::shared_ptr<std::atomic<size_t>> _pendingBytes;
    bool _receivePaused = false;  // service thread
    // Service thread: the first failure is reported, later ones are not.
    bool _errorReported = false;
    bool _receiveRefused = false;
    bool _closeRequested = false;
    int _closeStatus = 1000;
    // Set by closeAndWait under the state mutex: it calls onClose itself.
    bool _closingCallerReports = false;
};

}  // namespace network
}  // namespace lark

// The main-thread half of the WebSocket: set-up, queueing, closing and the
// functions posted back from the service thread (WebSocketService.cpp).
#include "lark/network/WebSocket.h"

#include <cstring>
#include <utility>

#include "lark/base/CaughtWork.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"
#include "lark/network/WebSocketUrl.h"
#include "lark/network/WebSocketWorker.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace network {

namespace {

constexpr size_t kReservedReceiveBytes = 4096;
constexpr int kProtocolReceiveBufferSize = 65536;

// One counter serves the sockets of the whole process, so entries queued by two sockets still get
// different ids.
uint32_t nextQueueEntryId() {
    static std::atomic<uint32_t> counter{0};
    return ++counter;
}

}  // namespace

// The dispatcher is retained so that the destructor can still take the listener off it. The
// listener holds its own copy of the destroyed flag and reads that before touching the socket.
WebSocket::WebSocket()
    : _destroyed(std::make_shared<std::atomic<bool>>(false)),
      _pendingBytes(std::make_shared<std::atomic<size_t>>(0)) {
    _receiveBuffer.reserve(kReservedReceiveBytes);
    _dispatcher = Director::getInstance()->getEventDispatcher();
    if (_dispatcher != nullptr) {
        _dispatcher->retain();
        DestroyedFlag destroyed = _destroyed;
        _resetListener =
            _dispatcher->addCustomEventListener("director_reset", [this, destroyed](EventCustom*) {
                if (!*destroyed) closeAndWait();
            });
        if (_resetListener != nullptr) _resetListener->retain();
    }
}

WebSocket::~WebSocket() {
    // Posted functions still waiting see the flag and leave the socket alone.
    *_destroyed = true;
    // The service thread reaches the worker through this socket until it
    // ends: stop and join it before letting the worker go.
    if (_worker) {
        _worker->quit = true;
        wakeService();
        _worker->join();
    }
    _worker.reset();
    if (_resetListener != nullptr) {
        _dispatcher->removeEventListener(_resetListener);
        _resetListener->release();
    }
    if (_dispatcher != nullptr) _dispatcher->release();
}

// False means a bad URL or a second call. A thread that cannot start still returns true, because
// the delegate hears of it through onError and onClose; returning false as well would announce one
// failure twice.
bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    if (_worker) {
        log("WebSocket::init: already started");
        return false;
    }
    WebSocketUrl parsed;
    if (!parseWebSocketUrl(url, &parsed)) return false;
    _host = parsed.host;
    _port = parsed.port;
    _path = parsed.path;
    _secure = parsed.secure ? 1 : 0;
    _delegate = &delegate;

    std::string cause;
    bool started = false;
    const bool setUp = runCaught(
        nullptr,
        [this, protocols, &cause, &started] {
            InjectedFailure::at("WebSocket.init");
            // These come before the thread starts: serviceLoop hands _protocols to the library and
            // reaches its timer through _worker.
            setUpProtocols(protocols);
            _worker.reset(new WsWorker(this));
            started = _worker->start(&cause);
        },
        [&cause](const char* thrown) { cause = thrown; });
    if (!setUp || !started) {
        // A connection that cannot start fails as one that cannot connect:
        // the error, then the close, both on the main thread later.
        log("WebSocket: cannot start a service thread for %s:%d: %s", printableName(_host).c_str(), _port,
            cause.c_str());
        runCaught("WebSocket: reporting a failed start", [this] {
            onConnectionError();
            onConnectionClosed();
        });
    }
    return true;
}

// The library finds the end of the array by an entry without a name, so a zeroed entry follows the
// real ones: two names give three entries, the last left as memset made it.
void WebSocket::setUpProtocols(const std::vector<std::string>* protocols) {
    if (protocols != nullptr && !protocols->empty()) {
        _protocolNames = *protocols;
    } else {
        _protocolNames = {"default-protocol"};
    }
    // The library keeps pointers to the names: they live in _protocolNames.
    _protocols.reset(new lws_protocols[_protocolNames.size() + 1]);
    for (size_t i = 0; i <= _protocolNames.size(); ++i) {
        std::memset(&_protocols[i], 0, sizeof(lws_protocols));
        if (i == _protocolNames.size()) break;
        _protocols[i].name = _protocolNames[i].c_str();
        _protocols[i].callback = &WsWorker::dispatch;
        _protocols[i].rx_buffer_size = kProtocolReceiveBufferSize;
    }
}

// The zero byte is stored but not counted: "abc" queues four bytes with length 3. onWritable cuts
// fragments by the length, so the zero is not sent.
void WebSocket::send(const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    queueMessage(std::move(bytes), text.size(), WsQueueEntry::kTextKind);
}

// Null or zero-length input becomes an empty binary message, not an error.
void WebSocket::send(const unsigned char* bytes, size_t length) {
    std::vector<char> copy;
    if (length == 0 || bytes == nullptr) {
        copy.assign(1, '\0');
        length = 0;
    } else {
        copy.assign(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + length);
    }
    queueMessage(std::move(copy), length, WsQueueEntry::kBinaryKind);
}

// The lock covers just the push, because onWritable holds the same mutex while it writes. The wake
// follows, so that the service loop soon finds the queue filled and asks for a writable event.
void WebSocket::queueMessage(std::vector<char> bytes, size_t length, uint32_t kind) {
    if (getReadyState() != State::OPEN || !_worker) return;
    WsQueueEntry entry;
    entry.id = nextQueueEntryId();
    entry.kind = kind;
    entry.bytes = std::move(bytes);
    entry.length = length;
    {
        std::lock_guard<std::mutex> lock(_worker->queueMutex);
        _worker->queue.push_back(std::move(entry));
    }
    wakeService();
}

// lws_cancel_service is the library's call for waking the service from another thread. The mutex
// keeps the context alive during it: serviceLoop clears _context under the same mutex before
// destroying it. A null context means there is nothing to wake.
void WebSocket::wakeService() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_context != nullptr) lws_cancel_service(_context);
}

void WebSocket::close() {
    if (!_worker) return;
    _worker->quit = true;
    wakeService();
}

void WebSocket::closeAndWait() {
    {
        // Decided under the state lock, which the service thread's closed
        // step also takes: exactly one of the two reports onClose.
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (_readyState == State::CLOSED) return;
        _closingCallerReports = true;
    }
    if (_worker) {
        // The service thread closes the connection (writing what is queued
        // first, within its bound).
        _worker->quit = true;
        wakeService();
        if (!_worker->isServiceThread()) _worker->join();
    }
    setState(State::CLOSED);
    // This comes last, so nothing here touches the socket after the delegate has run.
    if (_delegate != nullptr) _delegate->onClose(this);
}

WebSocket::State WebSocket::getReadyState() const {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _readyState;
}

void WebSocket::setState(State state) {
    std::lock_guard<std::mutex> lock(_stateMutex);
    _readyState = state;
}

template <class Function>
void WebSocket::postToMainThread(Function function) {
    DestroyedFlag destroyed = _destroyed;
    MainThreadQueue::post(
        [destroyed, function = std::move(function)]() mutable {
            if (!*destroyed) function();
        },
        "WebSocket");
}

// The service thread's steps that end on the main thread.

void WebSocket::onConnectionError() {
    // CLOSING ends the loop in serviceConnection; serviceLoop then destroys the context and calls
    // onConnectionClosed, so the delegate gets onError before onClose.
    setState(State::CLOSING);
    reportError();
}

// Leaves the state alone, which failReceive relies on: the socket must still be OPEN for the loop
// to send a close frame.
void WebSocket::reportError() {
    if (_errorReported) return;
    _errorReported = true;
    postToMainThread([this]() {
        if (_delegate != nullptr) _delegate->onError(this, kErrorConnectionFailed);
    });
}

void WebSocket::onConnectionOpened() {
    if (_connection != nullptr) lws_callback_on_writable(_connection);
    // Set before posting, or a send() from the delegate's onOpen could be dropped by queueMessage.
    setState(State::OPEN);
    postToMainThread([this]() {
        if (_delegate != nullptr) _delegate->onOpen(this);
    });
}

// Several paths can end here for one connection: the closed event, the destroyed event and the end
// of serviceLoop. The first sets CLOSED under the lock and the later ones return at once, so
// onClose is not posted twice.
void WebSocket::onConnectionClosed() {
    bool callerReports = false;
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (_readyState == State::CLOSED) return;
        _readyState = State::CLOSED;
        callerReports = _closingCallerReports;
    }
    // No worker when setting it up failed.
    if (_worker) _worker->quit = true;
    if (callerReports) return;
    postToMainThread([this]() {
        // Waits for the service thread to end, so that it no longer uses the socket when the
        // delegate is called.
        if (_worker) _worker->join();
        if (_delegate != nullptr) _delegate->onClose(this);
    });
}

void WebSocket::deliverMessage(std::vector<char> content, size_t length, bool binary) {
    auto message = std::make_shared<std::vector<char>>(std::move(content));
    const size_t held = message->size();
    std::shared_ptr<std::atomic<size_t>> pending = _pendingBytes;
    *pending += held;
    // Counted off when the function runs, or when it is dropped unrun.
    auto release = std::shared_ptr<void>(nullptr, [pending, held](void*) { *pending -= held; });
    // The payload points into the message, which this function keeps alive, so the bytes stay
    // valid for the length of the onMessage call.
    postToMainThread([this, message, length, binary, release]() {
        WsPayload payload;
        payload.bytes = message->data();
        payload.length = static_cast<ssize_t>(length);
        payload.isBinary = binary;
        if (_delegate != nullptr) _delegate->onMessage(this, payload);
    });
    // The local release still counts this message here, even if the main thread has already
    // delivered it. With the default 16 MiB message bound, reading stops above 64 MiB pending.
    if (!_receivePaused && *pending > pendingLimit() && _connection != nullptr) {
        _receivePaused = true;
        lws_rx_flow_control(_connection, 0);
    }
}

void WebSocket::resumeReceivingWhenCaughtUp() {
    // Resuming at half the limit, 32 MiB by default, keeps the socket from switching reading off
    // and on around the limit.
    if (_receivePaused && _connection != nullptr && *_pendingBytes <= pendingLimit() / 2) {
        _receivePaused = false;
        lws_rx_flow_control(_connection, 1);
    }
}

// WsWorker

WsWorker::~WsWorker() {
    quit = true;
    socket->wakeService();
    join();
}

// A throw that escapes serviceLoop ends as a failed connection: failThrown reports the error, then
// onConnectionClosed reports the close.
bool WsWorker::start(std::string* cause) {
    return ThreadStart::start(
        thread, "WebSocket", [this]() { socket->serviceLoop(); },
        [this](const char* thrown) {
            socket->failThrown(thrown);
            socket->onConnectionClosed();
        },
        cause);
}

// A thread cannot join itself, and a joined one is no longer joinable, so repeated calls do
// nothing.
void WsWorker::join() {
    if (thread.joinable() && !isServiceThread()) thread.join();
}

}  // namespace network
}  // namespace lark

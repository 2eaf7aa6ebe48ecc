// The service-thread half of the WebSocket: the library context, the
// connection's events, reassembly of received messages and fragmented
// writes.
#include <chrono>
#include <cstring>
#include <mutex>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/network/WebSocket.h"
#include "lark/network/WebSocketFraming.h"
#include "lark/network/WebSocketWorker.h"

namespace lark {
namespace network {

namespace {

// The tick fires at this interval, so the loop comes round to look at quit, the queue and the
// close deadline even on a silent connection.
constexpr int kServicePassMs = 50;
// How long a closing socket waits for the peer's close reply.
constexpr auto kCloseBound = std::chrono::milliseconds(1000);

void discardLibraryLog(int, const char*) {}

// No level enabled: the library formats enabled lines into one static
// buffer, which the service threads of two sockets would share.
void silenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, []() { lws_set_log_level(0, discardLibraryLog); });
}

// A scheduled entry fires once, so the tick books its successor. The cast needs sul to be the
// first member of Tick, because the library passes back the address of that member.
void onTick(lws_sorted_usec_list_t* sul) {
    auto* tick = reinterpret_cast<WsWorker::Tick*>(sul);
    lws_sul_schedule(tick->context, 0, &tick->sul, onTick, kServicePassMs * LWS_US_PER_MS);
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

}  // namespace

// The library is C code, so an exception must not pass through it; it is caught here and turned
// into a failed connection. The socket comes from the context's user pointer, which serviceLoop
// sets.
int WsWorker::dispatch(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length) {
    if (connection == nullptr) return 0;
    auto* socket = static_cast<WebSocket*>(lws_context_user(lws_get_context(connection)));
    if (socket == nullptr) return 0;
    // -1 closes the connection whose event threw.
    return callbackCaught(
        -1,
        [socket, connection, reason, in, length] {
            return socket->handleEvent(connection, reason, in, length);
        },
        [socket](const char* cause) { socket->failThrown(cause); });
}

// Body of the service thread: it creates the context, publishes it for wakeService, starts the
// tick and runs the connection, then takes these down in reverse order.
void WebSocket::serviceLoop() {
    silenceLibraryLog();
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _protocols.get();
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.timeout_secs = _handshakeTimeoutSeconds;
    lws_context* context = lws_create_context(&info);
    if (context == nullptr) {
        log("WebSocket: cannot create a connection context for %s:%d", printableName(_host).c_str(), _port);
        onConnectionError();
        onConnectionClosed();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = context;
    }
    setState(State::CONNECTING);
    _worker->tick.context = context;
    lws_sul_schedule(context, 0, &_worker->tick.sul, onTick, kServicePassMs * LWS_US_PER_MS);

    // Whatever throws in here (an allocation failure) fails the
    // connection; the context is destroyed below all the same.
    runCaught(
        nullptr, [this, context] { serviceConnection(context); },
        [this](const char* cause) { failThrown(cause); });

    lws_sul_cancel(&_worker->tick.sul);
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = nullptr;
    }
    // Destroying the context can still raise closing events for an open connection, so _connection
    // is cleared after this and not before: handleEvent ignores most events of a connection it
    // does not hold.
    lws_context_destroy(context);
    _connection = nullptr;
    // Covers endings without a closed event, such as a failed connection or a close while
    // connecting; after an earlier report it does nothing.
    onConnectionClosed();
}

// Starts the connection and runs the library until the state or quit ends the loop. Both early
// failures set CLOSING, so the loop breaks on its first pass and the close is reported by
// serviceLoop as usual.
void WebSocket::serviceConnection(lws_context* context) {
    if (_secure) {
        log("WebSocket: secure connections are not supported (%s:%d)", printableName(_host).c_str(), _port);
        onConnectionError();
    } else if (!connectClient()) {
        log("WebSocket: cannot start a connection to %s:%d", printableName(_host).c_str(), _port);
        onConnectionError();
    }

    auto closeDeadline = std::chrono::steady_clock::time_point::max();
    for (;;) {
        const State state = getReadyState();
        if (state == State::CLOSING || state == State::CLOSED) break;
        if (_worker->quit) {
            // A connected socket closes with a close frame after writing
            // what is queued, within a short bound; any other one just ends.
            if (state != State::OPEN || _connection == nullptr) break;
            if (!_closeRequested) {
                // The close frame is sent from onWritable, so this pass asks for that event and
                // later ones watch the deadline. Without the deadline, a peer that does not answer
                // could hold up this thread and a closeAndWait that is joining it.
                _closeRequested = true;
                closeDeadline = std::chrono::steady_clock::now() + kCloseBound;
                lws_callback_on_writable(_connection);
            } else if (std::chrono::steady_clock::now() >= closeDeadline) {
                break;
            }
        } else if (state == State::OPEN && _connection != nullptr) {
            resumeReceivingWhenCaughtUp();
            // Released before lws_service runs: onWritable takes this mutex on the same thread and
            // would deadlock if it were still held.
            std::lock_guard<std::mutex> lock(_worker->queueMutex);
            if (!_worker->queue.empty()) lws_callback_on_writable(_connection);
        }
        lws_service(context, kServicePassMs);
    }
}

bool WebSocket::connectClient() {
    _worker->hostHeader = _host + ":" + std::to_string(_port);
    _worker->offeredProtocols = joinNames(_protocolNames);
    lws_client_connect_info connectInfo;
    std::memset(&connectInfo, 0, sizeof connectInfo);
    connectInfo.context = _context;
    connectInfo.address = _host.c_str();
    connectInfo.port = _port;
    connectInfo.ssl_connection = 0;
    connectInfo.path = _path.c_str();
    connectInfo.host = _worker->hostHeader.c_str();
    connectInfo.origin = _worker->hostHeader.c_str();
    connectInfo.protocol = _worker->offeredProtocols.c_str();
    connectInfo.ietf_version_or_minus_one = -1;
    // The library stores the new connection here early, so that handleEvent can match events
    // raised during the connect call.
    connectInfo.pwsi = &_connection;
    return lws_client_connect_via_info(&connectInfo) != nullptr;
}

// Events of other connections are ignored, but a connection error is let through because it can
// come when _connection does not hold the failed connection. A return of 0 keeps the connection;
// -1 closes it.
int WebSocket::handleEvent(lws* connection, int reason, void* in, size_t length) {
    if (connection != _connection && reason != LWS_CALLBACK_CLIENT_CONNECTION_ERROR) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            log("WebSocket: connection to %s:%d failed: %.*s", printableName(_host).c_str(), _port,
                in != nullptr ? static_cast<int>(length) : 0,
                in != nullptr ? static_cast<const char*>(in) : "");
            onConnectionError();
            break;
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            onConnectionOpened();
            break;
        case LWS_CALLBACK_CLIENT_CLOSED:
        case LWS_CALLBACK_CLOSED:
            onConnectionClosed();
            break;
        case LWS_CALLBACK_WSI_DESTROY:
            onConnectionDestroyed();
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            return onReceive(in, length);
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            return onWritable();
        default:
            break;
    }
    return 0;
}

void WebSocket::onConnectionDestroyed() {
    // The library's last event of every connection. A handshake that it
    // gives up on without a connection error (no answer within its
    // time-out) ends with this alone, and would otherwise leave the socket
    // CONNECTING for good. A close asked for while connecting is no
    // failure.
    _connection = nullptr;
    const State state = getReadyState();
    if (state == State::CONNECTING && !_worker->quit) {
        log("WebSocket: the opening handshake with %s:%d did not complete", printableName(_host).c_str(),
            _port);
        onConnectionError();
    } else if (state == State::OPEN) {
        // The connection went away without a closed event. After such an event the state is CLOSED
        // and neither branch runs.
        onConnectionClosed();
    }
}

// Receives a message in pieces, which gather in _receiveBuffer until the last one is in.
int WebSocket::onReceive(const void* data, size_t length) {
    if (_receiveRefused) return 0;  // the rest of a refused message
    InjectedFailure::at("WebSocket.receive");
    if (length > 0 && data != nullptr) {
        // Compares with the room left instead of adding sizes, which could overflow: with a limit
        // of 1000 and 900 bytes held, 100 more fit and 101 are refused. The min keeps the
        // subtraction from wrapping.
        if (length > _maxMessageSize - std::min(_receiveBuffer.size(), _maxMessageSize)) {
            return failReceive(LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "received message is too large");
        }
        const char* bytes = static_cast<const char*>(data);
        _receiveBuffer.insert(_receiveBuffer.end(), bytes, bytes + length);
    }
    // The message is complete when the current frame has no bytes to come and is also the final
    // fragment; either alone is not enough.
    if (lws_remaining_packet_payload(_connection) != 0 || !lws_is_final_fragment(_connection)) return 0;

    std::vector<char> content;
    content.swap(_receiveBuffer);
    _receiveBuffer.reserve(4096);
    const size_t size = content.size();
    const bool binary = lws_frame_is_binary(_connection) != 0;
    if (!binary) {
        // Checked over the whole message, because fragments may split a character. The size was
        // taken before the zero byte is added, so the delegate's length leaves it out.
        if (!isValidUtf8(content.data(), size)) {
            return failReceive(LWS_CLOSE_STATUS_INVALID_PAYLOAD, "received text is not valid UTF-8");
        }
        content.push_back('\0');
    }
    deliverMessage(std::move(content), size, binary);
    return 0;
}

void WebSocket::failThrown(const char* cause) {
    log("WebSocket: the connection to %s:%d failed: %s", printableName(_host).c_str(), _port, cause);
    _receiveRefused = true;
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<char>().swap(_receiveBuffer);
    onConnectionError();
    _closeStatus = LWS_CLOSE_STATUS_UNEXPECTED_CONDITION;
    if (_worker) _worker->quit = true;
}

// Returns 0 so that the connection lives long enough to send a close frame: the state stays OPEN,
// the loop sees quit and requests a writable event, and onWritable closes with _closeStatus.
int WebSocket::failReceive(int closeCode, const char* why) {
    log("WebSocket: %s (from %s:%d, limit %zu bytes); closing with %d", why, printableName(_host).c_str(),
        _port, _maxMessageSize, closeCode);
    _receiveRefused = true;
    std::vector<char>().swap(_receiveBuffer);
    reportError();
    // Closed like a close() from the main thread, with this code and
    // without writing what is still queued.
    _closeStatus = closeCode;
    _worker->quit = true;
    return 0;
}

int WebSocket::onWritable() {
    std::unique_lock<std::mutex> lock(_worker->queueMutex);
    auto& queue = _worker->queue;
    // A normal close (1000) waits until the queue is empty; another code goes out ahead of what is
    // queued.
    if (_closeRequested && (queue.empty() || _closeStatus != LWS_CLOSE_STATUS_NORMAL)) {
        lock.unlock();
        lws_close_reason(_connection, static_cast<lws_close_status>(_closeStatus), nullptr, 0);
        return -1;
    }
    if (queue.empty()) return 0;

    WsQueueEntry& entry = queue.front();
    const WsFragment fragment =
        nextWsFragment(entry.kind == WsQueueEntry::kBinaryKind, entry.length, entry.written, kFragmentSize);
    // The frame stays in the entry until its fragment is out. The library writes the frame header
    // into the LWS_PRE bytes before the payload, so the buffer needs that room in front.
    if (!entry.frame) {
        entry.frame.reset(new WsFrame);
        entry.frame->buffer.resize(LWS_PRE + fragment.size);
        if (fragment.size > 0)
            std::memcpy(&entry.frame->buffer[LWS_PRE], &entry.bytes[entry.written], fragment.size);
        entry.frame->pendingLength = fragment.size;
        entry.frame->fragmentLength = fragment.size;
    }
    WsFrame& frame = *entry.frame;
    const int written = lws_write(_connection, &frame.buffer[frame.pendingOffset], frame.pendingLength,
                                  static_cast<lws_write_protocol>(fragment.flags));
    if (written < 0) {
        log("WebSocket: write to %s:%d failed; closing", printableName(_host).c_str(), _port);
        // This destroys what entry and frame refer to, so nothing after it may use them.
        queue.pop_front();
        _worker->quit = true;
        return -1;
    }
    if (static_cast<size_t>(written) < frame.pendingLength) {
        frame.pendingOffset += static_cast<size_t>(written);
        frame.pendingLength -= static_cast<size_t>(written);
    } else if (!fragment.last) {
        // Moves on by the whole fragment once it is out: for a 150000-byte message written goes
        // from 0 to 65536 to 131072, and the third fragment takes the entry off the queue.
        entry.written += frame.fragmentLength;
        entry.frame.reset();
    } else {
        queue.pop_front();
    }
    // One request brings one event, and one event makes at most one write, so ask again for the
    // next fragment or message, or for the close once the queue is empty.
    if (!queue.empty() || _closeRequested) lws_callback_on_writable(_connection);
    return 0;
}

}  // namespace network
}  // namespace lark

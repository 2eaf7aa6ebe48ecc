/*
 * Runs one Socket.IO connection to a host and port, shared by the clients in _clients, which are
 * looked up by namespace path. startHandshake leads to onHandshakeReply, which stores the sid,
 * intervals and version and calls openTransport; onOpen then starts the heartbeat and joins the
 * namespaces, and onMessage passes parsed packets to the matching client. Leaving goes through
 * leaveEndpoint and closeTransport to onClose. The transport lives on a reference that releaseSelf
 * gives up, so entry points that call delegates or may reach releaseSelf hold a KeepAlive on it.
 */
#include "lark/network/SocketIOTransport.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Timer.h"
#include "lark/network/SocketIO.h"
#include "lark/network/SocketIOClient.h"
#include "lark/network/SocketIOHandshakeRequest.h"

namespace lark {
namespace network {

namespace {

using Version = SocketIOPacket::Version;

const char* const kHeartbeatKey = "SocketIO heartbeat";

// Holds one reference for a scope: a delegate called inside may drop the
// others.
class KeepAlive {
public:
    explicit KeepAlive(Ref* ref) : _ref(ref) {
        if (_ref != nullptr) _ref->retain();
    }
    ~KeepAlive() {
        if (_ref != nullptr) _ref->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* _ref;
};

}  // namespace

SIOClientImpl::SIOClientImpl(const std::string& host, int port)
    : _port(port), _host(host), _uri(host + ":" + std::to_string(port)) {}

SIOClientImpl::~SIOClientImpl() {
    // The scheduled heartbeat, the handshake callback and the socket hold a plain pointer or
    // reference to this object, so they go first, while its other members still exist.
    stopHeartbeat();
    _handshake.reset();
    _socket.reset();
}

void SIOClientImpl::addClient(const std::string& path, SIOClient* client) {
    _clients.insert(path, client);
}

SIOClient* SIOClientImpl::getClient(const std::string& path) const {
    return _clients.at(path);
}

void SIOClientImpl::startHandshake() {
    const std::string url = "http://" + _uri + "/socket.io/1/?EIO=2&transport=polling&b64=true";
    // The callback may capture this without a reference, since deleting the request cancels it. It
    // runs later from the main thread's queue, so _handshake is set by then.
    _handshake.reset(
        new SocketIOHandshakeRequest(url, [this](bool ok, const std::string& body, const std::string& error) {
            onHandshakeReply(ok, body, error);
        }));
}

void SIOClientImpl::onHandshakeReply(bool ok, const std::string& body, const std::string& error) {
    KeepAlive keep(this);
    std::string problem = error;
    SocketIOHandshake handshake;
    if (ok && !parseSocketIOHandshake(body, &handshake, &problem))
        problem = "malformed handshake reply: " + problem;
    if (!ok || !problem.empty()) {
        log("SocketIO: handshake with %s failed: %s", printableName(_uri).c_str(), problem.c_str());
        // Copied first because a delegate may disconnect its client in onError, which erases from
        // the map. The transport is not released here; it goes when its last client leaves.
        std::vector<SIOClient*> clients;
        for (const auto& entry : _clients) clients.push_back(entry.second);
        for (SIOClient* client : clients) {
            KeepAlive keepClient(client);
            client->getDelegate()->onError(client, problem);
        }
        return;
    }
    _sid = handshake.sid;
    _heartbeat = handshake.heartbeat;
    _timeout = handshake.timeout;
    _version = handshake.version;
    openTransport();
}

void SIOClientImpl::openTransport() {
    const std::string url = _version == Version::V09x
                                ? _uri + "/socket.io/1/websocket/" + _sid
                                : _uri + "/socket.io/1/websocket/?EIO=2&transport=websocket&sid=" + _sid;
    _socket.reset(new WebSocket);
    if (!_socket->init(*this, url)) _socket.reset();
}

void SIOClientImpl::onOpen(WebSocket*) {
    // Set before the connect packets at the end, which sendPacket would otherwise drop.
    _connected = true;
    SocketIO::getInstance()->addSocket(_uri, this);
    // Engine.IO's upgrade packet moves the session from polling to this WebSocket, so it goes out
    // ahead of the namespace packets.
    if (_version == Version::V10x) sendText("5");
    // The same scheduler stopHeartbeat unschedules from: a heartbeat left on
    // another one would call a transport that is gone.
    if (Scheduler* scheduler = MainThreadQueue::getScheduler()) {
        // Repeats at nine tenths of the server's interval, to arrive before it ends: 25 s gives
        // 22.5 s.
        scheduler->schedule([this](float) { sendHeartbeat(); }, this, static_cast<float>(_heartbeat) * 0.9f,
                            kRepeatForever, 0.0f, false, kHeartbeatKey);
    }
    std::vector<std::string> paths;
    for (const auto& entry : _clients) {
        if (entry.first != "/") paths.push_back(entry.first);
    }
    for (const std::string& path : paths) connectEndpoint(path);
}

void SIOClientImpl::sendHeartbeat() {
    sendPacket(*SocketIOPacket::makePacket("heartbeat", _version));
}

void SIOClientImpl::connectEndpoint(const std::string& path) {
    auto packet = SocketIOPacket::makePacket("connect", _version);
    packet->setEndpoint(path);
    sendPacket(*packet);
}

void SIOClientImpl::sendPacket(const SocketIOPacket& packet) {
    if (!_connected) return;
    const std::string text = packet.encode();
    // Cuts at the first NUL, as onMessage does with incoming text; with no NUL, find gives npos
    // and the whole text is sent. JSON payloads hold NULs as escapes, so this affects plain 0.9.x
    // messages and paths.
    sendText(text.substr(0, text.find('\0')));
}

void SIOClientImpl::sendText(const std::string& text) {
    if (_socket) _socket->send(text);
}

void SIOClientImpl::sendMessage(const std::string& path, const std::string& text) {
    // For 1.x a message is an event named message: hi goes out as 42["message","hi"], where 0.9.x
    // sends 3:::hi.
    if (_version == Version::V10x) {
        emitEvent(path, "message", text);
        return;
    }
    auto packet = SocketIOPacket::makePacket("message", _version);
    packet->setEndpoint(path);
    packet->addArgument(text);
    sendPacket(*packet);
}

void SIOClientImpl::emitEvent(const std::string& path, const std::string& eventName,
                              const std::string& argument) {
    auto packet = SocketIOPacket::makePacket("event", _version);
    packet->setEndpoint(path == "/" ? std::string() : path);
    packet->setEvent(eventName);
    packet->addArgument(argument);
    sendPacket(*packet);
}

void SIOClientImpl::leaveEndpoint(const std::string& path) {
    KeepAlive keep(this);
    SIOClient* client = _clients.at(path);
    if (client != nullptr) client->detach();
    _clients.erase(path);
    // Leaving the default namespace closes the whole connection even if other clients remain;
    // onClose then tells them. When not connected and clients remain, erasing is enough, since
    // onOpen joins the paths still in the map. Otherwise the server is told, with 41/chat, or
    // 0::/chat.
    if (_clients.empty() || path == "/") {
        if (_connected) {
            closeTransport();
        } else if (_clients.empty()) {
            // Not connected yet (or never will be): nothing would ever close
            // it, so it gives up the reference it lives on; its handshake or
            // connecting socket is cancelled with it.
            releaseSelf();
        }
    } else if (_connected) {
        // 1.x servers read a namespace disconnect packet; 0.9.x ones "0::".
        sendText(_version == Version::V10x ? "41" + path + "," : "0::" + path);
    }
}

void SIOClientImpl::closeTransport() {
    KeepAlive keep(this);
    if (_socket && _socket->getReadyState() == WebSocket::State::OPEN) {
        sendText(_version == Version::V09x ? "0::" : "41");
    }
    // Done before closeAndWait because that runs onClose within this call, and delegates called
    // there must find the transport already out of use.
    stopHeartbeat();
    _connected = false;
    SocketIO::getInstance()->removeSocket(_uri);
    // Reports onClose at once, which gives up this transport's reference.
    if (_socket) _socket->closeAndWait();
}

void SIOClientImpl::stopHeartbeat() {
    // The director may be gone already when a transport dies late.
    Scheduler* scheduler = MainThreadQueue::getScheduler();
    if (scheduler != nullptr) scheduler->unschedule(kHeartbeatKey, this);
}

void SIOClientImpl::onClose(WebSocket*) {
    KeepAlive keep(this);
    // When leaveEndpoint emptied the map, closeTransport has already stopped the heartbeat and
    // removed the socket, so releaseSelf is what remains.
    if (!_clients.empty()) {
        std::vector<SIOClient*> clients;
        for (const auto& entry : _clients) clients.push_back(entry.second);
        for (SIOClient* client : clients) {
            KeepAlive keepClient(client);
            // Detached first, so a send or emit from the delegate's onClose no longer reaches the
            // transport. The KeepAlive holds the client past the release below.
            client->detach();
            client->getDelegate()->onClose(client);
            client->release();
        }
        _connected = false;
        stopHeartbeat();
        SocketIO::getInstance()->removeSocket(_uri);
    }
    releaseSelf();
}

void SIOClientImpl::releaseSelf() {
    // leaveEndpoint and onClose can both come here for one transport, but there is just one such
    // reference to give up. The flag is set before release, which may delete this object.
    if (_selfReleased) return;
    _selfReleased = true;
    release();
}

void SIOClientImpl::onError(WebSocket*, int) {}

void SIOClientImpl::onMessage(WebSocket*, const WsPayload& payload) {
    KeepAlive keep(this);
    // The payload need not end in a NUL, so the search is bounded by its length; text after a NUL
    // is ignored.
    const size_t length = strnlen(payload.bytes, static_cast<size_t>(payload.length));
    const SocketIOMessage message = parseSocketIOMessage(std::string(payload.bytes, length), _version);
    if (!message.valid) {
        // The packet's start is shown escaped: a peer's bytes never print as they are.
        const std::string start =
            printableName(std::string_view(payload.bytes, std::min<size_t>(length, 80)));
        log("SocketIO: malformed packet from %s: %s: \"%s\"", printableName(_uri).c_str(),
            message.problem.c_str(), start.c_str());
        reportMalformed(message);
        return;
    }
    if (_version == Version::V09x) {
        handleLegacy(message);
    } else {
        handleCurrent(message);
    }
}

void SIOClientImpl::reportMalformed(const SocketIOMessage& message) {
    // A text that failed before its namespace was read has the endpoint "/". With no client for
    // the namespace and none for the default one, the log line is the sole trace.
    SIOClient* client = getClient(message.endpoint);
    if (client == nullptr) client = getClient("/");
    if (client == nullptr) return;
    KeepAlive keepClient(client);
    client->getDelegate()->onError(client, "malformed packet: " + message.problem);
}

void SIOClientImpl::handleLegacy(const SocketIOMessage& message) {
    SIOClient* client = getClient(message.endpoint);
    // Needed because leaveEndpoint erases the client from the map before the disconnect event is
    // raised on it. With no client for the namespace this holds null, which KeepAlive accepts.
    KeepAlive keepClient(client);
    switch (message.control) {
        case 0:
            leaveEndpoint(message.endpoint);
            if (client != nullptr) client->raiseEvent("disconnect", message.data);
            break;
        case 1:
            if (client != nullptr) {
                // Set before the event, so that a handler can send at once.
                client->setConnected(true);
                client->raiseEvent("connect", message.data);
            }
            break;
        case 3:
        case 4:
            if (client != nullptr) {
                client->getDelegate()->onMessage(client, message.data);
                client->raiseEvent(message.control == 3 ? "message" : "json", message.data);
            }
            break;
        case 5:
            if (client != nullptr) client->raiseEvent(message.eventName, message.data);
            break;
        case 7:
            if (client != nullptr) client->raiseEvent("error", message.data);
            break;
        default:  // heartbeat, ack, noop
            break;
    }
}

void SIOClientImpl::handleCurrent(const SocketIOMessage& message) {
    if (message.control == 2) {
        // A pong echoes the ping's data: 2probe is answered with 3probe.
        sendText("3" + message.data);
        return;
    }
    if (message.control == 3) {
        if (message.data == "probe") sendText("5");
        return;
    }
    if (message.control != 4) return;
    SIOClient* client = getClient(message.endpoint);
    KeepAlive keepClient(client);
    switch (message.packetType) {
        case '0':
            if (client != nullptr) {
                client->setConnected(true);
                client->raiseEvent("connect", message.data);
            }
            break;
        case '1':
            leaveEndpoint(message.endpoint);
            if (client != nullptr) client->raiseEvent("disconnect", message.data);
            break;
        case '2':
            if (client != nullptr) {
                // The handler may leave the namespace here; the KeepAlive lets onMessage still be
                // called. Unlike with 0.9.x messages, the event comes before onMessage, which gets
                // the arguments without the name.
                client->raiseEvent(message.eventName, message.data);
                client->getDelegate()->onMessage(client, message.data);
            }
            break;
        case '4':
            if (client != nullptr) client->raiseEvent("error", message.data);
            break;
        // Acks ('3') and binary packets ('5' and '6') are dropped.
        default:
            break;
    }
}

}  // namespace network
}  // namespace lark

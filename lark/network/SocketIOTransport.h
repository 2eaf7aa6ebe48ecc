// The transport shared by the Socket.IO clients of one host and port: the
// HTTP handshake, the WebSocket, heartbeats, and the routing of incoming
// messages to the client of their namespace. It lives on its own reference
// until its WebSocket closes (or, before it connects, until its last client
// leaves), plus the registry's reference while connected.
#pragma once

#include <memory>
#include <string>

#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/network/SocketIOClient.h"
#include "lark/network/SocketIOMessage.h"
#include "lark/network/SocketIOPacket.h"
#include "lark/network/WebSocket.h"

namespace lark {
namespace network {

class SocketIOHandshakeRequest;

class SIOClientImpl : public Ref, public WebSocket::Delegate {
public:
    SIOClientImpl(const std::string& host, int port);
    ~SIOClientImpl() override;

    void startHandshake();
    void onHandshakeReply(bool ok, const std::string& body, const std::string& error);
    void openTransport();
    void connectEndpoint(const std::string& path);
    void leaveEndpoint(const std::string& path);
    void sendPacket(const SocketIOPacket& packet);
    void sendHeartbeat();
    void sendMessage(const std::string& path, const std::string& text);
    void emitEvent(const std::string& path, const std::string& eventName, const std::string& argument);
    void closeTransport();

    void addClient(const std::string& path, SIOClient* client);
    SIOClient* getClient(const std::string& path) const;

    // WebSocket::Delegate
    void onOpen(WebSocket* socket) override;
    void onMessage(WebSocket* socket, const WsPayload& payload) override;
    void onClose(WebSocket* socket) override;
    void onError(WebSocket* socket, int errorCode) override;

    bool isConnected() const { return _connected; }
    SocketIOPacket::Version getVersion() const { return _version; }
    int getHeartbeat() const { return _heartbeat; }
    int getTimeout() const { return _timeout; }
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getUri() const { return _uri; }

private:
    void handleLegacy(const SocketIOMessage& message);
    void handleCurrent(const SocketIOMessage& message);
    void sendText(const std::string& text);
    void reportMalformed(const SocketIOMessage& message);
    void stopHeartbeat();
    // Gives up the reference the transport lives on, once.
    void releaseSelf();

    int _port;
    int _heartbeat = 0;
    int _timeout = 0;
    std::string _host;
    std::string _sid;
    std::string _uri;
    bool _connected = false;
    bool _selfReleased = false;
    SocketIOPacket::Version _version = SocketIOPacket::Version::V09x;
    std::unique_ptr<WebSocket> _socket;
    Map<std::string, SIOClient*> _clients;
    std::unique_ptr<SocketIOHandshakeRequest> _handshake;
};

}  // namespace network
}  // namespace lark

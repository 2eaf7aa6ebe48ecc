/*
 * Passes a client's messages and events to the shared transport under its path, and raised events
 * to its delegate. The delegate is kept as a plain pointer, so it must outlive the client.
 */
#include "lark/network/SocketIOClient.h"

#include "lark/network/SocketIOTransport.h"

namespace lark {
namespace network {

SIOClient::SIOClient(const std::string& host, int port, const std::string& path, SIOClientImpl* transport,
                     SocketIO::SIODelegate& delegate)
    : _port(port), _host(host), _path(path), _transport(transport), _delegate(&delegate) {}

SIOClient::~SIOClient() {
    // After disconnect() both conditions are false, so the endpoint is not left twice.
    if (_connected && _transport != nullptr) _transport->leaveEndpoint(_path);
}

void SIOClient::send(const std::string& text) {
    if (_connected && _transport != nullptr) {
        _transport->sendMessage(_path, text);
    } else {
        _delegate->onError(this, "Client not yet connected");
    }
}

void SIOClient::emit(const std::string& eventName, const std::string& argument) {
    if (_connected && _transport != nullptr) {
        _transport->emitEvent(_path, eventName, argument);
    } else {
        _delegate->onError(this, "Client not yet connected");
    }
}

void SIOClient::disconnect() {
    // The state is cleared first, so a send made while the transport lets go reports an error
    // instead of reaching it.
    _connected = false;
    _disconnected = true;
    SIOClientImpl* transport = _transport;
    _transport = nullptr;
    // Kept alive while the transport lets it go.
    retain();
    if (transport != nullptr) transport->leaveEndpoint(_path);
    // The first release undoes the retain above; the second gives up the starting reference and
    // may destroy the client, so no member may be touched afterwards.
    release();
    release();
}

void SIOClient::raiseEvent(const std::string& eventName, const std::string& data) {
    _delegate->onEvent(this, eventName, data);
}

}  // namespace network
}  // namespace lark

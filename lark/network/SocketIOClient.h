// One Socket.IO client: a namespace (path) on a shared transport. It
// becomes connected when the server's connect packet for its namespace
// arrives, and stops being attached to the transport when it disconnects,
// the server disconnects it or the transport closes; from then on send and
// emit report "Client not yet connected" and nothing reaches the transport.
#pragma once

#include <string>

#include "lark/base/Ref.h"
#include "lark/network/SocketIO.h"

namespace lark {
namespace network {

class SIOClientImpl;

class SIOClient : public Ref {
public:
    SIOClient(const std::string& host, int port, const std::string& path, SIOClientImpl* transport,
              SocketIO::SIODelegate& delegate);
    ~SIOClient() override;

    void send(const std::string& text);
    void emit(const std::string& eventName, const std::string& argument);
    // Leaves the namespace and gives up the reference connect returned.
    void disconnect();
    // True once disconnect ran (called by the owner, or by a later connect
    // to the same namespace): the reference connect returned is gone.
    bool hasDisconnected() const { return _disconnected; }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isConnected() const { return _connected; }
    SocketIO::SIODelegate* getDelegate() const { return _delegate; }

    // The transport's side.
    void setConnected(bool connected) { _connected = connected; }
    // The transport lets the client go: it no longer reaches the transport.
    void detach() {
        _connected = false;
        _transport = nullptr;
    }
    void raiseEvent(const std::string& eventName, const std::string& data);

private:
    int _port;
    std::string _host;
    std::string _path;
    std::string _tag;
    bool _connected = false;
    bool _disconnected = false;
    SIOClientImpl* _transport;
    SocketIO::SIODelegate* _delegate;
};

}  // namespace network
}  // namespace lark

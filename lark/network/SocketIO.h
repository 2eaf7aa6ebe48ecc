// The Socket.IO entry point: connect (URI, delegate) yields a client for the
// URI's path (its namespace). All clients of one host and port share one
// transport (SIOClientImpl), which handshakes over HTTP, detects the
// protocol generation (0.9.x or 1.x) from the reply, opens a WebSocket,
// sends heartbeats and routes every message to the client of its
// namespace. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace lark {
namespace network {

class SIOClient;
class SIOClientImpl;

class SocketIO {
public:
    // What the script binding implements. onConnect is never called: every
    // event, "connect" included, goes to onEvent.
    class SIODelegate {
    public:
        virtual ~SIODelegate() = default;
        virtual void onConnect(SIOClient* client) { (void)client; }
        virtual void onMessage(SIOClient* client, const std::string& data) = 0;
        virtual void onClose(SIOClient* client) = 0;
        virtual void onError(SIOClient* client, const std::string& data) = 0;
        virtual void onEvent(SIOClient* client, const std::string& eventName, const std::string& data) = 0;
    };

    static SocketIO* getInstance();
    static void destroyInstance();

    // A new client for the URI's path ("host:port/path", with or without a
    // scheme). The caller owns the one reference it starts with; disconnect
    // gives it up. Null, with a log line, for a URI without a host, with a
    // bad port, or holding a control character (NUL, CR, LF, ...).
    static SIOClient* connect(const std::string& uri, SIODelegate& delegate);

    // The registry of connected transports by "host:port".
    SIOClientImpl* getSocket(const std::string& uri) const;
    void addSocket(const std::string& uri, SIOClientImpl* socket);
    void removeSocket(const std::string& uri);

    virtual ~SocketIO();

private:
    SocketIO();
    SIOClient* connectTo(const std::string& uri, SIODelegate& delegate);

    // A retaining map from "host:port" to its transport.
    struct Registry;
    std::unique_ptr<Registry> _sockets;
};

}  // namespace network
}  // namespace lark

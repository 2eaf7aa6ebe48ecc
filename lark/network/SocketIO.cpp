/*
 * Turns a URI into a client, reusing the transport registered for its host and port when there is
 * one. A URI passes the control character check, then the parser, then the registry lookup. A
 * registered transport gains a further namespace, while a new transport starts a handshake.
 * connectTo does not register the new transport itself; entries come and go through addSocket and
 * removeSocket.
 */
#include "lark/network/SocketIO.h"

#include "lark/base/Log.h"
#include "lark/base/Map.h"
#include "lark/base/PrintableName.h"
#include "lark/network/SocketIOClient.h"
#include "lark/network/SocketIOTransport.h"
#include "lark/network/UrlControlCharacter.h"

namespace lark {
namespace network {

namespace {

SocketIO* instance = nullptr;

struct SocketIOUri {
    std::string host;
    int port = 80;
    std::string path = "/";
};

// "[scheme://]host[:port][/path]". The port comes only from before the
// path; without one the HTTP port is used.
bool parseUri(const std::string& uri, SocketIOUri* parsed) {
    std::string rest = uri;
    const size_t scheme = rest.find("//");
    if (scheme != std::string::npos) rest.erase(0, scheme + 2);
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) parsed->path = rest.substr(slash);
    const size_t colon = authority.find(':');
    parsed->host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string portText = authority.substr(colon + 1);
        long port = 0;
        for (char c : portText) {
            // Testing the range before multiplying bounds the number, so a long run of digits
            // cannot overflow it. "70000" passes the loop and is refused below; "700001" is
            // stopped at its sixth digit. An empty port, as in "host:", stays 0 and is refused
            // too.
            if (c < '0' || c > '9' || port > 65535) {
                port = 0;
                break;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return false;
        parsed->port = static_cast<int>(port);
    }
    return !parsed->host.empty();
}

}  // namespace

SocketIO* SocketIO::getInstance() {
    if (instance == nullptr) instance = new SocketIO;
    return instance;
}

// A later getInstance() builds a new object with an empty registry.
void SocketIO::destroyInstance() {
    delete instance;
    instance = nullptr;
}

struct SocketIO::Registry {
    Map<std::string, SIOClientImpl*> transports;
};

SocketIO::SocketIO() : _sockets(new Registry) {}

// Defined here, where Registry is complete, because unique_ptr needs the whole type to delete it.
SocketIO::~SocketIO() = default;

SIOClient* SocketIO::connect(const std::string& uri, SIODelegate& delegate) {
    return getInstance()->connectTo(uri, delegate);
}

SIOClientImpl* SocketIO::getSocket(const std::string& uri) const {
    return _sockets->transports.at(uri);
}

void SocketIO::addSocket(const std::string& uri, SIOClientImpl* socket) {
    _sockets->transports.insert(uri, socket);
}

void SocketIO::removeSocket(const std::string& uri) {
    _sockets->transports.erase(uri);
}

SIOClient* SocketIO::connectTo(const std::string& uri, SIODelegate& delegate) {
    // The URI itself is not logged: it is what holds the character.
    const size_t control = findUrlControlCharacter(uri);
    if (control != std::string::npos) {
        log("SocketIO::connect: URI refused: control character 0x%02x at offset %zu",
            static_cast<unsigned char>(uri[control]), control);
        return nullptr;
    }
    SocketIOUri parsed;
    if (!parseUri(uri, &parsed)) {
        log("SocketIO::connect: cannot read a host and port from \"%s\"", printableName(uri).c_str());
        return nullptr;
    }
    const std::string key = parsed.host + ":" + std::to_string(parsed.port);
    SIOClientImpl* transport = getSocket(key);
    if (transport != nullptr) {
        SIOClient* existing = transport->getClient(parsed.path);
        if (existing == nullptr) {
            auto* client = new SIOClient(parsed.host, parsed.port, parsed.path, transport, delegate);
            transport->addClient(parsed.path, client);
            transport->connectEndpoint(parsed.path);
            return client;
        }
        // A second connect to the same namespace starts over on a fresh
        // transport.
        existing->disconnect();
    }
    // Reached when no transport is registered, or after the disconnect above. That disconnect also
    // gave up the reference the earlier client started with, so the pointer returned by the first
    // connect must not be used any more.
    transport = new SIOClientImpl(parsed.host, parsed.port);
    auto* client = new SIOClient(parsed.host, parsed.port, parsed.path, transport, delegate);
    // The client is added before the handshake starts, so the transport knows whom to serve from
    // its first step.
    transport->addClient(parsed.path, client);
    transport->startHandshake();
    return client;
}

}  // namespace network
}  // namespace lark

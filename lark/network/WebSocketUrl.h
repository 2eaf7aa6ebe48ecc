// The parts of a WebSocket URL that the client connects with.
#pragma once

#include <string>

namespace lark {
namespace network {

struct WebSocketUrl {
    std::string host;
    int port = 80;
    std::string path = "/";
    bool secure = false;
};

// "ws://" or "wss://" (or no scheme), a host, an optional ":port" before
// the path, then the path with its query. The port is read only from the
// authority, never from a ':' in the path; it defaults to 80 (for "wss://"
// too). False, with a log line, for an empty host, a port that is not a
// number from 1 to 65535, or a URL holding a control character (NUL, CR,
// LF, ...).
bool parseWebSocketUrl(const std::string& url, WebSocketUrl* parsed);

}  // namespace network
}  // namespace lark

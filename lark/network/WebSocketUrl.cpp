/*
 * Cuts a URL from the front: scheme first, then authority from path at the first slash, then host
 * from port at the first colon. The parts gather in a local result that is copied out only at the
 * end, so a refused URL leaves the caller's struct untouched.
 */
#include "lark/network/WebSocketUrl.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/network/UrlControlCharacter.h"

namespace lark {
namespace network {

bool parseWebSocketUrl(const std::string& url, WebSocketUrl* parsed) {
    // The URL itself is not logged: it is what holds the character.
    const size_t control = findUrlControlCharacter(url);
    if (control != std::string::npos) {
        log("WebSocket: URL refused: control character 0x%02x at offset %zu",
            static_cast<unsigned char>(url[control]), control);
        return false;
    }
    WebSocketUrl result;
    std::string rest = url;
    if (rest.compare(0, 5, "ws://") == 0) {
        rest.erase(0, 5);
    } else if (rest.compare(0, 6, "wss://") == 0) {
        rest.erase(0, 6);
        result.secure = true;
    }

    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    // Without a slash the authority is all of the rest, and the path keeps its default.
    if (slash != std::string::npos) result.path = rest.substr(slash);

    const size_t colon = authority.find(':');
    result.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string portText = authority.substr(colon + 1);
        long port = 0;
        bool digits = !portText.empty() && portText.size() <= 5;
        for (char c : portText) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            port = port * 10 + (c - '0');
        }
        // "70000" passes as digits but fails the range.
        if (!digits || port < 1 || port > 65535) {
            log("WebSocket: bad port in URL \"%s\"", printableName(url).c_str());
            return false;
        }
        result.port = static_cast<int>(port);
    }
    if (result.host.empty()) {
        log("WebSocket: no host in URL \"%s\"", printableName(url).c_str());
        return false;
    }
    *parsed = result;
    return true;
}

}  // namespace network
}  // namespace lark

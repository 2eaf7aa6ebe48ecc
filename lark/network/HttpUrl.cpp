/*
 * Cuts an absolute URL into scheme, host and path, and tells address literals from names. The
 * parts are written only once every check has passed, so a failed parse leaves the caller's struct
 * as it was. The scheme's own name and the port are not checked.
 */
#include "lark/network/HttpUrl.h"

#include <arpa/inet.h>

#include "lark/base/StringUtils.h"

namespace lark {
namespace network {

bool isIpAddress(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two results.
    unsigned char address[16];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

bool parseHttpUrl(const std::string& url, HttpUrlParts* parts) {
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be refused
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return false;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    std::string authority =
        url.substr(authorityStart,
                   authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // The last '@' ends the user info: "a@b@host" leaves "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        // "[::1]:80" gives "::1"; cutting at the first ':' would leave only "[".
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return false;

    std::string path = "/";
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
        const size_t pathEnd = url.find_first_of("?#", authorityEnd);
        path = url.substr(authorityEnd,
                          pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    parts->scheme = StringUtils::asciiLowerCase(url.substr(0, schemeEnd));
    parts->host = StringUtils::asciiLowerCase(host);
    parts->path = path;
    return true;
}

}  // namespace network
}  // namespace lark

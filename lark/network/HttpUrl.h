// The parts of an absolute http or https URL that cookie matching needs.
#pragma once

#include <string>

namespace lark {
namespace network {

struct HttpUrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets, user info or port
    std::string path;    // from the first '/' up to '?' or '#'; "/" when none
};

// False when the text is not scheme "://" authority [path]: no scheme, no
// host, or bytes that no URL may hold (controls, spaces).
bool parseHttpUrl(const std::string& url, HttpUrlParts* parts);

// True when the host is an IPv4 or IPv6 address literal rather than a name.
bool isIpAddress(const std::string& host);

}  // namespace network
}  // namespace lark

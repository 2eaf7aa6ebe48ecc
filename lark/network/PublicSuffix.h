// The public suffix list (libpsl, the data libcurl checks cookies with):
// names under which anyone may register a site, such as "com", "co.uk" or
// "github.io". A cookie for such a name would go to every site below it.
#pragma once

#include <string>

namespace lark {
namespace network {

// True when the domain (lower case, without a leading '.') is a public
// suffix; a name in no listed zone counts as one, as libcurl counts it.
// Any thread.
bool isPublicSuffix(const std::string& domain);

}  // namespace network
}  // namespace lark

// The text the HTTP client shows for a status code. It comes from the code
// alone, never from the reason phrase the server sent.
#pragma once

#include <string>

namespace lark {
namespace network {

// "OK" for 200, the standard phrase for other registered codes, and the
// name of the code's class ("Client Error", ...) for unregistered ones.
std::string httpStatusText(long code);

}  // namespace network
}  // namespace lark

// Control characters (NUL, CR, LF and the rest below 0x20, and DEL) have no
// place in a URL. Written into a request line they add header lines of the
// sender's choosing (CR, LF), and a NUL cuts the URL wherever the library
// reads it as C text, so such a URL is refused rather than sent.
#pragma once

#include <cstddef>
#include <string>

namespace lark {
namespace network {

// The offset of the first control character in `url`, or npos when it
// holds none.
inline size_t findUrlControlCharacter(const std::string& url) {
    for (size_t i = 0; i < url.size(); ++i) {
        const auto byte = static_cast<unsigned char>(url[i]);
        if (byte < 0x20 || byte == 0x7f) return i;
    }
    return std::string::npos;
}

}  // namespace network
}  // namespace lark

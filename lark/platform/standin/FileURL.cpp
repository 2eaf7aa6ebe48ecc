/*
 * Converts between plain paths and file URLs. Reading strips the scheme and an optional localhost,
 * cuts the query and fragment, and only then decodes, so an encoded ? or # stays in the path.
 * Writing encodes the bytes outside a small plain set.
 */
#include "lark/platform/standin/FileURL.h"

#include <cstdio>

namespace lark {
namespace standin {

namespace {

int fileURLHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecodedFileURLText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A broken escape is kept as it stands: "%zz" comes out unchanged, while "%20" becomes a
        // space (2 * 16 + 0 = 32).
        if (text[i] == '%' && i + 2 < text.size() && fileURLHexDigit(text[i + 1]) >= 0 &&
            fileURLHexDigit(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(fileURLHexDigit(text[i + 1]) * 16 + fileURLHexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

bool filePathOfURL(const std::string& url, std::string& path) {
    static const std::string kPrefix = "file://";
    if (url.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    std::string rest = url.substr(kPrefix.size());
    if (rest.compare(0, 9, "localhost") == 0) {
        rest = rest.substr(9);
    }
    if (rest.empty() || rest[0] != '/') {
        return false;
    }
    const std::size_t end = rest.find_first_of("?#");
    path = percentDecodedFileURLText(rest.substr(0, end));
    // A NUL would cut the path the system opens.
    return path.find('\0') == std::string::npos;
}

std::string fileURLOfPath(const std::string& path) {
    std::string url = "file://";
    for (const char c : path) {
        // Without the unsigned step, a byte such as 0xC3 could be sign-extended and not print as
        // %C3.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", byte);
            url += hex;
        }
    }
    return url;
}

}  // namespace standin
}  // namespace lark

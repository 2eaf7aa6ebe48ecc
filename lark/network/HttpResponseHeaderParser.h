// Reads the header lines of HTTP responses as they arrive, one line per
// call (status line, fields, the empty line ending the head), and keeps the
// fields of the latest response: a status line starts a new one (an interim
// answer or a redirect came before it). Fields keep their arrival order;
// a repeated name (compared without case) is joined to the first with
// ", "; a folded line continues the previous value; trailer fields after
// the head are ignored.
//
// The bytes of one response head are capped: a line that would pass the
// cap is refused, and the caller gives up on the response.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lark {
namespace network {

using HttpHeaderFields = std::vector<std::pair<std::string, std::string>>;

class HttpResponseHeaderParser {
public:
    explicit HttpResponseHeaderParser(size_t maxHeadBytes) : _maxHeadBytes(maxHeadBytes) {}

    // The line as received, with or without its line break. False when the
    // head passes the cap.
    bool addLine(const char* data, size_t length);

    // True when the line just added began a new response.
    bool startedResponse() const { return _startedResponse; }
    const HttpHeaderFields& fields() const { return _fields; }
    void clear();

private:
    size_t _maxHeadBytes;
    size_t _headBytes = 0;
    bool _inBody = false;
    bool _startedResponse = false;
    HttpHeaderFields _fields;
    std::unordered_map<std::string, size_t> _indexByName;
};

}  // namespace network
}  // namespace lark
